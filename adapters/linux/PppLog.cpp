/*
 * Turns log text into PppLogFacts one line at a time, then maps those facts and pppd's exit status
 * to a dial-up error code, or decides whether to retry without MPPE. Flags only ever change from
 * false to true; the name and address fields take the last matching line. Nothing resets the
 * facts, so each attempt's log needs a reader of its own.
 */
#include "adapters/linux/PppLog.h"

#include <QRegularExpression>

namespace qovane {
namespace {

QString addressAfter(const QString& line, const QString& prefix) {
    return line.mid(prefix.size()).trimmed();
}

} // namespace

void PppLogReader::feed(const QByteArray& appended) {
    pending_ += appended;
    qsizetype start = 0;
    // Given "abc\nde", this reads "abc" and keeps "de" until a later feed completes it.
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n', start)) {
        readLine(QString::fromUtf8(pending_.mid(start, end - start)).trimmed());
        start = end + 1;
    }
    pending_.remove(0, start);
    // A log that never ends its line must not grow without bound.
    if (pending_.size() > 64 * 1024)
        pending_.clear();
}

void PppLogReader::readLine(const QString& line) {
    static const QRegularExpression usingInterface(QStringLiteral("^Using interface (\\S+)$"));
    static const QRegularExpression connect(QStringLiteral("^Connect: \\S+ <--> "));
    const auto has = [&line](const char* text) {
        return line.contains(QLatin1String(text), Qt::CaseInsensitive);
    };

    // At most one of these four fields is set per line. The checks below run on every line,
    // independent of each other.
    if (const auto match = usingInterface.match(line); match.hasMatch())
        facts_.interfaceName = match.captured(1);
    else if (connect.match(line).hasMatch())
        facts_.linkStarted = true;
    else if (line.startsWith(QLatin1String("local  IP address ")))
        facts_.localAddress = addressAfter(line, QStringLiteral("local  IP address "));
    else if (line.startsWith(QLatin1String("remote IP address ")))
        facts_.remoteAddress = addressAfter(line, QStringLiteral("remote IP address "));
    else if (has("authentication failed"))
        facts_.authenticationFailed = true;

    // Once a remote address is known, every later line sets peerAnswered again.
    if (has("authentication succeeded") || has("authentication failed") || has("LCP terminated by peer") ||
        has("MPPE") || !facts_.remoteAddress.isEmpty())
        facts_.peerAnswered = true;
    if (has("MPPE required"))
        facts_.mppeRefused = true;
    if (has("/dev/ppp") || has("lacks kernel support") || has("lacks PPP kernel support"))
        facts_.noKernelSupport = true;
    if (has("Maximum retries exceeded"))
        facts_.tunnelGaveUp = true;
}

quint32 pppFailureCode(std::optional<int> exitCode, const PppLogFacts& facts, bool wasConnected) {
    using namespace PppErrorCode;
    const auto exited = [&exitCode](std::initializer_list<int> codes) {
        return exitCode && std::find(codes.begin(), codes.end(), *exitCode) != codes.end();
    };
    // Check order is priority. With exit 19 after being connected, the result is
    // authenticationFailed, not linkLost. Exit 10 with no MPPE refusal on a dial that never
    // connected gives negotiationFailed.
    if (facts.noKernelSupport || exited({1, 2, 3, 4}))
        return systemFault;
    if (facts.authenticationFailed || exited({11, 19}))
        return authenticationFailed;
    if (wasConnected)
        return linkLost;
    if (facts.mppeRefused)
        return encryptionRefused;
    if (exited({10}))
        return negotiationFailed;
    // pppd's pty link starts before pptp has reached the server, so only an answer in PPP tells
    // that the server was there.
    if (facts.tunnelGaveUp || !facts.peerAnswered)
        return serverUnreachable;
    // Reached only when the peer did answer PPP and no other cause matched.
    return linkLost;
}

bool shouldRetryWithoutMppe(std::optional<int> exitCode, const PppLogFacts& facts) {
    // An absent exit code never equals 10, so L2TP retries only on the logged MPPE refusal.
    return !facts.authenticationFailed && !facts.noKernelSupport && (facts.mppeRefused || exitCode == 10);
}

} // namespace qovane
