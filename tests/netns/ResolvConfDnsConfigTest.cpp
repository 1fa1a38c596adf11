/*
 * Tests ResolvConfDnsConfig against a resolv.conf in a temporary folder: how nameserver lines are
 * read, and a session model in which the first write saves a backup and empty text restores it. It
 * also covers refusing text that is not an address and replacing a symlinked resolver file. Many
 * checks build a fresh object through dns() over the same two paths. So whatever the tests expect
 * to last between calls, such as the session and the original servers, has to be kept in the
 * files. File helpers and the fixed kOriginal texts come from resolver_file_facts.
 */
#include "adapters/linux/ResolvConfDnsConfig.h"
#include "tests/netns/ResolverFileFacts.h"
#include "tests/support/QtPrinters.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qovane {
namespace {

using namespace resolver_file_facts;

// The resolver file in its own folder (to catch stray temporary files) and the backup in a
// folder that does not exist yet.
class ResolvConfDnsConfigTest : public testing::Test {
protected:
    // The backup path lies under folders that do not exist yet, so the first write is expected to
    // create them.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("etc")));
        etc_ = root_.filePath(QStringLiteral("etc"));
        resolvConf_ = etc_ + QStringLiteral("/resolv.conf");
        backup_ = root_.filePath(QStringLiteral("state/qovane/resolv.conf.orig"));
    }

    // Returns a fresh object each time. Tests that mix dns() with a kept config therefore check
    // that the session is kept on disk.
    ResolvConfDnsConfig dns() const { return ResolvConfDnsConfig(resolvConf_, backup_); }

    QTemporaryDir root_;
    QString etc_;
    QString resolvConf_;
    QString backup_;
};

struct ReadCase {
    const char* name;
    QByteArray content;
    QString servers;
};

// resolv.conf has no per-adapter sections, so every adapter name, the empty one included, is
// expected to give the same list. With no session running, the DHCP reading equals the file's. The
// cases show that the keyword must stand alone as a whole word, that a keyword with no address is
// skipped, and that text after the address is ignored.
TEST_F(ResolvConfDnsConfigTest, ReadsTheListedServersForEveryAdapter) {
    const std::vector<ReadCase> cases = {
        {"mixed lines", kOriginal, kOriginalServers},
        {"no servers", "search example.org\n", QString()},
        {"empty file", "", QString()},
        {"commented out", "# nameserver 192.0.2.1\n; nameserver 192.0.2.2\n", QString()},
        {"tab and trailing words", "nameserver\t192.0.2.1   # office\n", QStringLiteral("192.0.2.1")},
        {"no final newline", "nameserver 192.0.2.1", QStringLiteral("192.0.2.1")},
        {"keyword not alone", "nameservers 192.0.2.1\nnameserver192.0.2.2\n", QString()},
        {"keyword without address", "nameserver\nnameserver 192.0.2.3\n", QStringLiteral("192.0.2.3")},
        {"scoped IPv6", "nameserver fe80::1%eth0\n", QStringLiteral("fe80::1%eth0")},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(resolvConf_, c.content);
        for (const QString& adapter : {QStringLiteral("eth0"), QStringLiteral("wlan0"), QString()}) {
            // A file that exists but lists no servers gives an empty string, not nullopt; nullopt
            // is kept for a file that cannot be read.
            EXPECT_EQ(dns().nameServer(adapter), std::optional<QString>(c.servers));
            EXPECT_EQ(dns().dhcpNameServer(adapter), std::optional<QString>(c.servers));
        }
    }
}

// Reads give nullopt, the write fails, and neither a temporary file in etc nor a backup may be
// created.
TEST_F(ResolvConfDnsConfigTest, AMissingFileCannotBeReadNorWritten) {
    EXPECT_EQ(dns().nameServer(QStringLiteral("eth0")), std::nullopt);
    EXPECT_EQ(dns().dhcpNameServer(QStringLiteral("eth0")), std::nullopt);
    EXPECT_FALSE(dns().setNameServer(QStringLiteral("eth0"), QStringLiteral("198.51.100.1")));
    EXPECT_EQ(entriesOf(etc_), QStringList());
    EXPECT_FALSE(exists(backup_));
}

