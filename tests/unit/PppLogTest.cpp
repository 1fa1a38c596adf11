/*
 * Checks that PppLogReader pulls the interface name, link and authentication progress and the two
 * IP addresses out of pppd log text, however that text is cut into chunks. It also checks that
 * pppFailureCode and shouldRetryWithoutMppe turn pppd's exit code and those facts into the status
 * code and retry choice each case lists. Each test builds its own reader, feeds it, then reads
 * facts(), so no state is shared between tests.
 */
#include "adapters/linux/PppLog.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// The log of a dial that got through, one fact per line. The "local" line has two spaces before
// "IP", and the reader must still take the address from it.
const char* const connectedLog = "Using interface ppp0\n"
                                 "Connect: ppp0 <--> /dev/pts/2\n"
                                 "CHAP authentication succeeded\n"
                                 "MPPE 128-bit stateless compression enabled\n"
                                 "local  IP address 10.20.0.100\n"
                                 "remote IP address 10.20.0.1\n";

TEST(PppLogReader, ReadsLinesSplitAcrossPieces) {
    PppLogReader reader;
    const QByteArray log(connectedLog);
    // Fed in pieces that cut lines anywhere, as a log read while it is written arrives.
    for (qsizetype at = 0; at < log.size(); at += 7)
        reader.feed(log.mid(at, 7));
    // With 7-byte pieces, "Using interface ppp0\n" is 21 bytes and ends on a piece boundary, but
    // the 30-byte Connect line after it straddles pieces. Every fact below therefore depends on
    // the reader holding an unfinished tail across feed calls.
    const PppLogFacts& facts = reader.facts();
    EXPECT_EQ(facts.interfaceName, QStringLiteral("ppp0"));
    EXPECT_TRUE(facts.linkStarted);
    EXPECT_TRUE(facts.peerAnswered);
    EXPECT_EQ(facts.localAddress, QStringLiteral("10.20.0.100"));
    EXPECT_EQ(facts.remoteAddress, QStringLiteral("10.20.0.1"));

    // A line with no newline yet is not read: the finished interface line counts, while the
    // cut-off "local  IP addr" leaves localAddress empty rather than holding a partial value.
    PppLogReader partial;
    partial.feed("Using interface ppp1\nlocal  IP addr");
    EXPECT_EQ(partial.facts().interfaceName, QStringLiteral("ppp1"));
    EXPECT_EQ(partial.facts().localAddress, QString());
}

// How each way a dial ends reads to the connection engine, by pppd's exit and log.
TEST(PppFailureCode, EveryEndGetsTheSystemsCode) {
    // exitCode is nullopt where no pppd exit status is known, as in the L2TP cases. wasConnected
    // says whether the link had come up before the dial ended, and retryWithoutMppe is only
    // checked for dials that never connected.
    struct Case {
        const char* name;
        std::optional<int> exitCode;
        const char* log;
        bool wasConnected;
        quint32 code;
        bool retryWithoutMppe;
    };
    // The same exit code maps to different results by log text and state. Exit 16 gives 800 for a
    // bare hangup, even after a Connect line, and 742 when the peer demanded MPPE. It gives 619
    // once CHAP succeeded or the link had been up. Exit 10 gives 742 or 734, and both of those ask
    // for a retry without MPPE.
    const Case cases[] = {
        {"wrong password (PPTP)", 19, "Connect: ppp0 <--> /dev/pts/1\nCHAP authentication failed\n", false, 691, false},
        {"wrong password, MS-CHAP text (L2TP, no exit code)", std::nullopt,
         "Connect: ppp0 <--> /dev/pts/1\nMS-CHAP authentication failed: E=691 Authentication failure\n", false, 691,
         false},
        {"peer refused to authenticate itself", 11, "Connect: ppp0 <--> /dev/pts/1\n", false, 691, false},
        {"server refuses the control connection", 16, "Modem hangup\n", false, 800, false},
        {"no PPTP server: pppd's pty link starts all the same", 16,
         "Using interface ppp0\nConnect: ppp0 <--> /dev/pts/1\nModem hangup\n", false, 800, false},
        {"xl2tpd found no server", std::nullopt, "Maximum retries exceeded for tunnel 1.  Closing.\n", false, 800,
         false},
        {"client requires MPPE, server refuses", 10,
         "Connect: ppp0 <--> /dev/pts/1\nCHAP authentication succeeded\nMPPE required but peer refused\n", false, 742,
         true},
        {"server requires MPPE, client has none", 16,
         "Connect: ppp0 <--> /dev/pts/1\nLCP terminated by peer (MPPE required but peer refused)\n", false, 742, true},
        {"negotiation failed otherwise", 10, "Connect: ppp0 <--> /dev/pts/1\nCHAP authentication succeeded\n", false,
         734, true},
        {"link lost after it was up", 16, "Modem hangup\nConnection terminated.\n", true, 619, false},
        {"echoes unanswered after it was up", 15, "No response to 3 echo-requests\n", true, 619, false},
        {"terminated by the peer after it was up", 0, "LCP terminated by peer\n", true, 619, false},
        {"no kernel PPP", 4, "Couldn't open the /dev/ppp device: No such file or directory\n", false, 633, false},
        {"options refused", 2, "", false, 633, false},
        {"hung up after the server authenticated us", 16,
         "Connect: ppp0 <--> /dev/pts/1\nCHAP authentication succeeded\nModem hangup\n", false, 619, false},
    };
    for (const Case& c : cases) {
        // All cases share one loop, so the trace labels any failure with the case name.
        SCOPED_TRACE(c.name);
        PppLogReader reader;
        reader.feed(c.log);
        EXPECT_EQ(pppFailureCode(c.exitCode, reader.facts(), c.wasConnected), c.code);
        // The retry question is only asked for dials that never came up; the three connected cases
        // skip it.
        if (!c.wasConnected) {
            EXPECT_EQ(shouldRetryWithoutMppe(c.exitCode, reader.facts()), c.retryWithoutMppe);
        }
    }
}

// After 100 KiB with no newline, the newline that follows ends that run, and the next full line
// must still yield ppp3. An overlong line cannot stop later facts from being read.
TEST(PppLogReader, EndlessLineIsDropped) {
    PppLogReader reader;
    reader.feed(QByteArray(100 * 1024, 'x'));
    reader.feed("\nUsing interface ppp3\n");
    EXPECT_EQ(reader.facts().interfaceName, QStringLiteral("ppp3"));
}

} // namespace
} // namespace qovane
