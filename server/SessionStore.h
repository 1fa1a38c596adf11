#pragma once

#include "server/ServiceDatabase.h"

#include <QList>
#include <QString>

namespace qovane::service {

// What the client says about one dial-up session, in a status report or a session end.
struct SessionReport {
    QString uniqueId;
    QString account;
    QString serverAddress;
    QString peerAddress;   // the address the line gave the client; absent in a session end
    QString clientAddress; // the client's own address
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
    qint64 onlineMs = 0;
};

struct SessionRecord {
    QString uniqueId;
    QString account;
    QString serverAddress;
    qint64 startedAtMs = 0;
    qint64 endedAtMs = -1; // -1: still online
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
};

class SessionStore {
public:
    explicit SessionStore(ServiceDatabase& database) : database_(database) {}

    // Creates the session on its first report; later reports update it. A report arriving
    // after the session ended leaves it ended.
    void recordReport(const SessionReport& report, qint64 nowMs);
    // Ends the session, creating it already ended when it was never reported.
    void close(const SessionReport& report, qint64 nowMs);

    // Sessions of the account that have not ended and reported at or after sinceMs.
    int countOnline(const QString& account, qint64 sinceMs);
    // Online time of all the account's sessions, in milliseconds.
    qint64 usedOnlineMs(const QString& account);

    // In the order they were first reported.
    QList<SessionRecord> all();

private:
    ServiceDatabase& database_;
};

} // namespace qovane::service
