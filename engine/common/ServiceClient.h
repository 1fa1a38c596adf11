#pragma once

#include "engine/common/HttpText.h"
#include "protocol/ServiceRequests.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoroTask>

namespace qovane {

// Sends the catalogue's requests. Each request uses a fresh HTTP client; the answer comes back
// to the awaiting coroutine while the event loop runs on. Every failure - refused connection,
// time-out, HTTP error status - answers the empty text, which callers read as "no answer".
// The request is fully built before the first wait, so the client may go away meanwhile.
class ServiceClient {
public:
    // Answers are decoded from this charset.
    explicit ServiceClient(QByteArray charset) : charset_(std::move(charset)) {}

    // A GET request (network check, line lists) to the service at host:port or base URL.
    QCoro::Task<QString> get(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode,
                             const QList<QString>& values = {}) const;

    // A form POST to the request's script at host:port or base URL.
    QCoro::Task<QString> post(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode,
                              const QList<QString>& values) const;

    // A form POST to a full URL, such as the account addresses built at sign-in.
    QCoro::Task<QString> postToUrl(ServiceRequest request, const QString& url, const QList<QString>& values) const;

    const QByteArray& charset() const { return charset_; }

private:
    HttpTextRequest formPost(ServiceRequest request, const QString& url, const QList<QString>& values) const;

    QByteArray charset_;
};

} // namespace qovane
