/*
 * Asks for a directory, starting at `startFolder` only when that is an existing folder; a
 * cancelled dialog gives an empty path.
 */
#include "platform/qt/QtFolderBrowser.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace tally {

std::string QtFolderBrowser::browseForFolder(const std::string& title,
                                             const std::string& startFolder) {
    const QString start = QFile::decodeName(QByteArray::fromStdString(startFolder));
    const QString chosen = QFileDialog::getExistingDirectory(
        parent_, QString::fromUtf8(title.c_str()),
        !start.isEmpty() && QFileInfo(start).isDir() ? start : QString());
    std::string path = QFile::encodeName(chosen).toStdString();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace tally
