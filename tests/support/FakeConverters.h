#pragma once

#include "core/ports/TraditionalConverter.h"

namespace qovane::testing {

// Marks converted text, so a test sees which source was converted and when.
class MarkingConverter : public TraditionalConverter {
public:
    QString toTraditional(const QString& text) const override { return QLatin1String("T:") + text; }
};

// Converts nothing, for tests that do not look at Traditional texts.
class PlainConverter : public TraditionalConverter {
public:
    QString toTraditional(const QString& text) const override { return text; }
};

} // namespace qovane::testing
