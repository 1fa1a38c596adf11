/*
 * Keeps the dial-up service's surroundings as values read once from a scenario INI text and then
 * held in members that tests can inspect. The constructor sets whether the parameters exist, the
 * stored ProhibitIpSec value and a small process list. l2tpReadiness() judges from those values,
 * and allowL2tpWithoutIpSec() and restartDialServices() change them. A restart writes the value,
 * removes the network services host from the process list, and records each dial service as
 * started twice, pausing on the given Scheduler between starts.
 */
#include "adapters/emulated/EmulatedDialServices.h"

#include "core/ports/Scheduler.h"
#include "core/text/IniText.h"

#include <algorithm>

namespace qovane {
namespace {

// Section names and keys match after trimming, and the first matching entry wins; a key absent
// from [dial_services] gives the fallback.
QString sectionValue(const IniText& ini, const QString& key, const QString& fallback) {
    for (const IniEntry& entry : ini.entries)
        if (entry.section.trimmed() == QLatin1String("dial_services") && entry.key.trimmed() == key)
            return entry.value.trimmed();
    return fallback;
}

// Started again in this order after the service host is ended, so the dial-up service reads its
// parameters again.
const QStringList dialServiceNames = {
    QStringLiteral("AudioSrv"), QStringLiteral("CryptSvc"),          QStringLiteral("RasMan"),
    QStringLiteral("Dhcp"),     QStringLiteral("lanmanworkstation"), QStringLiteral("netman")};

} // namespace

EmulatedDialServices::EmulatedDialServices(const QString& scenarioIni) {
    const IniText ini = parseIniText(scenarioIni);
    // Anything but the exact word missing, including an absent key, counts as present.
    parametersPresent_ = sectionValue(ini, QStringLiteral("parameters"), QStringLiteral("present")) != "missing";
    const QString value = sectionValue(ini, QStringLiteral("prohibit_ipsec"), {});
    bool isNumber = false;
    // For example "1" gives Number 1, "text" or "-1" gives OtherType, and an empty or absent value
    // leaves the kind Missing.
    const quint32 number = value.toUInt(&isNumber);
    if (isNumber)
        prohibitIpSec_ = {ProhibitIpSecValue::Kind::Number, number};
    else if (!value.isEmpty())
        prohibitIpSec_ = {ProhibitIpSecValue::Kind::OtherType, 0};

    processes_ = {
        {4, QStringLiteral("System"), {}},
        {612, QStringLiteral("svchost.exe"), QStringLiteral("C:\\Windows\\system32\\svchost.exe -k DcomLaunch")}};
    // The network services host is listed only when netsvc_host is absent or exactly yes; any
    // other value, e.g. no, leaves it out, and a later restart then finds nothing to end.
    if (sectionValue(ini, QStringLiteral("netsvc_host"), QStringLiteral("yes")) == QLatin1String("yes"))
        processes_.push_back(
            {1048, QStringLiteral("SvcHost.exe"), QStringLiteral("C:\\Windows\\System32\\svchost.exe -k netsvcs -p")});
}

L2tpReadiness EmulatedDialServices::l2tpReadiness() const {
    if (!parametersPresent_)
        return L2tpReadiness::Unsupported;
    if (prohibitIpSec_.kind == ProhibitIpSecValue::Kind::OtherType)
        return L2tpReadiness::Unreadable;
    // 1 is the only stored value that reads as Ready; Missing or any other number, e.g. 0, gives
    // NeedsRestart.
    if (prohibitIpSec_.kind == ProhibitIpSecValue::Kind::Number && prohibitIpSec_.number == 1)
        return L2tpReadiness::Ready;
    return L2tpReadiness::NeedsRestart;
}

void EmulatedDialServices::writeProhibitIpSec(bool createParameters) {
    // Without createParameters, missing parameters stay missing, so allowL2tpWithoutIpSec() alone
    // changes nothing there.
    if (!parametersPresent_ && !createParameters)
        return;
    parametersPresent_ = true;
    prohibitIpSec_ = {ProhibitIpSecValue::Kind::Number, 1};
}

QCoro::Task<> EmulatedDialServices::restartDialServices(Scheduler& scheduler) {
    // Taken before the first suspension; after each pause the coroutine checks it and stops if
    // this object was destroyed while it waited.
    const std::weak_ptr<bool> alive = alive_;
    writeProhibitIpSec(true);
    // Matched case-insensitively on the executable name and by the "-k netsvc" fragment of the
    // command line, so "SvcHost.exe ... -k netsvcs -p" is found.
    const auto serviceHost = std::find_if(processes_.begin(), processes_.end(), [](const Process& process) {
        return process.executableName.toLower() == QLatin1String("svchost.exe") &&
               process.commandLine.contains(QLatin1String("-k netsvc"));
    });
    if (serviceHost == processes_.end())
        co_return;

    terminated_.push_back(serviceHost->id);
    processes_.erase(serviceHost);
    // A second start catches a service that was still stopping at the first.
    for (const QString& name : dialServiceNames) {
        startedServices_.append(name);
        co_await scheduler.pause(1000);
        if (alive.expired())
            co_return;
        startedServices_.append(name);
    }
    co_await scheduler.pause(10000);
}

} // namespace qovane
