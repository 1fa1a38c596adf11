/*
 * Keeps the list of dial credentials the PPP servers must know: adding replaces any entry with the
 * same dial name, a reported session end removes the matching entry, and pruning drops stale
 * entries and caps the count.
 */
#include "server/IssuedSecrets.h"

#include <algorithm>

namespace qovane::service::issued {

void add(QList<IssuedSecret>& secrets, const IssuedSecret& secret) {
    secrets.removeIf([&secret](const IssuedSecret& known) { return known.dialName == secret.dialName; });
    secrets.append(secret);
}

bool endSession(QList<IssuedSecret>& secrets, const QString& dialName, qint64 sessionStartMs) {
    return secrets.removeIf([&](const IssuedSecret& known) {
        // Example: with a session start of 1,000,000 ms, a credential issued at 1,060,000 is
        // removed, but one issued at 1,060,001 is kept.
        return known.dialName == dialName && known.issuedAtMs <= sessionStartMs + sessionStartSlackMs;
    }) > 0;
}

QList<IssuedSecret> current(QList<IssuedSecret> secrets, qint64 nowMs) {
    // A credential from the future (the clock was set back) counts as just issued.
    secrets.removeIf([nowMs](const IssuedSecret& known) { return nowMs - known.issuedAtMs > maximumAgeMs; });
    std::stable_sort(secrets.begin(), secrets.end(),
                     [](const IssuedSecret& a, const IssuedSecret& b) { return a.issuedAtMs < b.issuedAtMs; });
    // Example: 5,003 survivors lose the first 3, which the stable sort has made the oldest.
    if (secrets.size() > maximumCount)
        secrets.remove(0, secrets.size() - maximumCount);
    return secrets;
}

} // namespace qovane::service::issued
