/*
 * Turns catalogue requests into HTTP exchanges. get builds the full URL and fetches it as a plain
 * GET. post resolves the request's script URL and, like postToUrl, sends a form-encoded POST built
 * by formPost. Every answer is decoded with the client's charset.
 */
#include "engine/common/ServiceClient.h"

#include "engine/common/HttpText.h"

namespace qovane {

HttpTextRequest ServiceClient::formPost(ServiceRequest request, const QString& url,
                                        const QList<QString>& values) const {
    HttpTextRequest exchange;
    exchange.url = url;
    exchange.method = "POST";
    exchange.body = serviceFormBody(request, values);
    exchange.contentType = "application/x-www-form-urlencoded";
    // Each form request uses its catalogue entry's inactivity limit instead of the 30 s default.
    exchange.readTimeoutMs = serviceRequestEntry(request).readTimeoutMs;
    exchange.charset = charset_;
    return exchange;
}

QCoro::Task<QString> ServiceClient::get(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode,
                                        const QList<QString>& values) const {
    // GET requests take httpGetText's fixed user agent and 30 s limit, not the catalogue entry's
    // limit.
    return httpGetText(serviceGetUrl(request, hostPortOrBaseUrl, languageMode, values), charset_);
}

QCoro::Task<QString> ServiceClient::post(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode,
                                         const QList<QString>& values) const {
    return postToUrl(request, serviceScriptUrl(request, hostPortOrBaseUrl, languageMode), values);
}

QCoro::Task<QString> ServiceClient::postToUrl(ServiceRequest request, const QString& url,
                                              const QList<QString>& values) const {
    return fetchHttpText(formPost(request, url, values));
}

} // namespace qovane
