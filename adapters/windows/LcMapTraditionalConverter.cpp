#include "adapters/windows/LcMapTraditionalConverter.h"

#include <windows.h>

#include <limits>

namespace qovane {
namespace {

// Asked of the Traditional Chinese locale rather than the user's own, so that the mapping does
// not hang on the language the machine is set to; every Windows since Vista has this locale.
const LCID kTraditionalChinese = MAKELCID(MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), SORT_DEFAULT);

} // namespace

QString LcMapTraditionalConverter::toTraditional(const QString& text) const {
    // Also spares the call for the empty text, which LCMapStringW refuses.
    if (text.isEmpty() || text.size() > std::numeric_limits<int>::max())
        return text;
    const auto* source = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    QString mapped(text.size(), Qt::Uninitialized);
    const int written = LCMapStringW(kTraditionalChinese, LCMAP_TRADITIONAL_CHINESE, source, length,
                                     reinterpret_cast<wchar_t*>(mapped.data()), length);
    if (written != length)
        return text;
    return mapped;
}

} // namespace qovane
