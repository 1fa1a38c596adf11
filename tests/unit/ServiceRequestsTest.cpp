/*
 * Checks the request catalogue for the account service. serviceScriptUrl builds each script's
 * address from a base host and a language mode. serviceGetUrl and serviceFormBody add
 * percent-encoded values for GET and POST requests in catalogue order. serviceRequestEntry gives
 * each request's method, field count and read timeout, and parseNetworkCheckRecord splits the
 * network-check answer into named fields.
 */
#include "tests/support/QtPrinters.h"

#include "protocol/NetworkCheckRecord.h"
#include "protocol/ServiceRequests.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

TEST(ServiceRequests, ScriptUrlsFollowTheLanguageOnlyForVariantRequests) {
    struct Case {
        ServiceRequest request;
        int languageMode;
        const char* url;
    };
    // In these cases only account check, line list and line list refresh take a suffix: mode 2
    // adds _en, mode 3 adds _tw, and modes 0 and 1 add nothing. Every other request keeps its bare
    // script name even in modes 2 and 3.
    const Case cases[] = {
        {ServiceRequest::AccountCheck, 0, "http://h:1/sysadmin/useradmin/usercheckqv61032.php"},
        {ServiceRequest::AccountCheck, 1, "http://h:1/sysadmin/useradmin/usercheckqv61032.php"},
        {ServiceRequest::AccountCheck, 2, "http://h:1/sysadmin/useradmin/usercheckqv61032_en.php"},
        {ServiceRequest::AccountCheck, 3, "http://h:1/sysadmin/useradmin/usercheckqv61032_tw.php"},
        {ServiceRequest::LineList, 3, "http://h:1/sysadmin/useradmin/vpnlistqv61032_tw.php"},
        {ServiceRequest::LineListRefresh, 2, "http://h:1/sysadmin/useradmin/flushvpnlistqv61032_en.php"},
        {ServiceRequest::NetworkCheck, 2, "http://h:1/sysadmin/useradmin/netcheckqv61032.php"},
        {ServiceRequest::LineAuthorization, 3, "http://h:1/sysadmin/useradmin/ipcheckqv61032.php"},
        {ServiceRequest::OnlineStatusReport, 2, "http://h:1/sysadmin/useradmin/statuscheckqv61032.php"},
        {ServiceRequest::SessionEndReport, 3, "http://h:1/sysadmin/useradmin/stopcheckqv61032.php"},
        {ServiceRequest::PasswordChange, 2, "http://h:1/sysadmin/useradmin/mypass_saveqv61032.php"},
        {ServiceRequest::TopUp, 3, "http://h:1/sysadmin/useradmin/reckon_new_saveqv61032.php"},
        {ServiceRequest::Registration, 2, "http://h:1/sysadmin/useradmin/user_self_new_saveqv61032.php"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serviceScriptUrl(c.request, QStringLiteral("h:1"), c.languageMode), QLatin1String(c.url));
}

TEST(ServiceRequests, BaseUrlKeepsAConfiguredScheme) {
    EXPECT_EQ(serviceScriptUrl(ServiceRequest::NetworkCheck, QStringLiteral("https://s.example:443"), 0),
              QStringLiteral("https://s.example:443/sysadmin/useradmin/netcheckqv61032.php"));
}

TEST(ServiceRequests, LineListQueryKeepsTheDoubledSeparatorAndEncodesValues) {
    // The two values are joined by a doubled && between viewstr and viewuser. Values are escaped:
    // a&b=c 张 becomes a%26b%3Dc%20%E5%BC%A0, with a space written as %20 and 张 as its three UTF-8
    // bytes.
    EXPECT_EQ(serviceGetUrl(ServiceRequest::LineList, QStringLiteral("h:1"), 0,
                            {QStringLiteral("0a1b2c3d"), QStringLiteral("demo")}),
              QStringLiteral("http://h:1/sysadmin/useradmin/vpnlistqv61032.php?viewstr=0a1b2c3d&&viewuser=demo"));
    EXPECT_EQ(serviceGetUrl(ServiceRequest::LineListRefresh, QStringLiteral("h:1"), 0,
                            {QStringLiteral("t"), QStringLiteral("a&b=c 张")}),
              QStringLiteral("http://h:1/sysadmin/useradmin/flushvpnlistqv61032.php?viewstr=t&&viewuser="
                             "a%26b%3Dc%20%E5%BC%A0"));
}

TEST(ServiceRequests, FormBodyKeepsCatalogueOrderAndEncodesValues) {
    // Form bodies write a space as + and escape &, = and +, while 码 becomes %E7%A0%81. Values are
    // matched to field names in catalogue order, so TopUp with one value still sends all four
    // fields, the three missing ones empty.
    EXPECT_EQ(serviceFormBody(ServiceRequest::AccountCheck, {QStringLiteral("demo"), QStringLiteral("p&=+ 码")}),
              QByteArray("UserID=demo&Upassword=p%26%3D%2B+%E7%A0%81"));
    EXPECT_EQ(serviceFormBody(ServiceRequest::TopUp, {QStringLiteral("u")}),
              QByteArray("UserID=u&Upassword=&mycardid=&mycardpass="));
    // Letters, digits, - . _ and * pass through unchanged, while ~, ! and / are escaped.
    EXPECT_EQ(formUrlEncode(QStringLiteral("Az09-._*~!/")), QByteArray("Az09-._*%7E%21%2F"));
}

TEST(ServiceRequests, EveryRequestHasItsTimeoutAndFieldCount) {
    struct Case {
        ServiceRequest request;
        HttpMethod method;
        int fields;
        int timeout;
    };
    // Every POST waits 2000 ms except line authorization, which waits 4000 ms. The three GET
    // requests wait 30000 ms, and network check sends no fields.
    const Case cases[] = {
        {ServiceRequest::NetworkCheck, HttpMethod::Get, 0, 30000},
        {ServiceRequest::AccountCheck, HttpMethod::Post, 2, 2000},
        {ServiceRequest::LineList, HttpMethod::Get, 2, 30000},
        {ServiceRequest::LineListRefresh, HttpMethod::Get, 2, 30000},
        {ServiceRequest::LineAuthorization, HttpMethod::Post, 4, 4000},
        {ServiceRequest::OnlineStatusReport, HttpMethod::Post, 8, 2000},
        {ServiceRequest::SessionEndReport, HttpMethod::Post, 7, 2000},
        {ServiceRequest::PasswordChange, HttpMethod::Post, 4, 2000},
        {ServiceRequest::TopUp, HttpMethod::Post, 4, 2000},
        {ServiceRequest::Registration, HttpMethod::Post, 12, 2000},
    };
    for (const Case& c : cases) {
        const ServiceRequestEntry& entry = serviceRequestEntry(c.request);
        EXPECT_EQ(entry.method, c.method) << entry.script.toStdString();
        EXPECT_EQ(entry.fields.size(), c.fields) << entry.script.toStdString();
        EXPECT_EQ(entry.readTimeoutMs, c.timeout) << entry.script.toStdString();
    }
}

TEST(NetworkCheckRecord, ReadsFieldsWithTheServiceSplittingRules) {
    struct Case {
        const char* name;
        QString answer;
        NetworkCheckRecord expected;
    };
    // In the full record, the first field splits on '-' into public and bypass IPs. The second
    // splits into version, update mode and interval, skipping its third piece 0. The parentheses
    // around the download address are removed. In the third case the empty field is dropped, so
    // the host field becomes the version and its missing '-' pieces leave mode and interval empty.
    // The bracketed URL then lands in otherHost unchanged, and the trailing 0 becomes the download
    // address.
    const Case cases[] = {
        {"full record",
         "198.51.100.9-203.0.113.5|6.11.3.2-3-0-60000|203.0.113.5:8005|(http://d.example/setup.exe)|0",
         {"198.51.100.9", "203.0.113.5", "6.11.3.2", "3", "60000", "203.0.113.5:8005", "http://d.example/setup.exe"}},
        {"three fields leave the download address empty",
         "198.51.100.9-203.0.113.5|6.10.3.2-1-0-218000|203.0.113.5:8005",
         {"198.51.100.9", "203.0.113.5", "6.10.3.2", "1", "218000", "203.0.113.5:8005", ""}},
        {"an empty field shifts the later ones left",
         "198.51.100.9-203.0.113.5||203.0.113.5:8005|(http://d.example/x)|0",
         {"198.51.100.9", "203.0.113.5", "203.0.113.5:8005", "", "", "(http://d.example/x)", "0"}},
        {"empty answer", "", {}},
    };
    for (const Case& c : cases) {
        const NetworkCheckRecord record = parseNetworkCheckRecord(c.answer);
        EXPECT_EQ(record.publicIp, c.expected.publicIp) << c.name;
        EXPECT_EQ(record.bypassHostIp, c.expected.bypassHostIp) << c.name;
        EXPECT_EQ(record.latestVersion, c.expected.latestVersion) << c.name;
        EXPECT_EQ(record.updateMode, c.expected.updateMode) << c.name;
        EXPECT_EQ(record.statusReportInterval, c.expected.statusReportInterval) << c.name;
        EXPECT_EQ(record.otherHost, c.expected.otherHost) << c.name;
        EXPECT_EQ(record.downloadUrl, c.expected.downloadUrl) << c.name;
    }
}

} // namespace
} // namespace qovane
