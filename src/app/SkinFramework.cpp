/*
 * Reads a skin file as a Qt style sheet and sets it on a window only when option bit 1 and both
 * apply flags are on.
 */
#include "app/SkinFramework.h"

#include "platform/RuntimeError.h"

#include <QFile>
#include <QWidget>

namespace tally {

void SkinFramework::loadSkin(const std::string& path, const std::string&) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw RuntimeError(errnum::PathFileAccess, file.errorString().toStdString());
    styleSheet_ = QString::fromUtf8(file.readAll());
}

void SkinFramework::applyWindow(QWidget* window) {
    if (!(options_ & 1) || !applyColors_ || !applyMetrics_) return;
    window->setStyleSheet(styleSheet_);
}

}  // namespace tally
