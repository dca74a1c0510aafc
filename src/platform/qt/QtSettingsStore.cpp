#include "platform/qt/QtSettingsStore.h"

#include "platform/RuntimeError.h"
#include "platform/SmallFile.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace tally {
namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// QSettings opens its file and reads it to the end, and would wait for ever on a FIFO,
// a device or a file whose reads never end. So the file is read here first, without
// waiting; QSettings only gets to see it when it is missing or a readable regular file.
enum class SettingsFile { Missing, Readable, Unusable };

SettingsFile Examine(const QString& file) {
    const std::string path = QFile::encodeName(file).toStdString();
    try {
        ReadSmallFile(path, 64 << 20);
        return SettingsFile::Readable;
    } catch (const RuntimeError&) {
        struct stat st;
        return ::stat(path.c_str(), &st) != 0 && errno == ENOENT ? SettingsFile::Missing
                                                                 : SettingsFile::Unusable;
    }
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
    // A settings file that cannot be read counts as missing.
    if (Examine(fileFor(application)) != SettingsFile::Readable) return fallback;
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
    const QString file = fileFor(application);
    // The store's own failures name its file: no step of a command concerns it.
    const auto failure = [&file](const char* reason) {
        return RuntimeError(errnum::PathFileAccess, reason, QFile::encodeName(file).toStdString());
    };
    if (Examine(file) == SettingsFile::Unusable)
        throw failure("The settings file is not a readable regular file");
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(fromUtf8(section));
    settings.setValue(fromUtf8(key), QByteArray::fromStdString(value));
    settings.endGroup();
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw failure("The settings file could not be written");
}

}  // namespace tally
