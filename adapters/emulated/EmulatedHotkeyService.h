#pragma once

#include "core/ports/HotkeyService.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <utility>

namespace qovane {

// Hotkeys without a keyboard: remembers every call in order, lets a test play another program
// that holds a key, and presses keys on request.
class EmulatedHotkeyService : public HotkeyService {
public:
    struct Event {
        enum class Kind { Registered, Refused, Released };
        Kind kind;
        int id;
        QString keyName; // empty for Released

        friend bool operator==(const Event&, const Event&) = default;
    };

    bool registerHotkey(int id, const QString& keyName) override;
    void unregisterHotkey(int id) override;
    void setPressedHandler(PressedHandler handler) override { handler_ = std::move(handler); }

    // Another program holds the key from now on.
    void markTaken(const QString& keyName) { taken_.insert(keyName); }

    // False when no id holds the key, as the press then reaches another program or none.
    bool press(const QString& keyName);

    // The key the id holds; empty when none.
    QString registeredKey(int id) const { return registered_.value(id); }
    qsizetype registeredCount() const { return registered_.size(); }

    // Every register and unregister call, a release of an id that held nothing included.
    const QList<Event>& events() const { return events_; }

private:
    bool heldByAnyone(const QString& keyName) const;

    QHash<int, QString> registered_;
    QSet<QString> taken_;
    QList<Event> events_;
    PressedHandler handler_;
};

} // namespace qovane
