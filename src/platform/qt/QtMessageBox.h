// Message boxes as QMessageBox, with exactly the buttons, icon and caption asked for.
#pragma once

#include "platform/MessageBox.h"

class QWidget;

namespace tally {

class QtMessageBox : public MessageBox {
public:
    void setParent(QWidget* parent) { parent_ = parent; }
    MessageAnswer show(const std::string& text, const std::string& caption,
                       MessageButtons buttons, MessageIcon icon) override;

private:
    QWidget* parent_ = nullptr;
};

}  // namespace tally
