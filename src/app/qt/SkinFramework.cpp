#include "app/qt/SkinFramework.h"

#include "platform/RuntimeError.h"
#include "platform/SmallFile.h"

#include <QWidget>

namespace tally {

void SkinFramework::loadSkin(const std::string& path, const std::string&) {
    // A style sheet is a few kilobytes; a FIFO or a device is refused at once.
    const std::string content = ReadSmallFile(path, 1 << 20);
    styleSheet_ = QString::fromUtf8(content.data(), static_cast<qsizetype>(content.size()));
}

void SkinFramework::applyWindow(QWidget* window) {
    if (!(options_ & 1) || !applyColors_ || !applyMetrics_) return;
    window->setStyleSheet(styleSheet_);
}

}  // namespace tally
