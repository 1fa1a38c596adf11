// The configuration file: whatever it holds, loading either gives a configuration whose
// endpoints can be addressed and written back, or a ConfigError of one line; nothing else
// leaves the loader.

#include "core/config/ConfigLoader.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QDir>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

using qovane::Endpoint;

// What an error line may hold: a message printed on a terminal must not move the cursor,
// clear the screen or start a second line.
bool printableLine(const char* message) {
    for (const char* c = message; *c != '\0'; ++c)
        if ((static_cast<unsigned char>(*c) < 0x20 && *c != '\t') || *c == 0x7f)
            return false;
    return true;
}

// An endpoint's address, read back as the configuration would read it, names the same place.
void checkEndpoint(const Endpoint& endpoint) {
    FUZZ_CHECK(endpoint.scheme == QLatin1String("http") || endpoint.scheme == QLatin1String("https"));
    FUZZ_CHECK(!endpoint.host.isEmpty());
    // Port 0 is the service's "any free port"; the client simply finds nothing there.
    FUZZ_CHECK(endpoint.port >= 0 && endpoint.port <= 65535);
    const QString text = QStringLiteral("[endpoints]\ncheck = ") + endpoint.baseUrl() + u'\n';
    const Endpoint again = qovane::parseConfigText(text, QStringLiteral("/fuzz/again.conf")).check;
    FUZZ_CHECK(again.scheme == endpoint.scheme && again.host == endpoint.host && again.port == endpoint.port);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    qovane::AppConfig config;
    try {
        config = qovane::parseConfigText(text, QStringLiteral("/fuzz/qovane.conf"));
    } catch (const qovane::ConfigError& error) {
        FUZZ_CHECK(printableLine(error.what()));
        return 0;
    }
    for (const Endpoint* endpoint : {&config.check, &config.system, &config.account, &config.page})
        checkEndpoint(*endpoint);
    FUZZ_CHECK(config.platform.dial == qovane::PlatformKind::Emulated ||
               config.platform.network == qovane::PlatformKind::Native);
    for (const QString* path : {&config.platform.emulationFile, &config.platform.settingsDir})
        FUZZ_CHECK(path->isEmpty() || QDir::isAbsolutePath(*path));
    FUZZ_CHECK(config.sourceFile == QLatin1String("/fuzz/qovane.conf"));
    return 0;
}
