#pragma once

#include "helper/Authority.h"
#include "helper/ClientSession.h"
#include "helper/Ipv6Holds.h"
#include "helper/KeptLockouts.h"
#include "helper/MachineNetwork.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>

#include <map>
#include <memory>
#include <set>

namespace qovane {

// The helper's one object on the bus. Every call is checked against the interface's list of
// methods and signatures; a call that changes the machine needs polkit's yes for its caller
// (remembered while the caller stays on the bus); each caller gets a session of its own, and a
// caller that leaves the bus without finishing has its changes given back at once.
class HelperObject final : public QDBusVirtualObject {
    Q_OBJECT

public:
    HelperObject(QDBusConnection bus, MachineNetwork& machine, QString stateFolder);
    ~HelperObject() override;

    // Gives back what sessions of an earlier run of the helper left; run before registering.
    void recoverEarlierSessions();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    int sessionCount() const { return int(sessions_.size()); }

Q_SIGNALS:
    // After the last session ended; the helper may leave when no one comes back soon.
    void idle();

private:
    QCoro::Task<> serve(QDBusMessage call);
    ClientSession& sessionOf(const QString& busName);
    // Taking over a lockout when none is kept changes nothing, and needs no one's permission.
    bool nothingToTake(const QDBusMessage& call) const;
    void answer(const QDBusMessage& call);
    void endSession(const QString& busName, bool finished);
    void clientLeft(const QString& busName);

    QDBusConnection bus_;
    MachineNetwork& machine_;
    QString stateFolder_;
    PolkitAuthority authority_;
    Ipv6Holds ipv6_;
    KeptLockouts keptLockouts_;
    QDBusServiceWatcher watcher_;
    std::map<QString, std::unique_ptr<ClientSession>> sessions_;
    std::set<QString> authorized_;
    quint64 sessionsStarted_ = 0;
};

} // namespace qovane
