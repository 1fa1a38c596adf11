#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qovane {

// Shows a control's hint as soon as the pointer enters it and keeps it for ten seconds, where
// Qt would wait for the pointer to rest first. Qt has no global setting for the wait, so this
// filter watches the application's enter events and acts for the widgets of one window only
// (controls created later included). A widget without a hint of its own shows its nearest
// ancestor's, as Qt does when the hint event travels up.
class InstantHints : public QObject {
    Q_OBJECT

public:
    static constexpr int shownMilliseconds = 10000;

    // Lives as long as `window`.
    explicit InstantHints(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
};

// The hint a widget shows: its own or its nearest ancestor's below the window's top; empty
// when none has one.
QString effectiveHint(const QWidget* widget);

} // namespace qovane