// Expected after the first write: the backup is a byte-for-byte copy with mode 0640, and the new
// file keeps that mode. The new file holds a marker comment, one nameserver line per address and
// then kOriginalOtherLines. Afterwards nameServer reports the new servers for any adapter, while
// dhcpNameServer still reports the original ones.
TEST_F(ResolvConfDnsConfigTest, FirstWriteKeepsTheOriginalAndItsOtherLines) {
    writeFile(resolvConf_, kOriginal, 0640);
    ResolvConfDnsConfig config = dns();
    ASSERT_TRUE(config.setNameServer(QStringLiteral("eth0"), QStringLiteral("198.51.100.1,2001:db8::1")));

    EXPECT_TRUE(config.hasPendingChange());
    EXPECT_EQ(contentOf(backup_), kOriginal);
    EXPECT_EQ(modeOf(backup_), mode_t(0640));
    const QByteArray written = contentOf(resolvConf_);
    const QByteArray marker = firstLine(written);
    EXPECT_TRUE(marker.startsWith('#') && marker.contains("Qovane")) << marker.toStdString();
    EXPECT_EQ(written, marker + "\nnameserver 198.51.100.1\nnameserver 2001:db8::1\n" + kOriginalOtherLines);
    EXPECT_EQ(modeOf(resolvConf_), mode_t(0640));
    // Only resolv.conf may remain, so any temporary file used for the write must be gone.
    EXPECT_EQ(entriesOf(etc_), QStringList{QStringLiteral("resolv.conf")});

    EXPECT_EQ(config.nameServer(QStringLiteral("eth0")), QStringLiteral("198.51.100.1,2001:db8::1"));
    EXPECT_EQ(config.dhcpNameServer(QStringLiteral("eth0")), kOriginalServers);
    EXPECT_EQ(config.nameServer(QStringLiteral("tun0")), QStringLiteral("198.51.100.1,2001:db8::1"));
}

struct SeparatorCase {
    QString servers;
    QByteArray lines;
};

TEST_F(ResolvConfDnsConfigTest, CommasAndBlanksSeparateServers) {
    const std::vector<SeparatorCase> cases = {
        {QStringLiteral("198.51.100.1"), "nameserver 198.51.100.1\n"},
        {QStringLiteral("198.51.100.1,198.51.100.2"), "nameserver 198.51.100.1\nnameserver 198.51.100.2\n"},
        {QStringLiteral("198.51.100.1 198.51.100.2"), "nameserver 198.51.100.1\nnameserver 198.51.100.2\n"},
        {QStringLiteral("198.51.100.1\t2001:db8::2"), "nameserver 198.51.100.1\nnameserver 2001:db8::2\n"},
        {QStringLiteral(" 198.51.100.1 , 198.51.100.2 ,"), "nameserver 198.51.100.1\nnameserver 198.51.100.2\n"},
        {QStringLiteral("fe80::53%eth0"), "nameserver fe80::53%eth0\n"},
    };
    for (const SeparatorCase& c : cases) {
        SCOPED_TRACE(c.servers.toStdString());
        writeFile(resolvConf_, "search example.org\n");
        // Removing the backup makes each case start a new session from the plain file.
        QFile::remove(backup_);
        ASSERT_TRUE(dns().setNameServer(QStringLiteral("eth0"), c.servers));
        const QByteArray written = contentOf(resolvConf_);
        EXPECT_EQ(written, firstLine(written) + '\n' + c.lines + "search example.org\n");
    }
}

