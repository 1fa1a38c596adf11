/*
 * Reads and writes the service's block inside a pppd secrets file. scanMarkers pairs begin and end
 * marker lines, matched after trimming whitespace. mergeBlock uses the pairs to swap in a rendered
 * block while copying every other line unchanged. readBlock uses them to parse back, through
 * readEntry and its quoted-word and wildcard readers, each credential line renderBlock wrote.
 */
#include "server/PppSecretsText.h"

#include <QDateTime>

#include <optional>
#include <utility>

namespace qovane::service::ppp {
namespace {

const QByteArray issuedComment = QByteArrayLiteral("# issued ");

bool isBegin(const QByteArray& line) {
    return line.trimmed() == blockBegin;
}

bool isEnd(const QByteArray& line) {
    return line.trimmed() == blockEnd;
}

// The file's lines without their newlines; a final newline does not start another line.
QList<QByteArray> linesOf(const QByteArray& text) {
    if (text.isEmpty())
        return {};
    // Splitting text that ends in a newline yields an empty last entry; removing it keeps a file
    // of two terminated lines at two entries, not three.
    QList<QByteArray> lines = text.split('\n');
    if (text.endsWith('\n'))
        lines.removeLast();
    return lines;
}

// Where complete blocks sit (first and last line, both markers) and which marker lines have
// no partner. A begin marker pairs with the nearest end marker after it.
struct MarkerScan {
    QList<std::pair<qsizetype, qsizetype>> blocks;
    QList<qsizetype> strays;
};

MarkerScan scanMarkers(const QList<QByteArray>& lines) {
    MarkerScan scan;
    qsizetype open = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A second begin before any end turns the earlier one into a stray. For lines begin, x,
        // begin, end, index 0 is a stray and the block is (2, 3). An end with nothing open is a
        // stray too.
        if (isBegin(lines.at(i))) {
            if (open >= 0)
                scan.strays.append(open);
            open = i;
        } else if (isEnd(lines.at(i))) {
            if (open >= 0)
                scan.blocks.append({open, i});
            else
                scan.strays.append(i);
            open = -1;
        }
    }
    if (open >= 0)
        scan.strays.append(open);
    return scan;
}

QByteArray issuedTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
}

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// Reads one double-quoted word at `pos` as quotedWord writes it, leaving `pos` after it.
std::optional<QString> readQuotedWord(const QByteArray& line, qsizetype& pos) {
    if (pos >= line.size() || line.at(pos) != '"')
        return std::nullopt;
    QByteArray word;
    for (++pos; pos < line.size(); ++pos) {
        const char c = line.at(pos);
        if (c == '"') {
            ++pos;
            return QString::fromUtf8(word);
        }
        if (c != '\\') {
            word.append(c);
            continue;
        }
        // A backslash at the very end of the line, or a line that ends before the closing quote,
        // makes the word unreadable.
        if (++pos >= line.size())
            return std::nullopt;
        // Three octal digits form one byte: backslash 0 3 3 gives (0 << 6) | (3 << 3) | 3 = 27.
        // Any other escaped character is taken literally, so a backslash followed by a quote gives
        // a quote. The loop's own ++pos then steps past the last digit.
        if (pos + 2 < line.size() && isOctal(line.at(pos)) && isOctal(line.at(pos + 1)) && isOctal(line.at(pos + 2))) {
            word.append(char(((line.at(pos) - '0') << 6) | ((line.at(pos + 1) - '0') << 3) | (line.at(pos + 2) - '0')));
            pos += 2;
        } else {
            word.append(line.at(pos));
        }
    }
    return std::nullopt;
}

void skipSpaces(const QByteArray& line, qsizetype& pos) {
    while (pos < line.size() && (line.at(pos) == ' ' || line.at(pos) == '\t'))
        ++pos;
}

bool readWildcard(const QByteArray& line, qsizetype& pos) {
    skipSpaces(line, pos);
    if (pos >= line.size() || line.at(pos) != '*')
        return false;
    ++pos;
    skipSpaces(line, pos);
    return true;
}

