/*
 * Clipboard port implemented with the desktop application's clipboard through Qt.
 */
#pragma once

#include "core/ports/Clipboard.h"

namespace qovane {

class DesktopClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
};

} // namespace qovane
