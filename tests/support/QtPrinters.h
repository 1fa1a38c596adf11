#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <ostream>

// Lets GoogleTest show Qt texts as readable text in failure messages. Qt's types live in the
// global namespace, so these must too for GoogleTest to find them.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(QLatin1String text, std::ostream* out) {
    *out << '"' << std::string(text.data(), std::size_t(text.size())) << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < texts.size(); ++i)
        *out << (i ? ", " : "") << '"' << texts.at(i).toStdString() << '"';
    *out << '}';
}
