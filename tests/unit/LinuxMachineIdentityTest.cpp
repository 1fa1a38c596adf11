/*
 * Checks LinuxMachineIdentity against a temporary folder laid out like the parts of a Linux root
 * it reads: etc/os-release, etc/machine-id, proc/net/route and the per-interface files under
 * sys/class/net. Each test builds the identity with that folder as its root and a user id. It
 * writes only the files its cases need, then compares the product name, user SID, gateway adapter
 * MAC and computer name with fixed expectations. Loops rewrite the same file for each case, so
 * every case sees only its own content.
 */
#include "adapters/linux/LinuxMachineIdentity.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string_view>

namespace qovane {
namespace {

// The header and column layout the kernel prints; addresses are the hexadecimal of the
// 32-bit value in host (here little-endian) order, so 192.0.2.1 reads "010200C0".
const char* const routeHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Flags 0003 mark a route as up and going through a gateway, while 0001 marks it up and on-link. A
// destination and mask of 00000000 make this the default route, at metric 100.
const char* const defaultViaEth0 = "eth0\t00000000\t010200C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
const char* const linkEth0 = "eth0\t000200C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
// 198.51.100.0/24 on-link on wlan0, and a worse default route via 198.51.100.1.
const char* const linkWlan0 = "wlan0\t006433C6\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n";
// Has the same shape as the eth0 default route but at metric 600, so it loses to defaultViaEth0
// whenever both are listed.
const char* const defaultViaWlan0 = "wlan0\t00000000\t016433C6\t0003\t0\t0\t600\t00000000\t0\t0\t0\n";

// The expected form is upper case with dashes, although sysfs holds the address in lower case with
// colons (see SetUp).
const char* const eth0Mac = "AA-BB-CC-00-11-22";
const char* const wlan0Mac = "02-42-AC-11-00-02";

// Every product name ends with this suffix, and the test build's own pointer size chooses it, so
// the expectations hold on both 32- and 64-bit builds.
const QString bitnessSuffix = sizeof(void*) == 8 ? QStringLiteral(" (64)") : QStringLiteral(" (32)");

// A root folder laid out like the parts of a Linux system the identity reads.
class LinuxMachineIdentityTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        // Every test gets these three interfaces, and the route rows then decide whose address is
        // reported.
        addInterface("lo", 1, "00:00:00:00:00:00");
        addInterface("eth0", 2, "aa:bb:cc:00:11:22");
        addInterface("wlan0", 3, "02:42:ac:11:00:02");
    }

    void write(const QString& relative, const QByteArray& content) {
        const QString path = root_.filePath(relative);
        // Creates any missing parent folders, so a file can be written at any path under the root
        // without preparing it first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        // Truncating lets a loop replace the file from an earlier case instead of appending to it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(content);
    }

    void addInterface(const char* name, int index, const char* mac) {
        const QString folder = QStringLiteral("sys/class/net/") + QLatin1String(name);
        write(folder + QStringLiteral("/ifindex"), QByteArray::number(index) + '\n');
        write(folder + QStringLiteral("/address"), QByteArray(mac) + '\n');
    }

    // The kernel's header line always comes first, so an empty list yields a header-only table.
    void writeRoutes(const QList<const char*>& rows) {
        QByteArray text = routeHeader;
        for (const char* row : rows)
            text += row;
        write(QStringLiteral("proc/net/route"), text);
    }

    // Tests that do not look at the SID use the default user id 1000.
    LinuxMachineIdentity identity(uint userId = 1000) const { return LinuxMachineIdentity(root_.path(), userId); }

    QTemporaryDir root_;
};

TEST_F(LinuxMachineIdentityTest, ProductNameIsPrettyNameWithBitness) {
    struct Case {
        const char* name;
        QByteArray osRelease;
        const char* product;
    };
    const Case cases[] = {
        {"double quotes", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"no quotes", "ID=arch\nPRETTY_NAME=Arch\n", "Arch"},
        {"single quotes are as valid as double ones", "PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"other keys ending in PRETTY_NAME do not count", "CPE_PRETTY_NAME=\"x\"\nPRETTY_NAME=\"Alpine\"\n", "Alpine"},
        {"no PRETTY_NAME", "NAME=Something\n", ""},
    };
    for (const Case& c : cases) {
        write(QStringLiteral("etc/os-release"), c.osRelease);
        // Without a PRETTY_NAME line only the bitness suffix remains, just as when the file is
        // absent.
        EXPECT_EQ(identity().osProductName(), QLatin1String(c.product) + bitnessSuffix) << c.name;
    }
}

