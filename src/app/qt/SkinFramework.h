// The skin framework: a Qt style sheet loaded from a file and applied to a window.
#pragma once

#include <QString>

class QWidget;

namespace tally {

/// Mirrors the skin component's calls: load, options, two switches, apply. The skin file
/// is a Qt style sheet; the options' bit 0 and the two switches must be on for apply()
/// to change anything.
class SkinFramework {
public:
    /// Raises RuntimeError when the file cannot be read.
    void loadSkin(const std::string& path, const std::string& ini);
    int options() const { return options_; }
    void setOptions(int options) { options_ = options; }
    void setApplyColors(bool on) { applyColors_ = on; }
    void setApplyMetrics(bool on) { applyMetrics_ = on; }
    void applyWindow(QWidget* window);

    const QString& styleSheet() const { return styleSheet_; }

private:
    QString styleSheet_;
    int options_ = 0;
    bool applyColors_ = false;
    bool applyMetrics_ = false;
};

}  // namespace tally