// The text is the user's: anything but addresses could smuggle its own lines into the file.
TEST_F(ResolvConfDnsConfigTest, RefusesTextThatIsNotAddressesAndWritesNothing) {
    // Each entry either fails to parse as a single IPv4 or IPv6 address or carries a newline or
    // other text that would become a line of its own. Included are the 127.1 shorthand, a prefix
    // length, full-width digits, a scope on IPv4, an empty scope and a scope longer than an
    // interface name. The entries "," and " " contain no address at all and are refused rather
    // than read as a request to restore.
    const std::vector<QString> refused = {
        QStringLiteral("192.0.2.1,not-an-address"),
        QStringLiteral("dns.example.org"),
        QStringLiteral("192.0.2.256"),
        QStringLiteral("127.1"),
        QStringLiteral("192.0.2.1/24"),
        QStringLiteral("192.0.2.1;192.0.2.2"),
        QStringLiteral("192.0.2.1\noptions ndots:15"),
        QStringLiteral("192.0.2.1%eth0"),
        QStringLiteral("fe80::1%"),
        QStringLiteral("fe80::1%eth0\ndomain evil"),
        QStringLiteral("fe80::1%a-name-far-too-long"),
        QStringLiteral("2001:db8::g"),
        QStringLiteral("１９２.0.2.1"),
        // A NUL ends the text for inet_pton; what follows it must not reach the file.
        QStringLiteral("192.0.2.1") + QChar(0) + QStringLiteral("junk"),
        QStringLiteral(","),
        QStringLiteral(" "),
    };
    writeFile(resolvConf_, kOriginal, 0640);
    for (const QString& servers : refused) {
        SCOPED_TRACE(servers.toStdString());
        EXPECT_FALSE(dns().setNameServer(QStringLiteral("eth0"), servers));
        EXPECT_EQ(contentOf(resolvConf_), kOriginal);
        EXPECT_FALSE(exists(backup_));
        EXPECT_EQ(entriesOf(etc_), QStringList{QStringLiteral("resolv.conf")});
    }

    // Nor during a session: the session's file stays as it is.
    ASSERT_TRUE(dns().setNameServer(QStringLiteral("eth0"), QStringLiteral("198.51.100.1")));
    const QByteArray session = contentOf(resolvConf_);
    for (const QString& servers : refused) {
        SCOPED_TRACE(servers.toStdString());
        EXPECT_FALSE(dns().setNameServer(QStringLiteral("eth0"), servers));
        EXPECT_EQ(contentOf(resolvConf_), session);
        EXPECT_EQ(contentOf(backup_), kOriginal);
    }
}

struct RestoreCase {
    const char* name;
    QByteArray content;
    mode_t mode;
};

// A restore is expected to bring back the exact bytes, including carriage returns and a missing
// final newline, and the mode, even a read-only one. It must also leave a regular file, remove the
// backup and end the pending change.
TEST_F(ResolvConfDnsConfigTest, EmptyTextPutsTheOriginalBackExactly) {
    const std::vector<RestoreCase> cases = {
        {"no final newline", kOriginal, 0640},
        {"empty", "", 0644},
        {"only options, odd mode", "options rotate\n\n# end\n", 0600},
        {"carriage returns", "nameserver 192.0.2.1\r\nsearch a\r\n", 0444},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(resolvConf_, c.content, c.mode);
        ResolvConfDnsConfig config = dns();
        ASSERT_TRUE(config.setNameServer(QStringLiteral("eth0"), QStringLiteral("198.51.100.7")));
        // If the write had left the file unchanged, the restore checks below would prove nothing.
        ASSERT_NE(contentOf(resolvConf_), c.content);

        EXPECT_TRUE(config.setNameServer(QStringLiteral("eth0"), QString()));
        EXPECT_EQ(contentOf(resolvConf_), c.content);
        EXPECT_EQ(modeOf(resolvConf_), c.mode);
        EXPECT_TRUE(isRegularFile(resolvConf_));
        EXPECT_FALSE(config.hasPendingChange());
        EXPECT_FALSE(exists(backup_));
        EXPECT_EQ(entriesOf(etc_), QStringList{QStringLiteral("resolv.conf")});
    }
}

