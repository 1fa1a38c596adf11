#pragma once

#include "engine/lines/SingleTestView.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;

namespace qovane {

// The single latency test's dialog: the result list (245 x 161 px) above the retry button.
// It belongs to the main window, which it is placed against, and stays open between runs.
class SingleTestDialog : public QDialog, public SingleTestView {
    Q_OBJECT

public:
    explicit SingleTestDialog(QWidget* mainWindow);

    // Called by the retry button.
    std::function<void()> retry;
    // Called when the user closes the dialog.
    std::function<void()> closed;

    void setTexts(const QString& caption, const QString& retryButton) override;
    void clearLines() override;
    void addLine(const QString& line) override;
    void showBesideMainWindow(int right, int down) override;

private:
    QWidget* mainWindow_;
    QListWidget* list_;
    QPushButton* retryButton_;
};

} // namespace qovane
