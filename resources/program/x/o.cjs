/* Lorvane Tally Desk: the window's skin, a Qt style sheet.
   Quiet colours, soft edges, plain reading. Fonts, sizes and positions stay the
   window's own: the layout is fixed, so nothing here changes a widget's metrics. */

tally--MainWindow {
    background-color: #eef2f2;
}

/* The window's own command buttons (not those of its message boxes and dialogs, which
   keep their natural size) */
tally--MainWindow > QPushButton {
    color: #1d3a3c;
    background-color: #dfe9e9;
    border: 1px solid #9db4b5;
    border-radius: 4px;
    padding: 0px 2px;
}
tally--MainWindow > QPushButton:hover {
    background-color: #e9f2f2;
    border-color: #3f7f84;
}
tally--MainWindow > QPushButton:pressed {
    background-color: #cbdcdc;
    border-color: #2f6f73;
}
tally--MainWindow > QPushButton:focus {
    border-color: #2f6f73;
}
tally--MainWindow > QPushButton:disabled {
    color: #8a9a9b;
    background-color: #e7ecec;
    border-color: #c3cfcf;
}

/* The four lists */
QTreeView {
    color: #1e2b2c;
    background-color: #ffffff;
    border: 1px solid #a9bdbe;
    border-radius: 3px;
    selection-color: #ffffff;
    selection-background-color: #2f6f73;
    outline: 0;
}
QTreeView:focus {
    border-color: #4f8a8e;
}
QTreeView::item {
    padding: 0px 2px;
}
QTreeView::item:hover:!selected {
    background-color: #eaf3f3;
}
QTreeView::item:selected:!active {
    color: #1e2b2c;
    background-color: #cfe2e3;
}

QHeaderView {
    background-color: #e2eaea;
    border: none;
}
QHeaderView::section {
    color: #24484b;
    background-color: #e2eaea;
    border: none;
    border-right: 1px solid #c3d2d3;
    border-bottom: 1px solid #b4c6c7;
    padding: 1px 4px;
}

/* Slim scroll bars */
QScrollBar:vertical {
    background: #f1f5f5;
    width: 12px;
    margin: 0px;
}
QScrollBar:horizontal {
    background: #f1f5f5;
    height: 12px;
    margin: 0px;
}
QScrollBar::handle:vertical {
    background: #b9cbcc;
    min-height: 24px;
    border-radius: 4px;
    margin: 2px;
}
QScrollBar::handle:horizontal {
    background: #b9cbcc;
    min-width: 24px;
    border-radius: 4px;
    margin: 2px;
}
QScrollBar::handle:hover {
    background: #8fadaf;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px;
    height: 0px;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}

QToolTip {
    color: #2b2b2b;
    background-color: #fbf8ef;
    border: 1px solid #c9bf9f;
    padding: 3px;
}

QMessageBox {
    background-color: #eef2f2;
}
