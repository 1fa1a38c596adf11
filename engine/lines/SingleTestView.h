#pragma once

#include <QString>

namespace qovane {

// The single latency test's dialog as the engine sees it.
class SingleTestView {
public:
    virtual ~SingleTestView() = default;

    // The dialog's caption and the text of its retry button.
    virtual void setTexts(const QString& caption, const QString& retryButton) = 0;
    // The result list, one line per request.
    virtual void clearLines() = 0;
    virtual void addLine(const QString& line) = 0;
    // Shows the dialog, not modal, with its top left corner this far right of and below the
    // main window's, and brings it to the front; an open dialog moves there again.
    virtual void showBesideMainWindow(int right, int down) = 0;
};

} // namespace qovane