// With no backup, empty text counts as success and must not touch the file or create a backup.
TEST_F(ResolvConfDnsConfigTest, EmptyTextWithoutASessionChangesNothing) {
    writeFile(resolvConf_, kOriginal, 0640);
    EXPECT_TRUE(dns().setNameServer(QStringLiteral("eth0"), QString()));
    EXPECT_EQ(contentOf(resolvConf_), kOriginal);
    EXPECT_EQ(entriesOf(etc_), QStringList{QStringLiteral("resolv.conf")});
    EXPECT_FALSE(exists(backup_));
}

// Three writes from two objects: the backup keeps the file from before the first write, and the
// file holds only the last servers, not those set for tun0 as well. config still reads the
// original servers from the backup.
TEST_F(ResolvConfDnsConfigTest, RepeatedWritesKeepTheFirstOriginal) {
    writeFile(resolvConf_, kOriginal, 0640);
    ResolvConfDnsConfig config = dns();
    ASSERT_TRUE(config.setNameServer(QStringLiteral("eth0"), QStringLiteral("198.51.100.1")));
    ASSERT_TRUE(config.setNameServer(QStringLiteral("tun0"), QStringLiteral("203.0.113.1 203.0.113.2")));
    ASSERT_TRUE(dns().setNameServer(QStringLiteral("eth0"), QStringLiteral("203.0.113.3")));

    EXPECT_EQ(contentOf(backup_), kOriginal);
    const QByteArray written = contentOf(resolvConf_);
    EXPECT_EQ(written, firstLine(written) + "\nnameserver 203.0.113.3\n" + kOriginalOtherLines);
    EXPECT_EQ(config.dhcpNameServer(QStringLiteral("eth0")), kOriginalServers);

    ASSERT_TRUE(config.setNameServer(QStringLiteral("eth0"), QString()));
    EXPECT_EQ(contentOf(resolvConf_), kOriginal);
    EXPECT_EQ(modeOf(resolvConf_), mode_t(0640));
}

// Ending a session writes back what was read at its start.
TEST_F(ResolvConfDnsConfigTest, WritingTheOriginalServersPutsTheOriginalBack) {
    // Writing back the servers just read, with no session running, must not start one. Inside a
    // session, writing that same list is expected to restore the original exactly and end the
    // session.
    writeFile(resolvConf_, kOriginal, 0640);
    ResolvConfDnsConfig config = dns();
    const std::optional<QString> found = config.nameServer(QStringLiteral("eth0"));
    ASSERT_EQ(found, kOriginalServers);

    EXPECT_TRUE(config.setNameServer(QStringLiteral("eth0"), *found));
    EXPECT_FALSE(exists(backup_)) << "nothing to undo yet";

    ASSERT_TRUE(config.setNameServer(QStringLiteral("eth0"), QStringLiteral("198.51.100.1")));
    EXPECT_TRUE(config.setNameServer(QStringLiteral("eth0"), *found));
    EXPECT_EQ(contentOf(resolvConf_), kOriginal);
    EXPECT_EQ(modeOf(resolvConf_), mode_t(0640));
    EXPECT_FALSE(config.hasPendingChange());

    // Different order means different servers asked first, so a real change.
    ASSERT_TRUE(config.setNameServer(QStringLiteral("eth0"), QStringLiteral("2001:db8::53,192.0.2.53")));
    EXPECT_TRUE(config.hasPendingChange());
}

// After a crash and a reboot the network's own tools may have written a newer file; putting
// the old one back would undo them.
TEST_F(ResolvConfDnsConfigTest, AFileRewrittenBySomeoneElseIsLeftInPlace) {
    // Once the file has been rewritten outside the session, empty text is expected to succeed,
    // leave that file as it is and end the session.
    writeFile(resolvConf_, kOriginal, 0640);
    ResolvConfDnsConfig config = dns();
    ASSERT_TRUE(config.setNameServer(QStringLiteral("eth0"), QStringLiteral("198.51.100.1")));
    writeFile(resolvConf_, "nameserver 203.0.113.9\n");

    EXPECT_TRUE(config.setNameServer(QStringLiteral("eth0"), QString()));
    EXPECT_EQ(contentOf(resolvConf_), QByteArray("nameserver 203.0.113.9\n"));
    EXPECT_FALSE(config.hasPendingChange());
}

