#pragma once

#include <QByteArray>
#include <QString>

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
    // The whole exchange must finish within this time, or it counts as failed.
    int readTimeoutMs = 30000;
    // How the answer body is decoded into text.
    QByteArray charset = "GBK";
};

// Sends the request and waits for the answer in a nested event loop, so the interface keeps
// painting meanwhile. Answers the decoded body, or the empty text on every failure: refused
// connection, time-out, HTTP error status, bad address, the application quitting.
QString fetchHttpText(const HttpTextRequest& request);

// A plain GET as the service's line lists and checks are fetched: 30 s, user agent
// "iisuser_class", redirects followed.
QString httpGetText(const QString& url, const QByteArray& charset);

// Decodes a body in the given charset; an unknown charset decodes as UTF-8.
QString decodeBody(const QByteArray& body, const QByteArray& charset);

} // namespace qovane
