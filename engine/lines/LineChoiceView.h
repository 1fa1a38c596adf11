#pragma once

#include "core/view/ControlView.h"

#include <QString>
#include <QStringList>

namespace qovane {

// Where the main window shows the user's choice of line: the region list, the line box (the
// lines of the selected region, one of them current), the search field, the current-line
// label and the two latency test buttons. The lists hold what they were last given; a
// selection out of range selects nothing.
class LineChoiceView {
public:
    virtual ~LineChoiceView() = default;

    // Replaces the regions; none is selected afterwards.
    virtual void setRegions(const QStringList& regions) = 0;
    virtual void selectRegion(int index) = 0;
    // -1 when none is selected.
    virtual int selectedRegionIndex() const = 0;
    // Empty when none is selected.
    virtual QString selectedRegion() const = 0;

    // Replaces the lines of the line box; none is current afterwards.
    virtual void setLines(const QStringList& lines) = 0;
    virtual QStringList lines() const = 0;
    virtual void selectLine(int index) = 0;
    virtual int selectedLineIndex() const = 0;
    // The line box's text: the current line, empty when none is.
    virtual QString currentLine() const = 0;
    // Sends the user to the line box, when an action needs a line first.
    virtual void focusLineBox() = 0;

    virtual QString searchText() const = 0;
    virtual void clearSearchText() = 0;

    // The status panel's line caption, e.g. "当前节点：HK 01".
    virtual void showCurrentLine(const QString& caption) = 0;

    // The batch test button shows whether a test runs by its caption.
    virtual QString batchTestCaption() const = 0;
    virtual void showBatchTestCaption(const QString& caption) = 0;
    // The single test button is off while the single test runs.
    virtual void setSingleTestEnabled(bool enabled) = 0;

    // Modal: returns once the user has closed it.
    virtual void showMessage(MessageKind kind, const QString& text) = 0;
};

} // namespace qovane