// With no target, reading gives nullopt and no stub lines are kept.
struct LinkCase {
    const char* name;
    QString target; // as the link spells it; "@" stands for the test's folder
    bool targetExists;
    std::optional<QString> servers;
};

// A resolver file that is a link (to a stub file another program keeps) is replaced, never
// written through, and comes back as the same link.
TEST_F(ResolvConfDnsConfigTest, ALinkIsReplacedAndComesBackAsTheSameLink) {
    // The stub's nameserver is dropped on write and its other lines are kept. The stub itself must
    // never change.
    const QByteArray stub = "# stub\nnameserver 127.0.0.53\noptions edns0 trust-ad\nsearch lan\n";
    const std::vector<LinkCase> cases = {
        {"relative", QStringLiteral("../run/stub-resolv.conf"), true, QStringLiteral("127.0.0.53")},
        {"absolute", QStringLiteral("@/run/stub-resolv.conf"), true, QStringLiteral("127.0.0.53")},
        {"dangling", QStringLiteral("../run/gone.conf"), false, std::nullopt},
    };
    ASSERT_TRUE(QDir(root_.path()).mkdir(QStringLiteral("run")));
    const QString stubPath = root_.filePath(QStringLiteral("run/stub-resolv.conf"));
    writeFile(stubPath, stub, 0644);
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "@" becomes the temporary root, which makes the target absolute. A relative target such
        // as "../run/…" resolves from etc to the root's run folder.
        const QByteArray target = QFile::encodeName(QString(c.target).replace(QLatin1Char('@'), root_.path()));
        // The previous case's file is removed so that symlink can create the link under the same
        // name.
        QFile::remove(resolvConf_);
        ASSERT_EQ(symlink(target.constData(), QFile::encodeName(resolvConf_).constData()), 0) << std::strerror(errno);

        ResolvConfDnsConfig config = dns();
        EXPECT_EQ(config.nameServer(QStringLiteral("eth0")), c.servers);
        ASSERT_TRUE(config.setNameServer(QStringLiteral("eth0"), QStringLiteral("198.51.100.1")));
        // The write must replace the link with a regular file of mode 0644 rather than write
        // through it to the stub. The backup must be a link with the same target bytes.
        EXPECT_TRUE(isRegularFile(resolvConf_));
        EXPECT_EQ(modeOf(resolvConf_), mode_t(0644));
        EXPECT_EQ(contentOf(stubPath), stub);
        EXPECT_TRUE(isLink(backup_));
        EXPECT_EQ(linkTarget(backup_), target);
        // Read through the backup as if it still stood in the resolver file's folder.
        EXPECT_EQ(config.dhcpNameServer(QStringLiteral("eth0")), c.servers);
        const QByteArray written = contentOf(resolvConf_);
        // A dangling link contributes no lines, so the new file holds only the marker and the new
        // server.
        const QByteArray kept = c.targetExists ? QByteArray("# stub\noptions edns0 trust-ad\nsearch lan\n") : "";
        EXPECT_EQ(written, firstLine(written) + "\nnameserver 198.51.100.1\n" + kept);

        // Restoring must bring back the link with its original target, leave the stub untouched
        // and remove the backup link.
        ASSERT_TRUE(config.setNameServer(QStringLiteral("eth0"), QString()));
        EXPECT_TRUE(isLink(resolvConf_));
        EXPECT_EQ(linkTarget(resolvConf_), target);
        EXPECT_EQ(contentOf(stubPath), stub);
        EXPECT_FALSE(exists(backup_));
        EXPECT_EQ(entriesOf(etc_), QStringList{QStringLiteral("resolv.conf")});
    }
}

} // namespace
} // namespace qovane
