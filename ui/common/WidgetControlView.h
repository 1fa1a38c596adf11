#pragma once

#include "core/view/ControlView.h"

#include <functional>

class QObject;
class QWidget;

namespace qovane {

// ControlView over a window's widgets, found by object name below the window (menu actions
// included). Texts go to what the control shows: a label's or edit's text, a button's caption,
// a group box's title, a drop-down's current text, a menu item's text, the window's title.
class WidgetControlView : public ControlView {
public:
    explicit WidgetControlView(QWidget* window);

    QString text(const QString& control) const override;
    void setText(const QString& control, const QString& text) override;
    void setTextColor(const QString& control, TextColor color) override;
    void setVisible(const QString& control, bool visible) override;
    void setEnabled(const QString& control, bool enabled) override;
    bool isEnabled(const QString& control) const override;
    bool isChecked(const QString& control) const override;
    void setChecked(const QString& control, bool checked) override;
    void setItems(const QString& control, const QStringList& items) override;
    QStringList items(const QString& control) const override;
    int currentIndex(const QString& control) const override;
    void setCurrentIndex(const QString& control, int index) override;
    void setFocus(const QString& control) override;
    void showMessage(MessageKind kind, const QString& text) override;
    bool askYesNo(const QString& text) override;

    // Tests answer modal boxes here instead of on screen: the answerer gets every message
    // and question of every window and returns the answer to a question (true: Yes).
    using MessageAnswerer = std::function<bool(MessageKind kind, bool isQuestion, const QString& text)>;
    static void setMessageAnswerer(MessageAnswerer answerer);

    QWidget* window() const { return window_; }

private:
    QObject* find(const QString& control) const;

    QWidget* window_;
};

} // namespace qovane
