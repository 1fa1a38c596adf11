// The network check record as the service sends it, and the hosts the rest of the session asks
// because of it. Whatever the text: no field is longer than the answer or still holds the
// delimiter it was cut at; the record written back in the service's form reads back the same
// once the fields that would shift the others are present; and after an https check endpoint
// answered, no host it yields is asked over plain http.

#include "core/config/AppConfig.h"
#include "engine/signin/NetworkCheckHosts.h"
#include "protocol/NetworkCheckRecord.h"
#include "protocol/ServiceRequests.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace {

using qovane::NetworkCheckRecord;

// "CLIENT-BYPASS|VERSION-MODE-0-INTERVAL|MAIN|(DOWNLOAD)|0", as the service writes it.
QString serviceForm(const NetworkCheckRecord& record) {
    return record.publicIp + u'-' + record.bypassHostIp + u'|' + record.latestVersion + u'-' + record.updateMode +
           QStringLiteral("-0-") + record.statusReportInterval + u'|' + record.otherHost + QStringLiteral("|(") +
           record.downloadUrl + QStringLiteral(")|0");
}

// An empty field before others is dropped by the reader and shifts the rest: the one way a
// written record does not read back.
bool writesBackUnshifted(const NetworkCheckRecord& record) {
    return !record.publicIp.isEmpty() && !record.latestVersion.isEmpty() && !record.updateMode.isEmpty() &&
           !record.otherHost.isEmpty();
}

bool sameRecord(const NetworkCheckRecord& a, const NetworkCheckRecord& b) {
    return a.publicIp == b.publicIp && a.bypassHostIp == b.bypassHostIp && a.latestVersion == b.latestVersion &&
           a.updateMode == b.updateMode && a.statusReportInterval == b.statusReportInterval &&
           a.otherHost == b.otherHost && a.downloadUrl == b.downloadUrl;
}

void checkFieldBounds(const NetworkCheckRecord& record, qsizetype answerSize) {
    for (const QString* field : {&record.publicIp, &record.bypassHostIp, &record.latestVersion, &record.updateMode,
                                 &record.statusReportInterval, &record.otherHost, &record.downloadUrl}) {
        FUZZ_CHECK(field->size() <= answerSize);
        FUZZ_CHECK(!field->contains(u'|'));
    }
    for (const QString* field : {&record.publicIp, &record.bypassHostIp, &record.latestVersion, &record.updateMode,
                                 &record.statusReportInterval})
        FUZZ_CHECK(!field->contains(u'-'));
    FUZZ_CHECK(!record.downloadUrl.contains(u'(') && !record.downloadUrl.contains(u')'));
}

// The account check carries the password, so it must never leave an https service over http.
void checkStaysOnHttps(const QString& hostPortOrBaseUrl) {
    const QUrl url(qovane::serviceScriptUrl(qovane::ServiceRequest::AccountCheck, hostPortOrBaseUrl, 1),
                   QUrl::StrictMode);
    if (url.isValid())
        FUZZ_CHECK(url.scheme() != QLatin1String("http"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const NetworkCheckRecord record = qovane::parseNetworkCheckRecord(answer);
    checkFieldBounds(record, answer.size());
    if (writesBackUnshifted(record))
        FUZZ_CHECK(sameRecord(qovane::parseNetworkCheckRecord(serviceForm(record)), record));

    const qovane::Endpoint check{QStringLiteral("https"), QStringLiteral("check.example"), 8443};
    const qovane::Endpoint system{QStringLiteral("https"), QStringLiteral("system.example"), 9443};
    const qovane::NetworkCheckHosts byCheck = qovane::hostsAnsweredByCheck(check, system, record.otherHost);
    const qovane::NetworkCheckHosts bySystem = qovane::hostsAnsweredBySystem(system, record.otherHost);
    for (const QString* host : {&byCheck.mainHost, &byCheck.fallbackHost, &bySystem.mainHost, &bySystem.fallbackHost})
        checkStaysOnHttps(*host);
    return 0;
}
