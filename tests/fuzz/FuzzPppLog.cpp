// pppd's and xl2tpd's logs, read while the programs write them: the facts are the same however
// the log is cut into the pieces that arrive, a line still unfinished tells nothing yet, and
// whatever the log says, a failed dial gets one of the system's codes and is retried without
// MPPE only when the credentials were not refused.

#include "adapters/linux/PppLog.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

using namespace qovane;

// Far below the longest unfinished line the reader keeps, and far above any real log line.
constexpr std::size_t maxInputBytes = 16 * 1024;

bool sameFacts(const PppLogFacts& a, const PppLogFacts& b) {
    return a.interfaceName == b.interfaceName && a.linkStarted == b.linkStarted && a.peerAnswered == b.peerAnswered &&
           a.authenticationFailed == b.authenticationFailed && a.mppeRefused == b.mppeRefused &&
           a.localAddress == b.localAddress && a.remoteAddress == b.remoteAddress &&
           a.noKernelSupport == b.noKernelSupport && a.tunnelGaveUp == b.tunnelGaveUp;
}

void checkCodes(const PppLogFacts& facts) {
    using namespace PppErrorCode;
    for (const std::optional<int> exitCode :
         {std::optional<int>(), std::optional(0), std::optional(10), std::optional(16), std::optional(19)}) {
        for (const bool wasConnected : {false, true}) {
            const quint32 code = pppFailureCode(exitCode, facts, wasConnected);
            FUZZ_CHECK(code == authenticationFailed || code == serverUnreachable || code == linkLost ||
                       code == encryptionRefused || code == negotiationFailed || code == systemFault);
        }
        if (shouldRetryWithoutMppe(exitCode, facts))
            FUZZ_CHECK(!facts.authenticationFailed && !facts.noKernelSupport);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > maxInputBytes)
        return 0;
    // The first byte chooses where the pieces end; the rest is the log.
    const std::size_t step = 1 + data[0] % 61;
    const QByteArray log(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    PppLogReader whole;
    whole.feed(log);
    PppLogReader pieces;
    for (qsizetype at = 0; at < log.size(); at += qsizetype(step))
        pieces.feed(log.mid(at, qsizetype(step)));
    FUZZ_CHECK(sameFacts(whole.facts(), pieces.facts()));

    // Only finished lines count: what follows the last line end changes nothing.
    PppLogReader finished;
    finished.feed(log.left(log.lastIndexOf('\n') + 1));
    FUZZ_CHECK(sameFacts(whole.facts(), finished.facts()));

    checkCodes(whole.facts());
    return 0;
}
