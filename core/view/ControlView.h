#pragma once

#include <QString>
#include <QStringList>

namespace qovane {

// How a message reaches the user.
enum class MessageKind {
    Warning,     // message box with a warning icon, an OK button and the application title as caption
    Notice,      // plain message dialog with an OK button, no icon
    Information, // message box with an information icon, an OK button and the application title
};

enum class TextColor { Normal, Red };

// What one window shows and what the user chose there, reached by the controls' object names,
// so the engine never touches a widget. The window's own caption is the control "".
// The Qt windows implement it over their widgets, headless mode by printing, tests with a
// recorder. Names that a window does not have are ignored (reads answer empty/false/-1).
class ControlView {
public:
    virtual ~ControlView() = default;

    virtual QString text(const QString& control) const = 0;
    virtual void setText(const QString& control, const QString& text) = 0;
    virtual void setTextColor(const QString& control, TextColor color) = 0;
    virtual void setVisible(const QString& control, bool visible) = 0;
    virtual void setEnabled(const QString& control, bool enabled) = 0;
    virtual bool isEnabled(const QString& control) const = 0;
    virtual bool isChecked(const QString& control) const = 0;
    virtual void setChecked(const QString& control, bool checked) = 0;
    // Replaces the entries of a list or drop-down; nothing stays selected.
    virtual void setItems(const QString& control, const QStringList& items) = 0;
    virtual QStringList items(const QString& control) const = 0;
    // Selected entry of a list or drop-down; -1 when none (also for an index out of range).
    virtual int currentIndex(const QString& control) const = 0;
    virtual void setCurrentIndex(const QString& control, int index) = 0;
    virtual void setFocus(const QString& control) = 0;

    // Modal: returns once the user has closed it.
    virtual void showMessage(MessageKind kind, const QString& text) = 0;
    // Modal question with Yes and No buttons and a question icon; true for Yes.
    virtual bool askYesNo(const QString& text) = 0;
};

} // namespace qovane
