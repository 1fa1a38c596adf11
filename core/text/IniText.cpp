/*
 * Splits the text at line feeds, strips comments and surrounding white space, and sorts each
 * remaining line into a section header, an entry under the current section with its 1-based line
 * number, or an error.
 */
#include "core/text/IniText.h"

#include <QStringList>

namespace qovane {
namespace {

QString withoutComment(const QString& line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // In "a = b ;c" the comment starts at ";", while "a=x;y" keeps "x;y".
        if ((c == QLatin1Char(';') || c == QLatin1Char('#')) && (i == 0 || line.at(i - 1).isSpace()))
            return line.left(i);
    }
    return line;
}

} // namespace

IniText parseIniText(const QString& text) {
    IniText result;
    QString section;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = withoutComment(lines.at(index)).trimmed();
        const int lineNumber = int(index + 1);
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (!result.sections.contains(section))
                result.sections.append(section);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // equals is 0 for an empty key ("=v") and -1 when there is no "="; both count as errors,
        // and only the first is kept.
        if (equals <= 0) {
            if (result.errorLine == 0) {
                result.errorLine = lineNumber;
                result.errorText = lines.at(index).trimmed();
            }
            continue;
        }
        result.entries.append({section, line.left(equals).trimmed(), line.mid(equals + 1).trimmed(), lineNumber});
    }
    return result;
}

} // namespace qovane