TEST_F(LinuxMachineIdentityTest, ProductNameWithoutOsReleaseIsJustBitness) {
    EXPECT_EQ(identity().osProductName(), bitnessSuffix);
}

TEST_F(LinuxMachineIdentityTest, UserSidComesFromMachineIdAndUserId) {
    write(QStringLiteral("etc/machine-id"), "0123456789abcdef00000001ffffffff\n");
    // The expectation matches reading the first three 8-digit groups as hexadecimal: 01234567
    // gives 19088743, 89abcdef gives 2309737967 and 00000001 gives 1. The last group does not
    // appear, and the user id ends the SID.
    EXPECT_EQ(identity(1000).currentUserSid(), QStringLiteral("S-1-5-21-19088743-2309737967-1-1000"));
    // Stable across instances, distinct per user.
    EXPECT_EQ(identity(1000).currentUserSid(), identity(1000).currentUserSid());
    EXPECT_EQ(identity(0).currentUserSid(), QStringLiteral("S-1-5-21-19088743-2309737967-1-0"));
}

TEST_F(LinuxMachineIdentityTest, UserSidIsEmptyWithoutUsableMachineId) {
    // SetUp writes no etc/machine-id, so this first call sees no file at all.
    EXPECT_EQ(identity().currentUserSid(), QString()) << "missing file";
    // An empty file, a file holding only 16 hex digits and a 32-character file that is not hex all
    // give an empty SID.
    for (const QByteArray& machineId :
         {QByteArray(""), QByteArray("0123456789abcdef\n"), QByteArray("not-hexadecimal-machine-identity")}) {
        write(QStringLiteral("etc/machine-id"), machineId);
        EXPECT_EQ(identity().currentUserSid(), QString()) << machineId.constData();
    }
}

TEST_F(LinuxMachineIdentityTest, GatewayMacIsThatOfTheDefaultRouteInterface) {
    struct Case {
        const char* name;
        QList<const char*> routes;
        const char* mac;
    };
    // In the metric case both default routes match, and eth0's metric 100 beats wlan0's 600
    // whichever order the rows come in.
    const Case cases[] = {
        {"default route listed first", {defaultViaEth0, linkEth0, linkWlan0}, eth0Mac},
        {"default route listed last", {linkWlan0, linkEth0, defaultViaEth0}, eth0Mac},
        {"lowest metric wins among default routes", {defaultViaWlan0, linkWlan0, defaultViaEth0, linkEth0}, eth0Mac},
        {"default route on the other interface", {linkEth0, defaultViaWlan0, linkWlan0}, wlan0Mac},
    };
    for (const Case& c : cases) {
        writeRoutes(c.routes);
        EXPECT_EQ(identity().gatewayAdapterMac(), QLatin1String(c.mac)) << c.name;
    }
}

TEST_F(LinuxMachineIdentityTest, GatewayMacIsEmptyWithoutMatchingDefaultRoute) {
    struct Case {
        const char* name;
        QList<const char*> routes;
    };
    // ppp9 has no folder under sys/class/net, so its default route has no address to report.
    const Case cases[] = {
        {"only on-link routes", {linkEth0, linkWlan0}},
        {"default route via an interface that is not listed",
         {"ppp9\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", linkEth0}},
        {"header only", {}},
    };
    for (const Case& c : cases) {
        writeRoutes(c.routes);
        EXPECT_EQ(identity().gatewayAdapterMac(), QString()) << c.name;
    }
    // Removing the table after the loop covers a root with no proc/net/route at all.
    QFile::remove(root_.filePath(QStringLiteral("proc/net/route")));
    EXPECT_EQ(identity().gatewayAdapterMac(), QString()) << "no route table";
}

TEST_F(LinuxMachineIdentityTest, ComputerNameIsShortHostNameWithoutDomain) {
    // The computer name comes from the real host, not from the temporary root, so the test checks
    // only its shape.
    const QString name = identity().computerName();
    EXPECT_LE(name.size(), 15);
    EXPECT_FALSE(name.contains(QLatin1Char('.')));
    const QString hostName = QSysInfo::machineHostName();
    EXPECT_TRUE(hostName.startsWith(name)) << name.toStdString() << " from " << hostName.toStdString();
    // A host name that is empty or starts with a dot can leave nothing before the domain, so an
    // empty name is allowed in that case.
    if (!hostName.isEmpty() && !hostName.startsWith(QLatin1Char('.'))) {
        EXPECT_FALSE(name.isEmpty());
    }
}

} // namespace
} // namespace qovane
