#include "platform/qt/QtCommonDialog.h"

#include "platform/RuntimeError.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace tally {
namespace {

// The folder holding an absolute path ("/" for a name in the root folder).
std::string parentFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool isInside(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

}  // namespace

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
    // The control keeps the index of the chosen filter entry, not its text: each command
    // shows the entry at that place in its own filter list, its first one if it has fewer.
    if (filterIndex >= 1 && filterIndex <= nameFilters.size())
        dialog.selectNameFilter(nameFilters[filterIndex - 1]);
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
    filterIndex = static_cast<int>(std::max<qsizetype>(0, nameFilters.indexOf(dialog.selectedNameFilter()))) + 1;

    fileName = selectionFileName(dialog.selectedFiles());
}

std::string QtCommonDialog::selectionFileName(const QStringList& chosen) {
    std::vector<std::string> paths;
    for (const QString& path : chosen)
        paths.push_back(QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString());
    std::string result;
    if (paths.size() == 1) {
        result = paths.front();
    } else if (paths.size() > 1) {
        // Several files: their folder, then each name, separated by single NUL bytes. Names
        // typed with a folder part can come from different folders; then the shared folder
        // is their closest common one and each name keeps the rest of its path, so that
        // folder + "/" + name is still the file that was chosen.
        std::string folder = parentFolder(paths.front());
        for (const std::string& path : paths) {
            while (folder != "/" && !isInside(path, folder)) folder = parentFolder(folder);
        }
        result = folder;
        const std::size_t skip = folder == "/" ? 1 : folder.size() + 1;
        for (const std::string& path : paths) {
            result += '\0';
            result += path.substr(skip);
        }
    }
    if (result.size() >= kMaxFileNameSize)
        throw RuntimeError(errnum::DialogBufferTooSmall,
                           "The file name buffer is too small for the selected files");
    return result;
}

}  // namespace tally
