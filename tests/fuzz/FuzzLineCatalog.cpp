// The line catalogue as the service sends it: whatever the text, every region's listed lines
// and their values stay parallel, and a lookup by name finds what the listing shows for it.

#include "engine/lines/LineCatalog.h"
#include "tests/fuzz/FuzzCheck.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto catalog = qovane::LineCatalog::parse(text);

    FUZZ_CHECK(catalog->regionCount() == catalog->regions().size());
    for (const QString& region : catalog->regions()) {
        const QStringList names = catalog->linesOf(region);
        const QStringList values = catalog->lineValuesOf(region);
        FUZZ_CHECK(names.size() == values.size());
        for (qsizetype i = 0; i < names.size(); ++i)
            FUZZ_CHECK(catalog->lineValue(region, names[i]) == values[i]);
    }
    return 0;
}
