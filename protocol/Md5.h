#pragma once

#include <QString>

namespace qovane {

// MD5 of the text's UTF-8 bytes as 32 lowercase hexadecimal digits. UTF-8 and not a local code
// page, so a Chinese account name gives the same digest on every machine.
QString md5Hex(const QString& text);

} // namespace qovane
