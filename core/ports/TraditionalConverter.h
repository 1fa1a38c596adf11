#pragma once

#include <QString>

namespace qovane {

// Maps Simplified Chinese characters to their Traditional forms, one character for one:
// the result has as many characters as the input, and characters without a Traditional form
// (Latin letters, digits, punctuation, characters that are already Traditional) stay as they are.
class TraditionalConverter {
public:
    virtual ~TraditionalConverter() = default;
    virtual QString toTraditional(const QString& text) const = 0;
};

} // namespace qovane
