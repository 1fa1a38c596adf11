#pragma once

#include "adapters/dbus/HelperWire.h"
#include "core/ports/RouteAddress.h"
#include "tests/support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qovane::testing {

// A private bus with the helper on it, acting on an emulated machine (LAN eth0, 192.0.2.2/24,
// default route via 192.0.2.1, DNS "192.0.2.53,192.0.2.54"), and a stand-in polkit that says
// yes until told otherwise. Clients are connections of their own to the bus, each a separate
// caller to the helper.
class HelperBusFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new caller; `leave` drops it from the bus the way a killed process does.
    QDBusConnection client(const QString& name);
    void leave(QDBusConnection& caller, const QString& name);

    QDBusMessage call(QDBusConnection& caller, const QString& method, const QVariantList& arguments = {});
    // What the test's window on the machine answers.
    QDBusMessage inspect(const QString& method, const QVariantList& arguments = {});
    QStringList routes() { return inspect(QStringLiteral("Routes")).arguments().value(0).toStringList(); }
    QString nameServer() {
        return inspect(QStringLiteral("NameServer"), {QStringLiteral("eth0")}).arguments().value(0).toString();
    }
    bool ipv6Blocked() { return inspect(QStringLiteral("Ipv6Blocked")).arguments().value(0).toBool(); }
    int sessions() { return inspect(QStringLiteral("Sessions")).arguments().value(0).toInt(); }
    void setPolkitAnswer(const QString& answer) { inspect(QStringLiteral("SetAnswer"), {answer}); }

    // Rows on the emulated LAN.
    static ForwardRow hostRoute(const QString& destination);
    static ForwardRow defaultRoute();

    QTemporaryDir stateFolder_;

private:
    void startHelper();

    PrivateBus bus_;
    QProcess helper_;
    QStringList clients_;
};

// A reply's first value, or its error name when it is an error.
QString outcome(const QDBusMessage& reply);

} // namespace qovane::testing
