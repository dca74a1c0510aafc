// How the window's fixed layout follows a window larger or smaller than its default size.
#pragma once

#include "app/LayoutGrowth.h"

#include <QFont>
#include <QRect>
#include <QSize>

#include <vector>

class QPushButton;
class QWidget;

namespace tally {

/// The controls are given with their places at the default size, which apply() keeps
/// exactly at that size; any other size places them as LayoutGrowth shares it out. Where
/// a narrowed button's caption no longer fits, every button gets one smaller font, so
/// that every caption is still read whole.
class GrowingLayout {
public:
    void addList(QWidget* list, QRect atDefault);
    /// The button's font as it is now is its font at the default size.
    void addButton(QPushButton* button, QRect atDefault);

    /// Places every control for a window of `size`, whose default size is `defaultSize`.
    void apply(QSize defaultSize, QSize size) const;
    /// The smallest size of a window of `defaultSize` at which every list is still
    /// `listHeight` pixels tall and `widthShare` of its default width: below it nothing
    /// overlaps, and every button is at least that share of its default width.
    QSize minimumSize(QSize defaultSize, int listHeight, double widthShare) const;

private:
    struct Control {
        QWidget* widget;
        QRect atDefault;
        QFont font;  ///< at the default size
    };
    // The largest font size, up to the default one, at which the button's caption fits.
    static double fittingPoints(const QPushButton& button, const Control& atDefault);

    LayoutGrowth growth_;
    std::vector<Control> lists_;
    std::vector<Control> buttons_;
};

}  // namespace tally
