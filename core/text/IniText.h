#pragma once

#include <QList>
#include <QString>

namespace qovane {

// The INI files that operators and testers write by hand (configuration, emulation scenario):
// "[section]" headers, "key = value" lines, blank lines and comments. A comment starts with
// ";" or "#" at the beginning of a line, or after white space inside a line, so addresses
// such as "http://host/#x" or "a;b" keep their text.
struct IniEntry {
    QString section;
    QString key;
    QString value;
    int line = 0;
};

struct IniText {
    QList<IniEntry> entries;
    QList<QString> sections; // in order of first appearance
    int errorLine = 0;       // first line that is neither header, entry, comment nor blank; 0 if none
    QString errorText;
};

IniText parseIniText(const QString& text);

} // namespace qovane
