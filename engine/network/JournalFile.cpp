/*
 * Turns journal entries into text lines and back, and reads and writes the journal file. Writing
 * renders each entry with lineOf under a comment header and replaces the file through QSaveFile;
 * when no entry is left, it removes the file instead. Reading takes at most maxJournalBytes,
 * splits the text into lines, skips blank and comment lines, and keeps each line that parses while
 * silently dropping the rest. Parsing is strict: numbers must be plain decimal digits, addresses
 * four such octets, and encoded values only unreserved characters and complete escapes, so a
 * damaged line yields no entry rather than a wrong one.
 */
#include "engine/network/JournalFile.h"

#include "core/text/BoundedRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <array>
#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qovane {
namespace {

// One entry a line; "#" starts a comment line. Addresses are dotted, the rest decimal:
//   route-deleted DESTINATION MASK NEXT-HOP INTERFACE TYPE PROTOCOL POLICY AGE NEXT-HOP-AS METRIC1..METRIC5
//   route-added   (the same fields)
//   dns-changed adapter=ADAPTER previous=VALUE      (both percent-encoded UTF-8)
const QString routeDeletedWord = QStringLiteral("route-deleted");
const QString routeAddedWord = QStringLiteral("route-added");
const QString dnsChangedWord = QStringLiteral("dns-changed");
const QString ipv6BlockedWord = QStringLiteral("ipv6-blocked");
const QString adapterPrefix = QStringLiteral("adapter=");
const QString previousPrefix = QStringLiteral("previous=");
// The word, the three addresses and the eleven numbers of numericFields.
constexpr qsizetype routeFieldCount = 15;

// Dotted the way the rows hold them: the first octet is the lowest-order byte.
QString dotted(quint32 value) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value & 0xff)
        .arg((value >> 8) & 0xff)
        .arg((value >> 16) & 0xff)
        .arg(value >> 24);
}

