#pragma once

#include "core/i18n/Localizer.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace qovane {

class TraditionalConverter;

// Offers a newer client version. exec() answers Accepted for "download now" and Rejected for
// "later" or the close box; acting on the answer is the caller's business.
class UpdatePrompt : public QDialog {
    Q_OBJECT
public:
    // The language is read when the prompt is shown; both must outlive the prompt.
    UpdatePrompt(const int& languageMode, const TraditionalConverter& converter, QWidget* parent = nullptr);

    // Texts and size follow the language at the moment the prompt appears.
    void setVisible(bool visible) override;

private:
    void buildControls();
    void applyTexts();
    void fitMessage();

    Localizer localizer_;
    QLabel* message_ = nullptr;
    QPushButton* download_ = nullptr;
    QPushButton* later_ = nullptr;
};

} // namespace qovane
