#pragma once

#include "core/ports/TraditionalConverter.h"

namespace qovane {

// Simplified to Traditional with the system's own character mapping (LCMapStringW with
// LCMAP_TRADITIONAL_CHINESE), the same table whatever language the machine is set to.
// The mapping is one character for one; should the system ever answer with another length,
// or fail, the text is shown as it was rather than cut or padded.
class LcMapTraditionalConverter : public TraditionalConverter {
public:
    QString toTraditional(const QString& text) const override;
};

} // namespace qovane
