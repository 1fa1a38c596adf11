#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <string>
#include <string_view>

namespace qovane::service {

// Named values of a form body or a query string.
using FormFields = QHash<QString, QString>;

// Reads "name=value" pairs separated by "&". Empty pairs (as in the client's "a=1&&b=2") are
// skipped, "+" means a space and percent escapes are UTF-8 bytes. A name given twice keeps
// its last value. Anything malformed decodes to something harmless rather than failing.
FormFields parseFormText(std::string_view text);

// The query fields of a request target ("/path?query"); none when there is no "?".
FormFields queryFieldsOf(std::string_view target);

// The answer text in the configured character set; an unknown set falls back to UTF-8.
std::string encodeAnswer(const QString& text, const QByteArray& charset);

} // namespace qovane::service
