#pragma once

#include <QString>

namespace qovane {

// Hands an address to the desktop's default browser. Callers pass only http and https
// addresses (see openWebAddress); the adapter does not check the result of the hand-off.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QString& url) = 0;
};

} // namespace qovane
