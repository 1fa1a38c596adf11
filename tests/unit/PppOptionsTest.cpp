/*
 * Checks the text handed to pppd and xl2tpd for one dial. pppOptionsText turns a DialEntry from
 * buildDialEntry, plus a PppRun holding credentials, MPPE choice, log file and link name, into one
 * option per line. mppeAttempts lists the MPPE choices to try in order, and xl2tpdConfigText
 * writes the L2TP client section. The option text is split into lines and whole lines are looked
 * for. Both builders must return an empty string whenever a host or credential could add options
 * or shell text.
 */
#include "adapters/linux/PppOptions.h"
#include "adapters/linux/Xl2tpdConfig.h"
#include "engine/dial/DialEntryBuilder.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Fixed credentials and paths let each test look for exact quoted option lines; only the MPPE
// choice varies.
PppRun runWith(MppeChoice mppe) {
    PppRun run;
    run.user = QStringLiteral("qvdemo");
    run.password = QStringLiteral("s3cret");
    run.mppe = mppe;
    run.logFile = QStringLiteral("/run/qovane/dial/dial-1/ppp.log");
    run.linkName = QStringLiteral("qovane-10-1");
    return run;
}

QStringList optionLines(const DialEntry& entry, MppeChoice mppe) {
    // Splitting on newlines and dropping empty pieces means contains() matches an option only when
    // it stands alone on its own line, not as part of a longer one.
    return pppOptionsText(entry, runWith(mppe)).split(u'\n', Qt::SkipEmptyParts);
}

// What the entry's encryption and authentication choices become, and what every run carries.
TEST(PppOptions, EntryChoicesBecomePppdOptions) {
    // Every option in present must appear as a whole line and none in absent may. The options
    // every run carries are checked separately below.
    struct Case {
        const char* name;
        DialProtocol protocol;
        bool strong;
        MppeChoice mppe;
        QStringList present;
        QStringList absent;
    };
    // The four refusals that an entry allowing every authentication protocol must leave out.
    // refuse-eap is not among them, because the PPTP cases that name it expect it present.
    const QStringList allAuthRefusals{QStringLiteral("refuse-pap"), QStringLiteral("refuse-chap"),
                                      QStringLiteral("refuse-mschap"), QStringLiteral("refuse-mschap-v2")};
    // In the strong case, refusing PAP, CHAP, MS-CHAP and EAP while refuse-mschap-v2 stays absent
    // leaves MS-CHAPv2 as the only protocol. The two optional PPTP rows are the two attempts
    // mppeAttempts returns for such an entry: first require-mppe, then nomppe.
    const Case cases[] = {
        {"strong PPTP: MS-CHAPv2 only, MPPE-128 required",
         DialProtocol::Pptp,
         true,
         MppeChoice::Require128,
         {QStringLiteral("require-mppe-128"), QStringLiteral("refuse-pap"), QStringLiteral("refuse-chap"),
          QStringLiteral("refuse-mschap"), QStringLiteral("refuse-eap"), QStringLiteral("nomppe-stateful")},
         {QStringLiteral("refuse-mschap-v2"), QStringLiteral("nomppe")}},
        {"optional PPTP, first attempt: every protocol, MPPE of any strength",
         DialProtocol::Pptp,
         false,
         MppeChoice::Require,
         {QStringLiteral("require-mppe"), QStringLiteral("refuse-eap")},
         allAuthRefusals + QStringList{QStringLiteral("nomppe")}},
        {"optional PPTP, second attempt: no MPPE",
         DialProtocol::Pptp,
         false,
         MppeChoice::Refuse,
         {QStringLiteral("nomppe")},
         allAuthRefusals + QStringList{QStringLiteral("require-mppe"), QStringLiteral("nomppe-stateful")}},
        {"L2TP: no pty, every protocol",
         DialProtocol::L2tp,
         false,
         MppeChoice::Refuse,
         {QStringLiteral("nomppe")},
         allAuthRefusals},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is a valid dotted address, so only the protocol, the strength flag and the MPPE
        // choice change which lines appear.
        const DialEntry entry = buildDialEntry(QStringLiteral("198.51.100.10"), c.protocol, c.strong, 1);
        const QStringList lines = optionLines(entry, c.mppe);
        for (const QString& option : c.present)
            EXPECT_TRUE(lines.contains(option)) << option.toStdString() << " missing from\n"
                                                << lines.join(u'\n').toStdString();
        for (const QString& option : c.absent)
            EXPECT_FALSE(lines.contains(option)) << option.toStdString();
        // Fixed options every run must carry, whatever the protocol or MPPE choice.
        for (const char* always : {"noauth", "nodefaultroute", "noipdefault", "noipv6", "maxfail 1"})
            EXPECT_TRUE(lines.contains(QLatin1String(always))) << always;
        // User, password, log file and link name each appear double-quoted after their keyword,
        // and pppd is never asked for peer DNS.
        EXPECT_TRUE(lines.contains(QStringLiteral("name \"qvdemo\"")));
        EXPECT_TRUE(lines.contains(QStringLiteral("password \"s3cret\"")));
        EXPECT_TRUE(lines.contains(QStringLiteral("logfile \"/run/qovane/dial/dial-1/ppp.log\"")));
        EXPECT_TRUE(lines.contains(QStringLiteral("linkname \"qovane-10-1\"")));
        EXPECT_FALSE(lines.contains(QStringLiteral("usepeerdns")));
        // Only PPTP gets a pty line, which runs /usr/sbin/pptp against the entry's host; the L2TP
        // case must have none.
        const bool hasPty =
            lines.contains(QStringLiteral("pty \"/usr/sbin/pptp 198.51.100.10 --nolaunchpppd --nohostroute\""));
        EXPECT_EQ(hasPty, c.protocol == DialProtocol::Pptp);
    }
}

