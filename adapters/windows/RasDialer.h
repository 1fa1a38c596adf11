#pragma once

#include "core/ports/Dialer.h"

#include <QString>

#include <functional>
#include <memory>

namespace qovane {

struct RasDialRecord;

// Dial-up networking through the system's RAS, with one phonebook for every entry (the
// all-users one unless another is given). Handles are the system's connection handles.
//
// Dials report to a notifier that runs on a thread of the system: it records the state for
// dialState() and hands each change to the thread that created the dialer, where the optional
// state hook runs. Notifications that come after the dialer is gone find nothing to record.
//
// hangUp() returns once the system has let go of the handle, as it wants before the next dial
// or the end of the process, or after 3 seconds at most; it blocks the calling thread meanwhile.
class RasDialer final : public Dialer {
public:
    // An empty phonebook path means the all-users phonebook.
    explicit RasDialer(QString phonebook = QString());
    ~RasDialer() override;

    RasDialer(const RasDialer&) = delete;
    RasDialer& operator=(const RasDialer&) = delete;

    // Runs on the dialer's thread after each state the notifier records, in order.
    void setOnStateChanged(std::function<void(const DialState&)> hook);

    quint32 writeEntry(const QString& name, const DialEntry& entry) override;
    quint32 setCredentials(const QString& name, const QString& user, const QString& password) override;
    std::optional<std::pair<QString, QString>> credentials(const QString& name) const override;
    quint32 validateEntryName(const QString& name) const override;
    quint32 deleteEntry(const QString& name) override;

    DialStart dial(const QString& name, const QString& user, const QString& password) override;
    DialState dialState() const override;
    std::optional<DialProgress> connectionStatus(DialHandle handle) override;
    quint32 hangUp(DialHandle handle) override;
    std::vector<ActiveConnection> connections() const override;
    std::optional<DialStatistics> statistics(DialHandle handle) const override;
    QString clientAddress(DialHandle handle) const override;
    QString errorText(quint32 code) const override;

    const QString& phonebook() const { return phonebook_; }
    // Shared by every user of the machine: the common application data folder's phonebook.
    static QString allUsersPhonebook();

    // What the system's notifier does with one event (a RASCONNSTATE and an error code) of a dial
    // of the dialer that callbackId names; false when that dialer is gone. Safe from any thread;
    // public so a test can play the system's part.
    static bool notify(quint64 callbackId, quint32 rasState, quint32 error);
    quint64 callbackId() const { return callbackId_; }

private:
    const wchar_t* phonebookPath() const;

    QString phonebook_;
    quint32 countryCode_ = 0;
    quint64 callbackId_ = 0;
    std::unique_ptr<RasDialRecord> record_;
};

} // namespace qovane
