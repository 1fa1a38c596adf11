#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace qovane {

// What a dial's logs have told so far: pppd's own log file and, for L2TP, the log of the xl2tpd
// instance that starts pppd. Lines arrive in pieces as the programs write them.
struct PppLogFacts {
    QString interfaceName; // "ppp0", once pppd has its unit
    // pppd runs its link (for PPTP from the start, before pptp has reached the server)
    bool linkStarted = false;
    // The server spoke PPP: it authenticated us or refused to, or ended the negotiation itself.
    bool peerAnswered = false;
    bool authenticationFailed = false;
    bool mppeRefused = false; // one side insisted on MPPE and the other would not have it
    QString localAddress;     // set once IPCP is up
    QString remoteAddress;
    bool noKernelSupport = false; // /dev/ppp missing or the PPP driver not loadable
    bool tunnelGaveUp = false;    // xl2tpd found no server to talk to
};

class PppLogReader {
public:
    // Takes what the programs appended since the last call; a line split across two calls is
    // read once it is complete.
    void feed(const QByteArray& appended);
    const PppLogFacts& facts() const { return facts_; }

private:
    void readLine(const QString& line);

    QByteArray pending_;
    PppLogFacts facts_;
};

// The dial-up system's error code for a dial that ended: the code every dial adapter speaks, so
// the connection engine shows the same texts on every system. exitCode is pppd's exit status
// when this process saw it (xl2tpd does not pass it on reliably, so L2TP relies on the log).
// A dial the client hung up itself is no failure and is not asked about.
quint32 pppFailureCode(std::optional<int> exitCode, const PppLogFacts& facts, bool wasConnected);

// Whether a failed attempt should be dialled once more without MPPE.
bool shouldRetryWithoutMppe(std::optional<int> exitCode, const PppLogFacts& facts);

// The codes pppFailureCode answers with.
namespace PppErrorCode {
inline constexpr quint32 authenticationFailed = 691;
inline constexpr quint32 serverUnreachable = 800;
inline constexpr quint32 linkLost = 619;
inline constexpr quint32 encryptionRefused = 742;
inline constexpr quint32 negotiationFailed = 734;
inline constexpr quint32 systemFault = 633;
} // namespace PppErrorCode

} // namespace qovane