std::optional<IssuedSecret> readEntry(const QByteArray& line) {
    qsizetype pos = 0;
    skipSpaces(line, pos);
    const std::optional<QString> name = readQuotedWord(line, pos);
    if (!name || !readWildcard(line, pos))
        return std::nullopt;
    const std::optional<QString> password = readQuotedWord(line, pos);
    // After the password the line must have the wildcard and then the issued comment right away;
    // any other line was not written by renderBlock and is skipped.
    if (!password || !readWildcard(line, pos) || line.mid(pos, issuedComment.size()) != issuedComment)
        return std::nullopt;
    const QDateTime issued =
        QDateTime::fromString(QString::fromLatin1(line.mid(pos + issuedComment.size()).trimmed()), Qt::ISODateWithMs);
    if (!issued.isValid())
        return std::nullopt;
    return IssuedSecret{*name, *password, issued.toMSecsSinceEpoch()};
}

} // namespace

QByteArray quotedWord(const QString& value) {
    QByteArray word("\"");
    for (const char c : value.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            word.append('\\').append(c);
        } else if (byte < 0x20 || byte == 0x7f) {
            word.append('\\');
            word.append(char('0' + (byte >> 6))).append(char('0' + ((byte >> 3) & 7))).append(char('0' + (byte & 7)));
        } else {
            word.append(c);
        }
    }
    return word.append('"');
}

bool canCarry(const IssuedSecret& secret) {
    return !secret.dialName.isEmpty() && !secret.dialName.contains(QChar(0)) && !secret.password.contains(QChar(0)) &&
           !secret.password.startsWith(QLatin1String("@/"));
}

QByteArray renderBlock(const QList<IssuedSecret>& secrets) {
    QByteArray block = QByteArray(blockBegin) + '\n';
    for (const IssuedSecret& secret : secrets) {
        // Credentials pppd would misread are left out of the file but stay in the caller's list.
        if (!canCarry(secret))
            continue;
        block += quotedWord(secret.dialName) + " * " + quotedWord(secret.password) + " * " + issuedComment +
                 issuedTime(secret.issuedAtMs) + '\n';
    }
    return block + blockEnd + '\n';
}

QByteArray mergeBlock(const QByteArray& fileText, const QByteArray& block) {
    const QList<QByteArray> lines = linesOf(fileText);
    const MarkerScan scan = scanMarkers(lines);
    const QByteArray blockText = block.endsWith('\n') ? block.chopped(1) : block;
    QList<QByteArray> merged;
    bool placed = false;
    bool lastIsBlock = false;
    qsizetype nextBlock = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Block ranges come in file order and do not overlap, so one cursor walks them alongside
        // i. After a block, i jumps to its end marker and the loop's ++i continues after it.
        if (nextBlock < scan.blocks.size() && i == scan.blocks.at(nextBlock).first) {
            // Only one block is kept, where the first one was.
            if (!placed)
                merged.append(blockText);
            // Only the first block, whose place the new block takes, sets lastIsBlock to true; a
            // later block's lines are dropped without changing it.
            lastIsBlock = !placed || lastIsBlock;
            placed = true;
            i = scan.blocks.at(nextBlock++).second;
            continue;
        }
        if (scan.strays.contains(i))
            continue;
        merged.append(lines.at(i));
        lastIsBlock = false;
    }
    // A file with no block, including an empty or missing one, gets the block appended at the end.
    if (!placed) {
        merged.append(blockText);
        lastIsBlock = true;
    }
    QByteArray text = merged.join('\n');
    // The operator's last line keeps its lack of a newline; the block always ends in one.
    if (lastIsBlock || fileText.endsWith('\n'))
        text += '\n';
    return text;
}

QList<IssuedSecret> readBlock(const QByteArray& fileText) {
    const QList<QByteArray> lines = linesOf(fileText);
    QList<IssuedSecret> secrets;
    for (const auto& [first, last] : scanMarkers(lines).blocks)
        for (qsizetype i = first + 1; i < last; ++i)
            if (const std::optional<IssuedSecret> secret = readEntry(lines.at(i)))
                secrets.append(*secret);
    return secrets;
}

} // namespace qovane::service::ppp
