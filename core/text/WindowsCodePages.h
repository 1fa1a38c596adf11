#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace qovane {

// The Windows code page that carries a character set named the way the service and the
// configuration name them ("GBK", "gb2312", "Big5", "windows-1252"...); nothing for other names.
std::optional<unsigned> windowsCodePageOf(const QByteArray& charset);

struct CodePageText {
    QString text;
    bool broken = false; // some bytes were not valid in the code page
};

CodePageText decodeWithCodePage(const QByteArray& bytes, unsigned codePage);

} // namespace qovane
