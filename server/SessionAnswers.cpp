#include "server/SessionAnswers.h"

#include "server/AccountRules.h"
#include "server/AccountStore.h"
#include "server/FieldLimits.h"
#include "server/LineAnswers.h"
#include "server/SessionStore.h"

#include <algorithm>

namespace qovane::service {
namespace {

// A session still counts as online for this many status intervals after its last report,
// so one lost report does not free its place.
constexpr int onlineGraceIntervals = 3;

QString field(const FormFields& fields, const char* name) {
    return fields.value(QLatin1String(name));
}

// Counters the client could not fill in count as zero rather than refusing the report.
qint64 counter(const FormFields& fields, const char* name) {
    bool ok = false;
    const qint64 value = field(fields, name).trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

SessionReport reportFrom(const FormFields& fields) {
    SessionReport report;
    report.uniqueId = field(fields, "uniqueid");
    report.account = field(fields, "username");
    report.serverAddress = field(fields, "serverip");
    report.peerAddress = field(fields, "userpeerip");
    report.clientAddress = field(fields, "clientip");
    report.bytesSent = counter(fields, "xmitdata");
    report.bytesReceived = counter(fields, "recvdata");
    report.onlineMs = counter(fields, "onlinetime");
    return report;
}

} // namespace

QString answerStatusReport(ServiceContext& context, const FormFields& fields) {
    if (hasOversizedField(fields))
        return QStringLiteral("ok");
    const SessionReport report = reportFrom(fields);
    const ProtocolConstants& protocol = context.config.protocol;
    // Recording and counting as one step, so simultaneous reports of one account each see
    // the others that came before them.
    auto guard = context.database.lock();
    const auto account = AccountStore(context.database, protocol).find(report.account);
    if (!account)
        return QStringLiteral("ok");

    SessionStore sessions(context.database);
    const qint64 nowMs = context.nowMs();
    sessions.recordReport(report, nowMs);
    if (isExpired(*account, context.today()))
        return protocol.expiryToken;
    if (isUsedUp(*account, sessions.usedOnlineMs(account->name)))
        return protocol.usedupToken;
    const qint64 onlineSince = nowMs - qint64(onlineGraceIntervals) * context.settings().intervalMs;
    if (sessions.countOnline(account->name, onlineSince) > account->onlineLimit)
        return protocol.limitToken;
    return QStringLiteral("ok");
}

QString answerSessionEnd(ServiceContext& context, const FormFields& fields) {
    if (hasOversizedField(fields))
        return QStringLiteral("ok");
    const SessionReport report = reportFrom(fields);
    const qint64 nowMs = context.nowMs();
    QString endedAccount;
    {
        auto guard = context.database.lock();
        if (const auto account = AccountStore(context.database, context.config.protocol).find(report.account)) {
            SessionStore(context.database).close(report, nowMs);
            endedAccount = account->name;
        }
    }
    // Outside the database lock: rewriting the secrets file must not hold up other reports.
    if (context.pppSecrets && !endedAccount.isEmpty()) {
        const qint64 sessionStartMs = nowMs - std::clamp<qint64>(report.onlineMs, 0, nowMs);
        context.pppSecrets->endSession(issuedUserName(endedAccount), sessionStartMs, nowMs);
    }
    return QStringLiteral("ok");
}

} // namespace qovane::service
