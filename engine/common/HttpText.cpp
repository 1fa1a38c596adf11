#include "engine/common/HttpText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace qovane {

QString decodeBody(const QByteArray& body, const QByteArray& charset) {
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8);
    return decoder.decode(body);
}

QString fetchHttpText(const HttpTextRequest& request) {
    const QUrl url(request.url, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
        !QCoreApplication::instance())
        return {};

    QNetworkRequest networkRequest(url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!request.userAgent.isEmpty())
        networkRequest.setHeader(QNetworkRequest::UserAgentHeader, request.userAgent);
    if (!request.contentType.isEmpty())
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, request.contentType);

    QNetworkAccessManager client;
    QNetworkReply* reply = client.sendCustomRequest(networkRequest, request.method, request.body);

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may fire up to 5% early, which would cut answers the service is allowed.
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(request.readTimeoutMs);
    if (!reply->isFinished())
        loop.exec();

    QString answer;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        answer = decodeBody(reply->readAll(), request.charset);
    else
        reply->abort();
    delete reply;
    return answer;
}

QString httpGetText(const QString& url, const QByteArray& charset) {
    HttpTextRequest request;
    request.url = url;
    request.userAgent = "iisuser_class";
    request.readTimeoutMs = 30000;
    request.charset = charset;
    return fetchHttpText(request);
}

} // namespace qovane
