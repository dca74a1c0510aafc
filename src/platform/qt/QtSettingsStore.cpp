#include "platform/qt/QtSettingsStore.h"

#include "platform/RuntimeError.h"

#include <QSettings>
#include <QStandardPaths>

namespace tally {
namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QtSettingsStore::QtSettingsStore(QString folder) : folder_(std::move(folder)) {
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString QtSettingsStore::fileFor(const std::string& application) const {
    return folder_ + QLatin1Char('/') + fromUtf8(application) +
           QStringLiteral("/Lorvane Tally Desk.ini");
}

std::string QtSettingsStore::getSetting(const std::string& application, const std::string& section,
                                        const std::string& key, const std::string& fallback) {
    QSettings settings(fileFor(application), QSettings::IniFormat);
    settings.beginGroup(fromUtf8(section));
    const QVariant value = settings.value(fromUtf8(key));
    if (!value.isValid()) return fallback;
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
    // A value written by hand is text.
    return value.toString().toUtf8().toStdString();
}

void QtSettingsStore::saveSetting(const std::string& application, const std::string& section,
                                  const std::string& key, const std::string& value) {
    QSettings settings(fileFor(application), QSettings::IniFormat);
    settings.beginGroup(fromUtf8(section));
    settings.setValue(fromUtf8(key), QByteArray::fromStdString(value));
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw RuntimeError(errnum::PathFileAccess, "The settings file could not be written");
}

}  // namespace tally
