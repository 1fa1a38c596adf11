#pragma once

#include "server/ServiceOptions.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>

namespace qovane::service {

// Checks of admin command arguments; each throws UsageError naming what is wrong.

// The command takes no options beyond these.
void requireOnlyOptions(const ServiceOptions& options, const QStringList& allowed, const QString& command);

// Exactly `count` words after the command's own words (or between the two bounds).
void requireWordCount(const ServiceOptions& options, qsizetype lowest, qsizetype highest, const QString& usage);

QDate parseDate(const QString& option, const QString& value);
int parseCount(const QString& option, const QString& value, int lowest);

// The value of the option parsed as a date, or nothing when it is absent.
std::optional<QDate> dateOption(const ServiceOptions& options, const char* option);
std::optional<int> countOption(const ServiceOptions& options, const char* option, int lowest);

// A password argument; "-" reads the first line of `in` so it need not appear on a command
// line (and so in the process list).
QString passwordArgument(const QString& word, std::istream& in);

// The text, refused when empty or holding any character in `forbidden` or a line break.
QString plainText(const QString& what, const QString& value, const QString& forbidden, bool mayBeEmpty = false);

// A text of the line list: as plainText, and also refused when it begins or ends with a blank
// or control character, which the client trims off every name and value it reads.
QString lineListText(const QString& what, const QString& value, const QString& forbidden, bool mayBeEmpty = false);

// A line's host: visible ASCII characters other than ",". The line list scrambles it through
// Base64 of its Latin-1 bytes, which other characters would not survive, and a host name is
// ASCII anyway (an international one in its "xn--" form).
QString lineHostText(const QString& value);

} // namespace qovane::service
