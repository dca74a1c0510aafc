/*
 * Hands web addresses and local folders to the desktop's default handlers, decoding a folder path
 * from local file-name bytes first.
 */
#include "platform/qt/QtShell.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

namespace tally {

void QtShell::openWebPage(const std::string& url) {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(url.c_str())));
}

void QtShell::openFolder(const std::string& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))));
}

}  // namespace tally
