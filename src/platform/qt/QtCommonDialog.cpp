#include "platform/qt/QtCommonDialog.h"

#include "platform/RuntimeError.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace tally {

QStringList QtCommonDialog::qtNameFilters(const std::string& filter) {
    const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()))
                                  .split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString qtPattern = pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
            if (!patterns.contains(qtPattern)) patterns << qtPattern;
        }
        QString description = parts[i];
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
        filters << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return filters;
}

void QtCommonDialog::showOpen() { show(false); }
void QtCommonDialog::showSave() { show(true); }

void QtCommonDialog::show(bool save) {
    QFileDialog dialog(parent_, QString::fromUtf8(dialogTitle.c_str()), lastFolder_);
    const QStringList nameFilters = qtNameFilters(filter);
    dialog.setNameFilters(nameFilters);
    if (nameFilters.contains(lastNameFilter_)) dialog.selectNameFilter(lastNameFilter_);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The command asks its own overwrite question and adds no extension.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode((flags & 0x200) ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    fileName.clear();
    if (dialog.exec() != QDialog::Accepted) return;
    lastFolder_ = dialog.directory().absolutePath();
    lastNameFilter_ = dialog.selectedNameFilter();

    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return;
    std::string result;
    if (chosen.size() == 1) {
        result = QFile::encodeName(chosen.first()).toStdString();
    } else {
        // Several files: the folder, then each name, separated by single NUL bytes.
        result = QFile::encodeName(QFileInfo(chosen.first()).absolutePath()).toStdString();
        for (const QString& path : chosen) {
            result += '\0';
            result += QFile::encodeName(QFileInfo(path).fileName()).toStdString();
        }
    }
    if (result.size() >= kMaxFileNameSize)
        throw RuntimeError(errnum::DialogBufferTooSmall,
                           "The file name buffer is too small for the selected files");
    fileName = std::move(result);
}

}  // namespace tally
