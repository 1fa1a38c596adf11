#pragma once

#include "adapters/emulated/EmulatedDnsConfig.h"
#include "adapters/emulated/EmulatedIpv6Blocker.h"
#include "adapters/emulated/EmulatedRouteTable.h"

#include <QObject>
#include <QStringList>

namespace qovane {

class FakePolkit;
class HelperObject;

// The test's window on the emulated machine behind the helper, and its hand on the stand-in
// polkit. Routes are shown as "DESTINATION/MASK via NEXT-HOP" in dotted form.
class MachineInspector final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.qovane.HelperTest")

public:
    MachineInspector(EmulatedRouteTable& routes, EmulatedDnsConfig& dns, EmulatedIpv6Blocker& ipv6, FakePolkit& polkit,
                     HelperObject& helper)
        : routes_(routes), dns_(dns), ipv6_(ipv6), polkit_(polkit), helper_(helper) {}

public Q_SLOTS:
    QStringList Routes() const;
    QString NameServer(const QString& adapter) const;
    bool Ipv6Blocked() const { return ipv6_.blocked(); }
    int Sessions() const;
    void SetAnswer(const QString& answer);
    QStringList Questions() const;

private:
    EmulatedRouteTable& routes_;
    EmulatedDnsConfig& dns_;
    EmulatedIpv6Blocker& ipv6_;
    FakePolkit& polkit_;
    HelperObject& helper_;
};

} // namespace qovane
