/*
 * Stands in for the window in engine tests by keeping every control's state in public hashes and
 * sets that tests can read and preset directly. Setters write these containers and getters read
 * them back. A control with no entry gets the default: empty text, enabled, unchecked, index -1.
 * Lists and selection interlock: setItems clears the selection and text, and setCurrentIndex then
 * copies the chosen entry into the text. Messages and questions land in one ordered log, and
 * questions are answered from answerYes.
 */
#pragma once

#include "core/view/ControlView.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace qovane::testing {

// A window for engine tests: remembers what the engine wrote, lets the test set what the user
// chose, and records every message. Questions are answered by `answerYes` (default Yes).
class RecordingControlView : public ControlView {
public:
    struct Message {
        MessageKind kind;
        QString text;
        bool isQuestion = false;
    };

    QString text(const QString& control) const override { return texts.value(control); }
    void setText(const QString& control, const QString& value) override {
        texts[control] = value;
        // textHistory keeps every write in order, repeats included, while texts keeps only the
        // latest value per control.
        textHistory.append({control, value});
    }
    void setTextColor(const QString& control, TextColor color) override { colors[control] = color; }
    void setVisible(const QString& control, bool visible) override { visibility[control] = visible; }
    void setEnabled(const QString& control, bool enabled) override {
        // Enabled is tracked as absence from the disabled set, so a control never touched counts
        // as enabled.
        if (enabled)
            disabled.remove(control);
        else
            disabled.insert(control);
    }
    bool isEnabled(const QString& control) const override { return !disabled.contains(control); }
    bool isChecked(const QString& control) const override { return checked.contains(control); }
    void setChecked(const QString& control, bool on) override {
        if (on)
            checked.insert(control);
        else
            checked.remove(control);
    }
    void setItems(const QString& control, const QStringList& entries) override {
        lists[control] = entries;
        // A new list starts with nothing selected and no text, as a freshly filled drop-down
        // would.
        indexes[control] = -1;
        texts.remove(control);
    }
    QStringList items(const QString& control) const override { return lists.value(control); }
    int currentIndex(const QString& control) const override { return indexes.value(control, -1); }
    // A list with entries behaves like a drop-down: its text follows the selection.
    void setCurrentIndex(const QString& control, int index) override {
        const auto list = lists.constFind(control);
        // For a control that never got items, the index is stored as given, unchecked, and its
        // text is left alone.
        if (list == lists.constEnd()) {
            indexes[control] = index;
            return;
        }
        // An out-of-range index becomes -1 and clears the text: with entries {"a","b"}, index 1
        // sets the text "b", while index 5 stores -1 and an empty text.
        indexes[control] = index >= 0 && index < list->size() ? index : -1;
        texts[control] = indexes[control] >= 0 ? list->at(index) : QString();
    }
    void setFocus(const QString& control) override { focused = control; }
    void showMessage(MessageKind kind, const QString& value) override { messages.append({kind, value, false}); }
    bool askYesNo(const QString& value) override {
        // Questions are logged as warnings flagged isQuestion, so tests can tell them from plain
        // messages.
        messages.append({MessageKind::Warning, value, true});
        return answerYes;
    }

    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().text; }

    QHash<QString, QString> texts;
    QList<std::pair<QString, QString>> textHistory;
    QHash<QString, TextColor> colors;
    QHash<QString, bool> visibility;
    QSet<QString> disabled;
    QSet<QString> checked;
    QHash<QString, int> indexes;
    QHash<QString, QStringList> lists;
    QString focused;
    QList<Message> messages;
    bool answerYes = true;
};

} // namespace qovane::testing
