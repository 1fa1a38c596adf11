#pragma once

#include "core/ports/Dialer.h"

#include <QString>

#include <windows.h>

#include <ras.h>

#include <cstddef>
#include <optional>

namespace qovane {

// The error RasSetEntryPropertiesW itself gives for an entry it cannot take; used when a text of
// the entry does not fit its field, so the caller sees the same code either way.
inline constexpr quint32 entryFieldsInvalid = ERROR_INVALID_PARAMETER;

// Copies text into a fixed field of a RAS structure with its terminating NUL. False, and the
// field left empty, when the text does not fit: a cut server name or user name would dial
// somebody else.
bool copyToField(const QString& text, wchar_t* field, std::size_t capacity);

template <std::size_t N> bool copyToField(const QString& text, wchar_t (&field)[N]) {
    return copyToField(text, field, N);
}

// The phonebook entry RasSetEntryPropertiesW receives for a dial entry: what the entry carries
// plus what every entry shares (IP only, PPP framing, dial all links, no fixed addresses and
// name servers, the given country code). Nothing when a text does not fit its field.
std::optional<RASENTRYW> rasEntryFields(const DialEntry& entry, quint32 countryCode);

} // namespace qovane
