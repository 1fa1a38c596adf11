#pragma once

#include <QList>
#include <QString>

namespace qovane {

// Every request the client sends to the service.
enum class ServiceRequest {
    NetworkCheck,
    AccountCheck,
    LineList,
    LineListRefresh,
    LineAuthorization,
    OnlineStatusReport,
    SessionEndReport,
    PasswordChange,
    TopUp,
    Registration,
};

enum class HttpMethod { Get, Post };

// How a request is sent: its script below "/sysadmin/useradmin/", whether the script comes in
// the three language variants, the fields in the order they are sent (query parameters for a
// GET, form fields for a POST) and how long the service may take to answer.
struct ServiceRequestEntry {
    ServiceRequest request;
    HttpMethod method;
    QString script; // without ".php"
    bool languageVariants;
    QList<QString> fields;
    int readTimeoutMs;
};

const ServiceRequestEntry& serviceRequestEntry(ServiceRequest request);

// "http://host:port" for a bare host:port; a text that already names a scheme is kept.
QString serviceBaseUrl(const QString& hostPortOrBaseUrl);

// Base URL + "/sysadmin/useradmin/" + the script, in the variant of the language mode
// ("_en" in English, "_tw" in Traditional Chinese) when the request has variants.
QString serviceScriptUrl(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode);

// The script URL followed by the query of a GET request. The service's own query form is kept:
// "?viewstr=" + token + "&&viewuser=" + name, with the doubled "&". Values are percent-encoded
// (letters and digits stay as they are).
QString serviceGetUrl(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode,
                      const QList<QString>& values);

// Form body of a POST: "name=value" pairs in catalogue order joined by "&"; names as they are,
// values UTF-8 form-encoded (letters, digits and "-", ".", "_", "*" stay; a space becomes "+";
// every other byte "%XX").
QByteArray serviceFormBody(ServiceRequest request, const QList<QString>& values);

QByteArray formUrlEncode(const QString& value);

} // namespace qovane
