#pragma once

#include "protocol/ServiceRequests.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace qovane {

// Sends the catalogue's requests. Each request uses a fresh HTTP client and waits in a nested
// event loop, so the interface keeps painting; callers keep their own controls locked
// meanwhile. Every failure - refused connection, time-out, HTTP error status - answers the
// empty text, which callers read as "no answer".
class ServiceClient {
public:
    // Answers are decoded from this charset.
    explicit ServiceClient(QByteArray charset) : charset_(std::move(charset)) {}

    // A GET request (network check, line lists) to the service at host:port or base URL.
    QString get(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode,
                const QList<QString>& values = {}) const;

    // A form POST to the request's script at host:port or base URL.
    QString post(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode,
                 const QList<QString>& values) const;

    // A form POST to a full URL, such as the account addresses built at sign-in.
    QString postToUrl(ServiceRequest request, const QString& url, const QList<QString>& values) const;

    const QByteArray& charset() const { return charset_; }

private:
    QByteArray charset_;
};

} // namespace qovane
