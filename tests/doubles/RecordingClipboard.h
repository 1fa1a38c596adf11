#pragma once

#include "core/ports/Clipboard.h"

namespace qovane {

// A clipboard of its own, for runs without a desktop and for tests.
class RecordingClipboard : public Clipboard {
public:
    void setText(const QString& value) override { text = value; }
    QString text;
};

} // namespace qovane