bool allDigits(QStringView text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

std::optional<quint32> number(QStringView text) {
    bool ok = false;
    const quint32 value = text.toUInt(&ok);
    // allDigits refuses an empty field and anything but decimal digits, and ok refuses values too
    // large for quint32.
    if (!allDigits(text) || !ok)
        return std::nullopt;
    return value;
}

std::optional<quint32> address(QStringView text) {
    const QList<QStringView> octets = text.split(u'.');
    if (octets.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto octet = number(octets.at(i));
        // The length limit refuses padded octets such as 0001, which would still read as 1. An
        // octet over 255 would spill into the next byte.
        if (!octet || *octet > 255 || octets.at(i).size() > 3)
            return std::nullopt;
        value |= *octet << (8 * i);
    }
    return value;
}

// In the order they follow the three addresses on a line.
std::array<quint32*, 11> numericFields(ForwardRow& row) {
    // routeLine and parseRoute walk this same list, so the written order and the parsed order stay
    // the same.
    return {&row.interfaceIndex, &row.type,    &row.protocol, &row.policy,  &row.age,    &row.nextHopAs,
            &row.metric1,        &row.metric2, &row.metric3,  &row.metric4, &row.metric5};
}

// The row is taken by value because numericFields needs a non-const reference.
QString routeLine(const QString& word, ForwardRow row) {
    QStringList fields{word, dotted(row.destination), dotted(row.mask), dotted(row.nextHop)};
    for (const quint32* field : numericFields(row))
        fields.append(QString::number(*field));
    return fields.join(u' ');
}

std::optional<ForwardRow> parseRoute(const QList<QStringView>& fields) {
    if (fields.size() != routeFieldCount)
        return std::nullopt;
    ForwardRow row;
    const auto destination = address(fields.at(1));
    const auto mask = address(fields.at(2));
    const auto nextHop = address(fields.at(3));
    if (!destination || !mask || !nextHop)
        return std::nullopt;
    row.destination = *destination;
    row.mask = *mask;
    row.nextHop = *nextHop;
    // Fields 4 to 14 hold the numbers; the count check above keeps index in range.
    qsizetype index = 4;
    for (quint32* field : numericFields(row)) {
        const auto value = number(fields.at(index++));
        if (!value)
            return std::nullopt;
        *field = *value;
    }
    return row;
}

QString encoded(const QString& text) {
    // Every byte outside the unreserved set becomes %XX, spaces included, so a value never splits
    // its line into extra fields.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

bool unreserved(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' ||
           c == u'_' || c == u'~';
}

bool hexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Qt's own decoder lets broken escapes through; a damaged value must not be written back.
std::optional<QString> decoded(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            // A % needs two hex digits inside the text, so a trailing % or %4 is refused.
            if (i + 2 >= text.size() || !hexDigit(text[i + 1]) || !hexDigit(text[i + 2]))
                return std::nullopt;
            i += 2;
        } else if (!unreserved(text[i])) {
            return std::nullopt;
        }
    }
    // Every character has been checked to be ASCII, so toLatin1 loses nothing here.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

std::optional<JournalEntry> parseDns(const QList<QStringView>& fields) {
    if (fields.size() != 3 || !fields.at(1).startsWith(adapterPrefix) || !fields.at(2).startsWith(previousPrefix))
        return std::nullopt;
    const auto adapter = decoded(fields.at(1).sliced(adapterPrefix.size()));
    const auto previous = decoded(fields.at(2).sliced(previousPrefix.size()));
    // An empty adapter is refused, while an empty previous value is kept as a valid entry.
    if (!adapter || adapter->isEmpty() || !previous)
        return std::nullopt;
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::dnsChanged;
    entry.adapter = *adapter;
    entry.previousValue = *previous;
    return entry;
}

std::optional<JournalEntry> parseLine(QStringView line) {
    const QList<QStringView> fields = line.split(u' ');
    // split always yields at least one field, and parseJournal never passes an empty line.
    const QStringView word = fields.front();
    if (word == dnsChangedWord)
        return parseDns(fields);
    // The ipv6-blocked word must stand alone on its line.
    if (word == ipv6BlockedWord && fields.size() == 1)
        return JournalEntry{JournalEntry::Kind::ipv6Blocked, {}, {}, {}};
    if (word != routeDeletedWord && word != routeAddedWord)
        return std::nullopt;
    const auto row = parseRoute(fields);
    if (!row)
        return std::nullopt;
    JournalEntry entry;
    entry.kind = word == routeAddedWord ? JournalEntry::Kind::routeAdded : JournalEntry::Kind::routeDeleted;
    entry.row = *row;
    return entry;
}

QString lineOf(const JournalEntry& entry) {
    switch (entry.kind) {
    case JournalEntry::Kind::routeDeleted:
        return routeLine(routeDeletedWord, entry.row);
    case JournalEntry::Kind::routeAdded:
        return routeLine(routeAddedWord, entry.row);
    case JournalEntry::Kind::ipv6Blocked:
        return ipv6BlockedWord;
    case JournalEntry::Kind::dnsChanged:
        break;
    }
    return dnsChangedWord + u' ' + adapterPrefix + encoded(entry.adapter) + u' ' + previousPrefix +
           encoded(entry.previousValue);
}

// Makes a rename or removal in the folder itself survive a power loss.
void syncDirectory(const QString& directory) {
#ifdef Q_OS_UNIX
    // A folder that cannot be opened is left unsynced. The rename or removal has already happened
    // by then.
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(directory);
#endif
}

bool removeJournal(const QString& path) {
    // A journal that is already gone counts as removed.
    if (!QFileInfo::exists(path))
        return true;
    if (!QFile::remove(path))
        return false;
    syncDirectory(QFileInfo(path).absolutePath());
    return true;
}

} // namespace

std::vector<JournalEntry> parseJournal(const QByteArray& content) {
    std::vector<JournalEntry> entries;
    // Invalid UTF-8 becomes replacement characters, which no field parser accepts, so such a line
    // is dropped.
    const QString text = QString::fromUtf8(content);
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Lines ending in CRLF read the same as lines ending in LF.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (auto entry = parseLine(line))
            entries.push_back(*entry);
    }
    return entries;
}

QByteArray journalText(const std::vector<JournalEntry>& entries) {
    // The header starts with #, so parseJournal skips it when reading the file back.
    QString text = QStringLiteral("# Qovane network changes to undo if the program does not exit cleanly\n");
    for (const JournalEntry& entry : entries)
        text += lineOf(entry) + u'\n';
    return text.toUtf8();
}

std::vector<JournalEntry> readJournal(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const auto content = readAtMost(file, maxJournalBytes);
    return content ? parseJournal(*content) : std::vector<JournalEntry>{};
}

bool writeJournal(const QString& path, const std::vector<JournalEntry>& entries) {
    // With nothing left to undo, the file is removed rather than kept with only its header.
    if (entries.empty())
        return removeJournal(path);
    const QString directory = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(directory))
        return false;
    // QSaveFile writes a temporary file beside the target, flushes it to disk and renames it
    // over the target on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = journalText(entries);
    // Without a commit, QSaveFile discards its temporary file, so a failed write leaves the
    // earlier journal as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        return false;
    // Makes the rename itself survive a power loss, not only the file's content.
    syncDirectory(directory);
    return true;
}

} // namespace qovane
