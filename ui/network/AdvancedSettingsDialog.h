#pragma once

#include <QDialog>

#include <functional>

namespace qovane {

struct AdvancedSettingsContext;

// The advanced settings dialog, with its controls under their design names and texts.
// It grows beyond its design size only as far as longer texts need, and is centred on the
// screen when shown.
class AdvancedSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdvancedSettingsDialog(QWidget* parent = nullptr);

    // Called by the OK button "sButton1"; the dialog accepts (closes) unless it answers false.
    std::function<bool()> submit;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildDnsGroup();
    QWidget* buildTrayGroup();
    void runSubmit();
};

// Makes a fresh dialog, reads the stored choices anew, shows them in the current language,
// runs the dialog modally and destroys it; true when it closed through OK.
bool openAdvancedSettingsDialog(QWidget* parent, AdvancedSettingsContext& context);

} // namespace qovane
