#include "app/qt/ApplicationIcon.h"

namespace tally {

QIcon ApplicationIcon() {
    // Each size is drawn for itself: the small ones keep their strokes on whole pixels,
    // which a scaled-down large image would blur.
    QIcon icon(QStringLiteral(":/icons/lorvane-tally-desk.png"));
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/lorvane-tally-desk.png").arg(size),
                     QSize(size, size));
    return icon;
}

}  // namespace tally
