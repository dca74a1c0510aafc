// The folder browse dialog as QFileDialog::getExistingDirectory.
#pragma once

#include "platform/FolderBrowser.h"

class QWidget;

namespace tally {

class QtFolderBrowser : public FolderBrowser {
public:
    void setParent(QWidget* parent) { parent_ = parent; }
    std::string browseForFolder(const std::string& title, const std::string& startFolder) override;

private:
    QWidget* parent_ = nullptr;
};

}  // namespace tally
