// The resolver file and the DNS servers a user types. Servers that parse are written so the
// resolver reads exactly them back, in order, each one a server that parses alone; the file the
// client writes is marked as its own, keeps every other line of the original, and writing it
// over its own output changes nothing more.

#include "adapters/linux/ResolvConfText.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <QByteArrayList>

#include <cstddef>
#include <cstdint>

namespace {

using namespace qovane;

const QByteArray marker = "# Written by Qovane for its VPN session; the original file comes back when it ends.";

bool isNameServerLine(const QByteArray& line) {
    return line.startsWith("nameserver") && (line.size() == 10 || line.at(10) == ' ' || line.at(10) == '\t');
}

// The original's lines the client keeps, in order.
QByteArrayList keptLines(const QByteArray& content) {
    QByteArrayList kept;
    QByteArrayList lines = content.split('\n');
    if (lines.constLast().isEmpty())
        lines.removeLast();
    for (const QByteArray& line : lines)
        if (!isNameServerLine(line) && line != marker)
            kept.append(line);
    return kept;
}

void checkCompose(const QStringList& servers, const QByteArray& original) {
    const QByteArray composed = resolv_conf::compose(servers, original);
    FUZZ_CHECK(resolv_conf::isComposed(composed));
    FUZZ_CHECK(resolv_conf::serversIn(composed) == servers);
    FUZZ_CHECK(keptLines(composed) == keptLines(original));
    FUZZ_CHECK(resolv_conf::compose(servers, composed) == composed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const QString typed = input.text(120);
    const QByteArray original = input.bytes(255) + QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto servers = resolv_conf::parseServers(typed)) {
        FUZZ_CHECK(!servers->isEmpty());
        for (const QString& server : *servers)
            FUZZ_CHECK(resolv_conf::parseServers(server) == QStringList{server});
        checkCompose(*servers, original);
    }

    // What another program's file lists, read back from the client's file made of it.
    const QStringList listed = resolv_conf::serversIn(original);
    for (const QString& server : listed)
        FUZZ_CHECK(!server.isEmpty() && !server.contains(u' ') && !server.contains(u'\t'));
    checkCompose(listed, original);
    return 0;
}
