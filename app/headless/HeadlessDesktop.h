#pragma once

#include "core/ports/Clipboard.h"
#include "core/ports/UrlOpener.h"

namespace qovane {

// Without a desktop, copied text stays inside the process and addresses are not opened.
class HeadlessClipboard : public Clipboard {
public:
    void setText(const QString& value) override { text_ = value; }

private:
    QString text_;
};

class HeadlessUrlOpener : public UrlOpener {
public:
    void open(const QString&) override {}
};

} // namespace qovane
