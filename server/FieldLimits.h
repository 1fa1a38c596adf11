#pragma once

#include "protocol/WireText.h"

#include <QtGlobal>

namespace qovane::service {

// The longest name or value a request field may have. Far beyond anything a person types or
// the client sends (names, passwords, addresses, machine details, counters), yet small enough
// that one request can make the database keep a few kilobytes at most, not the whole body.
inline constexpr qsizetype maximumFieldLength = 1024;

// A request with such a field comes from no client of ours; every answer refuses it.
inline bool hasOversizedField(const FormFields& fields) {
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key().size() > maximumFieldLength || it.value().size() > maximumFieldLength)
            return true;
    return false;
}

} // namespace qovane::service
