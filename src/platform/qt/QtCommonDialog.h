// The open and save dialog as QFileDialog, returning FileName in the common dialog's forms.
#pragma once

#include "platform/CommonDialog.h"

#include <QString>
#include <QStringList>

#include <string>

class QWidget;

namespace tally {

class QtCommonDialog : public CommonDialog {
public:
    void setParent(QWidget* parent) { parent_ = parent; }
    void showOpen() override;
    void showSave() override;

    /// "Desc|pattern|..." as Qt name filters. Windows' "*.*" matches every name, so it
    /// becomes "*"; patterns separated by ";" become Qt's blank-separated list.
    static QStringList qtNameFilters(const std::string& filter);
    /// The absolute paths QFileDialog returned, in FileName's forms; raises
    /// RuntimeError(errnum::DialogBufferTooSmall) when they do not fit kMaxFileNameSize.
    static std::string selectionFileName(const QStringList& chosen);

private:
    void show(bool save);

    QWidget* parent_ = nullptr;
    // The dialog starts where it was last used, as the common dialog does.
    QString lastFolder_;
};

}  // namespace tally
