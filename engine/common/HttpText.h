#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

namespace qovane {

// One HTTP exchange whose answer is read as text. Each exchange uses a fresh client that
// lives for that exchange only, so nothing (cookies, connections) carries over between them.
struct HttpTextRequest {
    QString url;
    QByteArray method = "GET";
    QByteArray body;
    QByteArray contentType;
    // Empty: the client library's own default user agent.
    QByteArray userAgent;
    // The exchange fails once the service sends nothing for this long (an inactivity limit, not
    // a deadline for the whole answer).
    int readTimeoutMs = 30000;
    // How the answer body is decoded into text.
    QByteArray charset = "GBK";
    // An answer that grows past this is no answer: far above any real catalogue or page, it only
    // keeps a service that sends without end from taking the client's memory.
    qint64 maxAnswerBytes = 16 * 1024 * 1024;
};

// Sends the request; the coroutine resumes when the answer is in, and the event loop runs on
// meanwhile. Answers the decoded body, or the empty text on every failure: refused connection,
// time-out, HTTP error status, bad address, an answer over its size limit. An https address is
// only answered when its certificate verifies against the system's trusted authorities; a
// refused certificate is also reported on stderr with the endpoint and the reason.
QCoro::Task<QString> fetchHttpText(HttpTextRequest request);

// A plain GET as the service's line lists and checks are fetched: 30 s, user agent
// "iisuser_class", redirects followed.
QCoro::Task<QString> httpGetText(QString url, QByteArray charset);

} // namespace qovane
