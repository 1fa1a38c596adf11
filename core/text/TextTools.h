#pragma once

#include <QString>
#include <QStringList>

namespace qovane {

// Cuts the text at every occurrence of the delimiter (exact, case-sensitive) and answers
// exactly partCount texts. Empty pieces before a delimiter are dropped, so adjacent delimiters
// give nothing between them and a leading delimiter gives no empty first piece; the text after
// the last delimiter is always kept, even when empty. Missing parts are empty texts, surplus
// pieces are dropped. Service answers are read this way, so an empty field shifts the
// following ones to the left - callers rely on that.
QStringList splitText(const QString& text, const QString& delimiter, int partCount);

// Removes leading and trailing blanks and control characters (everything up to U+0020), as
// fields typed by the user are read.
QString trimBlanks(const QString& text);

// Removes every space, turning the padded addresses of the route and adapter listings into
// plain dotted addresses.
QString stripSpaces(const QString& text);

} // namespace qovane
