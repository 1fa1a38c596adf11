// The emulation scenario a tester writes: whatever it holds, a host's value is the last one its
// own section sets, else the last one "[default]" sets; the emulated network it describes has
// its LAN routes, and a dial to any host it describes ends in a state the host's keys allow,
// in virtual time, with a client address when it connects.

#include "adapters/emulated/EmulatedDialer.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "adapters/emulated/ScenarioHosts.h"
#include "core/text/IniText.h"
#include "tests/doubles/VirtualScheduler.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QHostAddress>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace {

using namespace qovane;

const QString hostPrefix = QStringLiteral("host ");

// The plain reading of the file, one entry after the other.
std::optional<QString> expectedValue(const IniText& ini, const QString& address, const QString& key) {
    std::optional<QString> own;
    std::optional<QString> fallback;
    for (const IniEntry& entry : ini.entries) {
        if (entry.key != key)
            continue;
        if (entry.section == hostPrefix + address)
            own = entry.value;
        else if (entry.section == QLatin1String("default"))
            fallback = entry.value;
    }
    return own ? own : fallback;
}

void checkLan(const QString& text) {
    const EmulatedRouteTable table = EmulatedRouteTable::fromScenario(text);
    const auto rows = table.forwardTable();
    FUZZ_CHECK(rows && rows->size() == 2);
    FUZZ_CHECK(rows->front().destination == 0 && rows->front().mask == 0);
    FUZZ_CHECK(table.adapters().size() == 1);
}

// Dials the host with credentials of its own, as the program would for a line.
void checkDial(const QString& text, const ScenarioHosts& hosts, const QString& address) {
    VirtualScheduler scheduler;
    EmulatedDialer dialer(scheduler, text);
    DialEntry entry;
    entry.serverAddress = address;
    FUZZ_CHECK(dialer.writeEntry(QStringLiteral("line"), entry) == 0);
    const DialStart start = dialer.dial(QStringLiteral("line"), QStringLiteral("fuzz-user"), QStringLiteral("fuzz-pw"));
    FUZZ_CHECK(start.error == 0);
    scheduler.advance(std::numeric_limits<int>::max());
    scheduler.advance(std::numeric_limits<int>::max());

    const QString outcome =
        hosts.value(address, QStringLiteral("outcome")).value_or(QStringLiteral("connect")).toLower();
    const DialState state = dialer.dialState();
    if (outcome == QLatin1String("silent")) {
        FUZZ_CHECK(state.progress == DialProgress::Connecting);
    } else if (state.progress == DialProgress::Connected) {
        FUZZ_CHECK(outcome == QLatin1String("connect"));
        FUZZ_CHECK(QHostAddress(dialer.clientAddress(start.handle)).protocol() == QAbstractSocket::IPv4Protocol);
        FUZZ_CHECK(dialer.statistics(start.handle).has_value());
    } else {
        FUZZ_CHECK(state.progress == DialProgress::Disconnected);
        FUZZ_CHECK(!dialer.statistics(start.handle).has_value());
    }
    dialer.hangUp(start.handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const IniText ini = parseIniText(text);
    const ScenarioHosts hosts(text);

    QStringList addresses{QStringLiteral("192.0.2.77")};
    for (const QString& section : ini.sections)
        if (section.startsWith(hostPrefix) && addresses.size() < 4)
            addresses.append(section.mid(hostPrefix.size()));
    for (const QString& address : addresses) {
        for (const IniEntry& entry : ini.entries)
            FUZZ_CHECK(hosts.value(address, entry.key) == expectedValue(ini, address, entry.key));
        checkDial(text, hosts, address);
    }
    checkLan(text);
    return 0;
}
