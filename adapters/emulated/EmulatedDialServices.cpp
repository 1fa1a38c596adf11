#include "adapters/emulated/EmulatedDialServices.h"

#include "core/text/IniText.h"

#include <algorithm>

namespace qovane {
namespace {

QString sectionValue(const IniText& ini, const QString& key, const QString& fallback) {
    for (const IniEntry& entry : ini.entries)
        if (entry.section.trimmed() == QLatin1String("dial_services") && entry.key.trimmed() == key)
            return entry.value.trimmed();
    return fallback;
}

} // namespace

EmulatedDialServices::EmulatedDialServices(const QString& scenarioIni) {
    const IniText ini = parseIniText(scenarioIni);
    parametersPresent_ = sectionValue(ini, QStringLiteral("parameters"), QStringLiteral("present")) != "missing";
    const QString value = sectionValue(ini, QStringLiteral("prohibit_ipsec"), {});
    bool isNumber = false;
    const quint32 number = value.toUInt(&isNumber);
    if (isNumber)
        prohibitIpSec_ = {ProhibitIpSecValue::Kind::Number, number};
    else if (!value.isEmpty())
        prohibitIpSec_ = {ProhibitIpSecValue::Kind::OtherType, 0};

    processes_ = {
        {{4, QStringLiteral("System")}, {}},
        {{612, QStringLiteral("svchost.exe")}, QStringLiteral("C:\\Windows\\system32\\svchost.exe -k DcomLaunch")}};
    if (sectionValue(ini, QStringLiteral("netsvc_host"), QStringLiteral("yes")) == QLatin1String("yes"))
        processes_.push_back({{1048, QStringLiteral("SvcHost.exe")},
                              QStringLiteral("C:\\Windows\\System32\\svchost.exe -k netsvcs -p")});
}

std::optional<ProhibitIpSecValue> EmulatedDialServices::readProhibitIpSec() const {
    if (!parametersPresent_)
        return std::nullopt;
    return prohibitIpSec_;
}

bool EmulatedDialServices::writeProhibitIpSec(bool createParameters) {
    if (!parametersPresent_ && !createParameters)
        return false;
    parametersPresent_ = true;
    prohibitIpSec_ = {ProhibitIpSecValue::Kind::Number, 1};
    return true;
}

std::vector<ProcessEntry> EmulatedDialServices::processes() const {
    std::vector<ProcessEntry> entries;
    for (const Process& process : processes_)
        entries.push_back(process.entry);
    return entries;
}

QString EmulatedDialServices::readProcessCommandLine(quint32 processId) const {
    const auto found = std::find_if(processes_.begin(), processes_.end(),
                                    [processId](const Process& process) { return process.entry.id == processId; });
    return found == processes_.end() ? QString() : found->commandLine;
}

bool EmulatedDialServices::terminateProcess(quint32 processId) {
    const auto found = std::find_if(processes_.begin(), processes_.end(),
                                    [processId](const Process& process) { return process.entry.id == processId; });
    if (found == processes_.end())
        return false;
    terminated_.push_back(processId);
    processes_.erase(found);
    return true;
}

bool EmulatedDialServices::startService(const QString& name) {
    startedServices_.append(name);
    return true;
}

} // namespace qovane