// A strong entry gets a single attempt with 128-bit MPPE required. An optional one tries MPPE of
// any strength first, then none. tunnelKindOf follows the entry's protocol.
TEST(PppOptions, AttemptsFollowTheEncryptionType) {
    const DialEntry strong = buildDialEntry(QStringLiteral("h"), DialProtocol::Pptp, true, 1);
    const DialEntry optional = buildDialEntry(QStringLiteral("h"), DialProtocol::Pptp, false, 1);
    EXPECT_EQ(mppeAttempts(strong), std::vector{MppeChoice::Require128});
    EXPECT_EQ(mppeAttempts(optional), (std::vector{MppeChoice::Require, MppeChoice::Refuse}));
    EXPECT_EQ(tunnelKindOf(strong), TunnelKind::Pptp);
    EXPECT_EQ(tunnelKindOf(buildDialEntry(QStringLiteral("h"), DialProtocol::L2tp, false, 1)), TunnelKind::L2tp);
}

// The line's host comes from the service and ends up in a command a shell runs; credentials end
// up in an options file whose words pppd splits.
TEST(PppOptions, OutsideTextCannotAddOptionsOrCommands) {
    // These hosts carry a shell separator, command substitution, a leading dash, a space, a
    // newline, or nothing at all. Each must fail isDialableHost and make both text builders return
    // an empty string instead of writing anything.
    for (const char* host : {"198.51.100.10; rm -rf /", "$(reboot)", "-oProxyCommand", "a b", "host\nnodetach", ""}) {
        SCOPED_TRACE(host);
        EXPECT_FALSE(isDialableHost(QString::fromUtf8(host)));
        const DialEntry entry = buildDialEntry(QString::fromUtf8(host), DialProtocol::Pptp, false, 1);
        EXPECT_EQ(pppOptionsText(entry, runWith(MppeChoice::Refuse)), QString());
        EXPECT_EQ(xl2tpdConfigText(QStringLiteral("qovane"), QString::fromUtf8(host), QStringLiteral("/o")), QString());
    }
    // A dotted address, a hostname with hyphen and dots, and plain letters and digits are all
    // accepted.
    for (const char* host : {"198.51.100.10", "vpn-3.example.com", "LINE01"})
        EXPECT_TRUE(isDialableHost(QString::fromUtf8(host))) << host;

    const DialEntry entry = buildDialEntry(QStringLiteral("198.51.100.10"), DialProtocol::L2tp, false, 1);
    PppRun run = runWith(MppeChoice::Refuse);
    // The password pa"ss\word x is written as password "pa\"ss\\word x". Each quote and backslash
    // gets a backslash in front, and the space stays inside the quotes.
    run.password = QStringLiteral("pa\"ss\\word x");
    EXPECT_TRUE(pppOptionsText(entry, run).contains(QStringLiteral("password \"pa\\\"ss\\\\word x\"\n")));
    // Newline, tab and bell cannot be carried inside quotes, so any of them makes the whole text
    // empty rather than a partial file.
    for (const char* bad : {"line\nnoauth", "tab\there", "bell\a"}) {
        run.password = QString::fromUtf8(bad);
        EXPECT_EQ(pppOptionsText(entry, run), QString()) << bad;
    }
    run = runWith(MppeChoice::Refuse);
    // An empty user name also yields no options text.
    run.user.clear();
    EXPECT_EQ(pppOptionsText(entry, run), QString());
}

// The xl2tpd section names the LAC, then sets lns to the host and pppoptfile to the options file,
// in that order. It also turns autodial and redial off.
TEST(Xl2tpdConfig, OneLacDialledOnRequestWithThePrivateOptions) {
    const QString text =
        xl2tpdConfigText(QStringLiteral("qovane"), QStringLiteral("198.51.100.20"), QStringLiteral("/run/x/options"));
    EXPECT_TRUE(text.contains(QStringLiteral("[lac qovane]\nlns = 198.51.100.20\npppoptfile = /run/x/options\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("autodial = no\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("redial = no\n")));
}

} // namespace
} // namespace qovane
