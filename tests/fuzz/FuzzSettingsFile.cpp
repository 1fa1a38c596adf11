// The settings file: what is read from any content is written out so that reading it again
// gives the same keys, spellings and values, and writing that again gives the same file. Every
// key read is found again under the path it is spelt with.

#include "adapters/linux/SettingsFileFormat.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

using namespace qovane::settings_file;

bool sameValues(const StoredKey& a, const StoredKey& b) {
    if (a.path != b.path || a.values.size() != b.values.size())
        return false;
    for (const auto& [folded, stored] : a.values) {
        const auto other = b.values.find(folded);
        if (other == b.values.end() || other->second.name != stored.name || !(other->second.value == stored.value))
            return false;
    }
    return true;
}

bool sameKeys(const StoredKeys& a, const StoredKeys& b) {
    if (a.size() != b.size())
        return false;
    for (const auto& [folded, key] : a) {
        const auto other = b.find(folded);
        if (other == b.end() || !sameValues(key, other->second))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StoredKeys keys = parseSettings(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QByteArray written = serialize(keys);
    const StoredKeys again = parseSettings(written);
    FUZZ_CHECK(sameKeys(keys, again));
    FUZZ_CHECK(serialize(again) == written);
    for (const auto& [folded, key] : keys) {
        FUZZ_CHECK(folded == key.path.toCaseFolded());
        FUZZ_CHECK(findKey(keys, key.path) == &keys.at(folded));
    }
    return 0;
}
