#pragma once

#include "core/ports/UrlOpener.h"

namespace qovane {

// The desktop's default browser, through Qt's desktop services.
class DesktopUrlOpener : public UrlOpener {
public:
    void open(const QString& url) override;
};

} // namespace qovane
