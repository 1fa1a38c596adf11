/*
 * Validates the words and options of an admin command line, and turns each bad value into a
 * UsageError whose message names the argument at fault. The require checks test the command's
 * shape first. The parse and text checks then convert single values. The option helpers answer
 * nothing for an absent option, so each caller picks its own default. plainText is the base check
 * that the password, line-list and other text checks build on.
 */
#include "server/AdminArguments.h"

#include <istream>
#include <string>

namespace qovane::service {

void requireOnlyOptions(const ServiceOptions& options, const QStringList& allowed, const QString& command) {
    // Every option given is checked, so one unexpected option fails the whole command; allowed
    // options that were not given do not matter.
    for (auto it = options.commandOptions.cbegin(); it != options.commandOptions.cend(); ++it)
        if (!allowed.contains(it.key()))
            throw UsageError(QStringLiteral("%1 does not apply to %2").arg(it.key(), command));
}

void requireWordCount(const ServiceOptions& options, qsizetype lowest, qsizetype highest, const QString& usage) {
    // The count includes the command's own words: "user add NAME PASSWORD" is four words, so
    // addUser asks for exactly 4.
    const qsizetype count = options.commandWords.size();
    if (count < lowest || count > highest)
        throw UsageError(QStringLiteral("usage: qovane-service ") + usage);
}

QDate parseDate(const QString& option, const QString& value) {
    // The format is strict: a one-digit month, or a day past the end of its month, gives an
    // invalid date and is refused.
    const QDate date = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        throw UsageError(QStringLiteral("%1 needs a date YYYY-MM-DD, not \"%2\"").arg(option, value));
    return date;
}

int parseCount(const QString& option, const QString& value, int lowest) {
    bool ok = false;
    // toInt fails on blanks, fractions and values outside int, so these are refused along with
    // numbers below lowest; with lowest 1, "0" is refused.
    const int number = value.toInt(&ok);
    if (!ok || number < lowest)
        throw UsageError(
            QStringLiteral("%1 needs a whole number of at least %2, not \"%3\"").arg(option).arg(lowest).arg(value));
    return number;
}

std::optional<QDate> dateOption(const ServiceOptions& options, const char* option) {
    const QString name = QLatin1String(option);
    if (!options.commandOptions.contains(name))
        return std::nullopt;
    return parseDate(name, options.commandOptions.value(name));
}

std::optional<int> countOption(const ServiceOptions& options, const char* option, int lowest) {
    const QString name = QLatin1String(option);
    if (!options.commandOptions.contains(name))
        return std::nullopt;
    return parseCount(name, options.commandOptions.value(name), lowest);
}

QString passwordArgument(const QString& word, std::istream& in) {
    if (word != QLatin1String("-"))
        return plainText(QStringLiteral("PASSWORD"), word, {});
    std::string line;
    if (!std::getline(in, line))
        throw UsageError(QStringLiteral("PASSWORD \"-\" but nothing on standard input"));
    // A line ended Windows-style leaves a trailing carriage return, which plainText would refuse
    // as a line break, so it is dropped first.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return plainText(QStringLiteral("PASSWORD"), QString::fromStdString(line), {});
}

QString plainText(const QString& what, const QString& value, const QString& forbidden, bool mayBeEmpty) {
    if (value.isEmpty() && !mayBeEmpty)
        throw UsageError(QStringLiteral("%1 must not be empty").arg(what));
    for (QChar c : value)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || forbidden.contains(c))
            throw UsageError(QStringLiteral("%1 must not contain line breaks or any of \"%2\"").arg(what, forbidden));
    return value;
}

QString lineListText(const QString& what, const QString& value, const QString& forbidden, bool mayBeEmpty) {
    const QString text = plainText(what, value, forbidden, mayBeEmpty);
    // Only the first and last characters are tested, so inner blanks pass; 0x20 and below covers
    // the space and every ASCII control character.
    if (!text.isEmpty() && (text.front().unicode() <= 0x20 || text.back().unicode() <= 0x20))
        throw UsageError(QStringLiteral("%1 must not begin or end with a blank or control character").arg(what));
    return text;
}

QString lineHostText(const QString& value) {
    if (value.isEmpty())
        throw UsageError(QStringLiteral("HOST must not be empty"));
    for (QChar c : value)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F || c == QLatin1Char(','))
            throw UsageError(QStringLiteral("HOST must be visible ASCII characters other than \",\""));
    return value;
}

} // namespace qovane::service
