#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qovane::testing {

// A D-Bus daemon of the test's own: its socket and configuration live in a temporary folder,
// anyone on the machine's user may own any name on it, and it ends with the object. Tests put
// the helper, a stand-in for polkit and their clients on it instead of the system bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False, with the reason in errorText(), when dbus-daemon is missing or did not start.
    bool start();
    // The address clients connect to, as QDBusConnection::connectToBus takes it.
    QString address() const { return address_; }
    QString errorText() const { return errorText_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString errorText_;
};

} // namespace qovane::testing
