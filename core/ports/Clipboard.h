#pragma once

#include <QString>

namespace qovane {

// The desktop clipboard; only plain text is ever put there.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

} // namespace qovane
