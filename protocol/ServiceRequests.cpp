/*
 * Maps each ServiceRequest to its catalogue entry and builds what is sent for it: the script URL,
 * a GET URL whose query joins the entry's fields with the service's doubled "&", and a POST form
 * body of form-encoded values. Callers pass values by position in the entry's field order. A
 * missing trailing value is sent empty and extra values are ignored, because only the entry's
 * fields are walked.
 */
#include "protocol/ServiceRequests.h"

#include "core/i18n/Localizer.h"

#include <QUrl>

#include <array>

namespace qovane {
namespace {

// Built once on first call as a function-local static, so returned references stay valid for the
// program's life. Each enumerator has one entry, and lookups compare the request, not the
// position.
const std::array<ServiceRequestEntry, 10>& catalogue() {
    static const std::array<ServiceRequestEntry, 10> entries = {{
        {ServiceRequest::NetworkCheck, HttpMethod::Get, QStringLiteral("netcheckqv61032"), false, {}, 30000},
        {ServiceRequest::AccountCheck,
         HttpMethod::Post,
         QStringLiteral("usercheckqv61032"),
         true,
         {QStringLiteral("UserID"), QStringLiteral("Upassword")},
         2000},
        {ServiceRequest::LineList,
         HttpMethod::Get,
         QStringLiteral("vpnlistqv61032"),
         true,
         {QStringLiteral("viewstr"), QStringLiteral("viewuser")},
         30000},
        {ServiceRequest::LineListRefresh,
         HttpMethod::Get,
         QStringLiteral("flushvpnlistqv61032"),
         true,
         {QStringLiteral("viewstr"), QStringLiteral("viewuser")},
         30000},
        {ServiceRequest::LineAuthorization,
         HttpMethod::Post,
         QStringLiteral("ipcheckqv61032"),
         false,
         {QStringLiteral("serverip"), QStringLiteral("username"), QStringLiteral("Upassword"),
          QStringLiteral("checkcode")},
         4000},
        {ServiceRequest::OnlineStatusReport,
         HttpMethod::Post,
         QStringLiteral("statuscheckqv61032"),
         false,
         {QStringLiteral("serverip"), QStringLiteral("userpeerip"), QStringLiteral("clientip"),
          QStringLiteral("uniqueid"), QStringLiteral("username"), QStringLiteral("xmitdata"),
          QStringLiteral("recvdata"), QStringLiteral("onlinetime")},
         2000},
        {ServiceRequest::SessionEndReport,
         HttpMethod::Post,
         QStringLiteral("stopcheckqv61032"),
         false,
         {QStringLiteral("serverip"), QStringLiteral("clientip"), QStringLiteral("uniqueid"),
          QStringLiteral("username"), QStringLiteral("xmitdata"), QStringLiteral("recvdata"),
          QStringLiteral("onlinetime")},
         2000},
        {ServiceRequest::PasswordChange,
         HttpMethod::Post,
         QStringLiteral("mypass_saveqv61032"),
         false,
         {QStringLiteral("UserID"), QStringLiteral("Upassword"), QStringLiteral("Upassword1"),
          QStringLiteral("Upassword2")},
         2000},
        {ServiceRequest::TopUp,
         HttpMethod::Post,
         QStringLiteral("reckon_new_saveqv61032"),
         false,
         {QStringLiteral("UserID"), QStringLiteral("Upassword"), QStringLiteral("mycardid"),
          QStringLiteral("mycardpass")},
         2000},
        {ServiceRequest::Registration,
         HttpMethod::Post,
         QStringLiteral("user_self_new_saveqv61032"),
         false,
         {QStringLiteral("UserID"), QStringLiteral("Upassword"), QStringLiteral("Upassword2"),
          QStringLiteral("User_True"), QStringLiteral("User_Mobile"), QStringLiteral("Email_Address"),
          QStringLiteral("User_QQ"), QStringLiteral("User_Address"), QStringLiteral("usersid"),
          QStringLiteral("usermac"), QStringLiteral("userpcname"), QStringLiteral("userosname")},
         2000},
    }};
    return entries;
}

// Any mode other than English or Traditional Chinese, unknown values included, selects the
// unsuffixed script.
QString languageSuffix(int languageMode) {
    if (languageMode == language::english)
        return QStringLiteral("_en");
    if (languageMode == language::traditionalChinese)
        return QStringLiteral("_tw");
    return {};
}

// Lets callers pass fewer values than fields: a missing value becomes an empty string.
QString valueAt(const QList<QString>& values, qsizetype index) {
    return index < values.size() ? values.at(index) : QString();
}

} // namespace

const ServiceRequestEntry& serviceRequestEntry(ServiceRequest request) {
    for (const ServiceRequestEntry& entry : catalogue())
        if (entry.request == request)
            return entry;
    // Only reachable for an enumerator without an entry, so every enumerator added to
    // ServiceRequest needs one in the catalogue.
    Q_UNREACHABLE();
}

QString serviceBaseUrl(const QString& hostPortOrBaseUrl) {
    if (hostPortOrBaseUrl.contains(QLatin1String("://")))
        return hostPortOrBaseUrl;
    return QLatin1String("http://") + hostPortOrBaseUrl;
}

QString serviceScriptUrl(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode) {
    const ServiceRequestEntry& entry = serviceRequestEntry(request);
    // The suffix applies only to entries marked with variants. LineList in English mode ends in
    // "vpnlistqv61032_en.php", while NetworkCheck stays unsuffixed in every mode.
    const QString suffix = entry.languageVariants ? languageSuffix(languageMode) : QString();
    return serviceBaseUrl(hostPortOrBaseUrl) + QLatin1String("/sysadmin/useradmin/") + entry.script + suffix +
           QLatin1String(".php");
}

QString serviceGetUrl(ServiceRequest request, const QString& hostPortOrBaseUrl, int languageMode,
                      const QList<QString>& values) {
    const ServiceRequestEntry& entry = serviceRequestEntry(request);
    QString url = serviceScriptUrl(request, hostPortOrBaseUrl, languageMode);
    for (qsizetype i = 0; i < entry.fields.size(); ++i) {
        // The first field opens the query with "?" and each later one follows "&&". A request with
        // no fields, such as NetworkCheck, gets no "?" at all. The names are appended raw.
        url += i == 0 ? QLatin1String("?") : QLatin1String("&&");
        url += entry.fields.at(i) + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(valueAt(values, i)));
    }
    return url;
}

QByteArray formUrlEncode(const QString& value) {
    // Works on UTF-8 bytes, so one Chinese character becomes three uppercase escapes, for example
    // "中" gives "%E4%B8%AD".
    static const char hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    for (const char c : value.toUtf8()) {
        // The cast to unsigned char keeps bytes above 0x7F from going negative, which would index
        // hex out of range after the shift.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '*') {
            encoded += char(byte);
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            // High nibble first, then low, so "/" (0x2F) gives "%2F".
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

QByteArray serviceFormBody(ServiceRequest request, const QList<QString>& values) {
    const ServiceRequestEntry& entry = serviceRequestEntry(request);
    QByteArray body;
    for (qsizetype i = 0; i < entry.fields.size(); ++i) {
        if (i > 0)
            body += '&';
        // The names are not encoded because every catalogue name is ASCII letters, digits and "_".
        // The "&" goes only between pairs, so the body has no leading or trailing separator.
        body += entry.fields.at(i).toUtf8() + '=' + formUrlEncode(valueAt(values, i));
    }
    return body;
}

} // namespace qovane
