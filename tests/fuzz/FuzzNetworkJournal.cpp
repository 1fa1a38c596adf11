// The network journal read after a crash. Entries built from the input are written and read
// back equal. Whatever the file holds, each entry comes from one line on its own, of the kind
// that line's first word names, and writing it out and reading it again gives it unchanged, so
// recovery never undoes a change no line names.

#include "engine/network/JournalFile.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzInput.h"

#include <QByteArrayList>

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace {

using qovane::JournalEntry;
using Kind = JournalEntry::Kind;

std::vector<JournalEntry> entriesFrom(FuzzInput& input) {
    std::vector<JournalEntry> entries;
    while (!input.empty() && entries.size() < 8) {
        JournalEntry entry;
        entry.kind = Kind(input.byte() % 4);
        if (entry.kind == Kind::dnsChanged) {
            // An adapter always has a name; the value before the change may be empty.
            entry.adapter = QLatin1Char('a') + input.text(40);
            entry.previousValue = input.text(80);
        } else if (entry.kind != Kind::ipv6Blocked) {
            for (quint32* field :
                 {&entry.row.destination, &entry.row.mask, &entry.row.nextHop, &entry.row.interfaceIndex,
                  &entry.row.type, &entry.row.protocol, &entry.row.policy, &entry.row.age, &entry.row.nextHopAs,
                  &entry.row.metric1, &entry.row.metric2, &entry.row.metric3, &entry.row.metric4, &entry.row.metric5})
                *field = input.u32();
        }
        entries.push_back(entry);
    }
    return entries;
}

void checkLines(const QByteArray& content) {
    static const std::map<QByteArray, Kind> kindOfWord = {{"route-deleted", Kind::routeDeleted},
                                                          {"route-added", Kind::routeAdded},
                                                          {"dns-changed", Kind::dnsChanged},
                                                          {"ipv6-blocked", Kind::ipv6Blocked}};
    std::vector<JournalEntry> lineByLine;
    for (QByteArray line : content.split('\n')) {
        const std::vector<JournalEntry> own = qovane::parseJournal(line);
        FUZZ_CHECK(own.size() <= 1);
        if (own.empty())
            continue;
        if (line.endsWith('\r'))
            line.chop(1);
        const auto word = kindOfWord.find(line.split(' ').constFirst());
        FUZZ_CHECK(word != kindOfWord.end() && word->second == own.front().kind);
        FUZZ_CHECK(qovane::parseJournal(qovane::journalText(own)) == own);
        lineByLine.push_back(own.front());
    }
    FUZZ_CHECK(qovane::parseJournal(content) == lineByLine);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    checkLines(content);

    FuzzInput input(data, size);
    const std::vector<JournalEntry> written = entriesFrom(input);
    FUZZ_CHECK(qovane::parseJournal(qovane::journalText(written)) == written);
    return 0;
}
