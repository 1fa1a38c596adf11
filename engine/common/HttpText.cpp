#include "engine/common/HttpText.h"

#include "core/text/CharsetDecoding.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <QCoroSignal>

#include <cstdio>
#include <memory>

namespace qovane {
namespace {

QString endpointOf(const QUrl& url) {
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// A refused certificate is "no answer" to the caller like any other failure, but the user or
// operator must learn why: the line names the endpoint and what was wrong with its certificate.
void reportRefusedCertificate(const QUrl& url, const QList<QSslError>& errors) {
    QStringList reasons;
    for (const QSslError& error : errors)
        reasons.append(error.errorString());
    reasons.removeDuplicates();
    std::fprintf(stderr, "qovane: %s: certificate refused: %s\n", qPrintable(endpointOf(url)),
                 qPrintable(reasons.join(QLatin1String("; "))));
}

HttpTextRequest plainGet(QString url, QByteArray charset) {
    HttpTextRequest request;
    request.url = std::move(url);
    request.userAgent = "iisuser_class";
    request.readTimeoutMs = 30000;
    request.charset = std::move(charset);
    return request;
}

} // namespace

QCoro::Task<QString> fetchHttpText(HttpTextRequest request) {
    const QUrl url(request.url, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        !QCoreApplication::instance())
        co_return QString();

    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!request.userAgent.isEmpty())
        networkRequest.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
    if (!request.contentType.isEmpty())
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);

    // The client lives in this coroutine's frame, so it outlives the reply it owns.
    QNetworkAccessManager client;
    const std::unique_ptr<QNetworkReply> reply(client.sendCustomRequest(networkRequest, request.method, request.body));

    // A read time-out: the limit starts again whenever something moves. Qt's own transfer
    // time-out is a coarse timer that may fire early and cut answers the service is allowed.
    QTimer silence;
    silence.setSingleShot(true);
    silence.setTimerType(Qt::PreciseTimer);
    silence.setInterval(request.readTimeoutMs);
    QObject::connect(&silence, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    const auto restartSilence = [&silence] {
        silence.start();
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &silence, restartSilence);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &silence, restartSilence);
    QObject::connect(reply.get(), &QNetworkReply::uploadProgress, &silence, restartSilence);
    silence.start();
    const qint64 maxAnswerBytes = request.maxAnswerBytes;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [answer = reply.get(), maxAnswerBytes](qint64 received, qint64 announced) {
                         if (received > maxAnswerBytes || announced > maxAnswerBytes)
                             answer->abort();
                     });
    bool certificateRefused = false;
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                     [&certificateRefused, url](const QList<QSslError>& errors) {
                         certificateRefused = true;
                         reportRefusedCertificate(url, errors);
                     });
    if (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    if (reply->error() == QNetworkReply::SslHandshakeFailedError && !certificateRefused)
        std::fprintf(stderr, "qovane: %s: TLS handshake failed: %s\n", qPrintable(endpointOf(url)),
                     qPrintable(reply->errorString()));
    if (reply->error() != QNetworkReply::NoError)
        co_return QString();
    co_return decodeBody(reply->readAll(), request.charset);
}

QCoro::Task<QString> httpGetText(QString url, QByteArray charset) {
    return fetchHttpText(plainGet(std::move(url), std::move(charset)));
}

} // namespace qovane
