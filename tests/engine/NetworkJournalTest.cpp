/*
 * Checks the network journal, which writes route deletions, route additions and DNS changes to a
 * file so that recoverNetwork can later undo them against an emulated route table and DNS
 * configuration. Each test gets a fresh temporary directory, a journal whose path lies in a
 * "state" subdirectory that does not exist yet, and a route table and DNS configuration built from
 * the default scenario. Tests either record changes and read the file back with readJournal, or
 * run recoverNetwork and check its report, the resulting table and DNS writes, and that the file
 * is gone afterwards. Parameterized suites cover which rows count as one route and which damaged
 * lines recovery skips.
 */
#include "tests/support/QtPrinters.h"

#include "tests/engine/RouteTableUnderTest.h"

#include "adapters/emulated/EmulatedDnsConfig.h"
#include "adapters/emulated/EmulatedRouteTable.h"
#include "core/ports/RouteAddress.h"
#include "engine/network/JournalFile.h"
#include "engine/network/NetworkJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <functional>
#include <ostream>

namespace qovane {

// Lets gtest print entries in failed expectations: a DNS entry shows its adapter and the value it
// had before, and a route entry shows whether it was added or deleted, followed by the row through
// its own PrintTo overload.
inline void PrintTo(const JournalEntry& entry, std::ostream* out) {
    if (entry.kind == JournalEntry::Kind::dnsChanged) {
        *out << "dns " << entry.adapter.toStdString() << " was \"" << entry.previousValue.toStdString() << '"';
        return;
    }
    *out << (entry.kind == JournalEntry::Kind::routeAdded ? "added " : "deleted ");
    PrintTo(entry.row, out);
}

namespace {

// A second name for the journal's file: whatever the journal does to its own name, the file as
// it was stays readable under this one unless it was written over in place.
bool hardLink(const QString& existing, const QString& link) {
#ifdef Q_OS_WIN
    // CreateHardLinkW takes the new name first and the existing file second, the reverse of POSIX
    // link; QString's UTF-16 buffer can be reinterpreted as wchar_t because wchar_t is 16 bits on
    // Windows, and a nonzero result means success.
    return CreateHardLinkW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(link).utf16()),
                           reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(existing).utf16()), nullptr);
#else
    // POSIX link takes the existing name first and returns 0 on success; QFile::encodeName
    // converts the names to the local 8-bit file-name encoding.
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
#endif
}

using Change = NetworkJournal::RouteChange;

// localServers is the value a DNS entry records as the one to restore, and sessionServers is what
// the adapter holds while a session runs, so a restore shows up as a write of localServers.
const QString lan = QStringLiteral("eth0");
const QString localServers = QStringLiteral("192.0.2.53,192.0.2.54");
const QString sessionServers = QStringLiteral("9.9.9.9");

// Only the three addresses, the interface, type and protocol are set; every other field keeps
// ForwardRow's default, so two rows built from the same text compare equal.
ForwardRow route(const char* destination, const char* mask, const char* nextHop, quint32 interfaceIndex) {
    ForwardRow row;
    row.destination = routeValueFromText(QLatin1String(destination));
    row.mask = routeValueFromText(QLatin1String(mask));
    row.nextHop = routeValueFromText(QLatin1String(nextHop));
    row.interfaceIndex = interfaceIndex;
    row.type = 4;
    row.protocol = 2;
    return row;
}

// Every field different, so that a field lost or swapped on the way through the file shows.
ForwardRow distinctRow() {
    ForwardRow row = route("0.0.0.0", "0.0.0.0", "192.0.2.1", 2);
    row.policy = 11;
    row.type = 4;
    row.protocol = 2;
    // The value is above the signed 32-bit maximum, so the file format must carry the field as
    // unsigned to read it back unchanged.
    row.age = 4000000000u;
    row.nextHopAs = 13;
    row.metric1 = 100;
    row.metric2 = 15;
    row.metric3 = 16;
    row.metric4 = 17;
    // The quint32 maximum, which checks the top of the range a numeric field can take.
    row.metric5 = 4294967295u;
    return row;
}

// UndoesOnlyWhatIsStillInPlace expects this row at the front of the default scenario's table, and
// recovery must bring it back there after it has been removed.
const ForwardRow lanDefault = route("0.0.0.0", "0.0.0.0", "192.0.2.1", EmulatedRouteTable::lanIndex);
const ForwardRow lineRoute = route("198.51.100.7", "255.255.255.255", "192.0.2.1", EmulatedRouteTable::lanIndex);

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncate replaces whatever the file held before; on failure the ASSERTs end only this helper,
// and the calling test goes on.
void writeText(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
}

// Members are built in declaration order: dir must exist before path is derived from it, and path
// before the journal that uses it.
class NetworkJournalTest : public testing::Test {
protected:
    QTemporaryDir dir;
    // The "state" subdirectory is not created here;
    // AMissingFileHoldsNothingAndRecoveryTouchesNothing checks that neither the journal nor
    // recovery creates it while there is nothing to write.
    const QString path = dir.filePath(QStringLiteral("state/network.journal"));
    NetworkJournal journal{path};
    // An empty scenario gives the default table and DNS configuration that several tests compare
    // against.
    EmulatedRouteTable routes = EmulatedRouteTable::fromScenario(QString());
    EmulatedDnsConfig dns = EmulatedDnsConfig::fromScenario(QString());
};

TEST_F(NetworkJournalTest, AMissingFileHoldsNothingAndRecoveryTouchesNothing) {
    const auto before = routes.rows();

    const RecoveryReport report = recoverNetwork(path, routes, dns);

    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(report.entriesFound, 0);
    EXPECT_FALSE(report.restoredAnything());
    EXPECT_EQ(routes.rows(), before);
    EXPECT_TRUE(dns.writes().isEmpty());
    // Recovering from a missing file must not create the journal's directory.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("state"))));
}

TEST_F(NetworkJournalTest, EveryFieldOfARowSurvivesTheFile) {
    const ForwardRow row = distinctRow();
    ASSERT_TRUE(journal.recordRouteDeleted(row));
    // The adapter and value contain a non-ASCII letter, spaces, '=', '%' and a newline, characters
    // that would clash with the line format used in the damaged-line cases unless the file escapes
    // them.
    ASSERT_TRUE(journal.recordDnsChanged(QStringLiteral("{4D36E972} ü adapter=x"), QStringLiteral(" a%b =c\n")));

    EXPECT_EQ(readJournal(path), (std::vector<JournalEntry>{{JournalEntry::Kind::routeDeleted, row, {}, {}},
                                                            {JournalEntry::Kind::dnsChanged,
                                                             {},
                                                             QStringLiteral("{4D36E972} ü adapter=x"),
                                                             QStringLiteral(" a%b =c\n")}}));
}

// A second recording of the same route or adapter returns false and leaves the first one stored,
// so recovery restores the oldest state rather than an intermediate one.
TEST_F(NetworkJournalTest, TheSameChangeIsStoredOnceWithItsFirstRecording) {
    ForwardRow later = lanDefault;
    later.metric1 = 50;
    EXPECT_TRUE(journal.recordRouteDeleted(lanDefault));
    // Differs only in metric1 (50), which the route identity ignores, so it counts as the same
    // deletion and is refused.
    EXPECT_FALSE(journal.recordRouteDeleted(later));
    EXPECT_TRUE(journal.recordDnsChanged(lan, localServers));
    EXPECT_FALSE(journal.recordDnsChanged(lan, sessionServers));
    // Removing the default route (destination 0) puts the recorded deletion in place, so recovery
    // has something to recreate.
    routes.removeRows([](const ForwardRow& row) { return row.destination == 0; });
    dns.setNameServer(lan, sessionServers);
    // Clears the setup's own write so that only recovery's writes are compared.
    dns.clearWrites();

    const RecoveryReport report = recoverNetwork(path, routes, dns);

    EXPECT_EQ(report.entriesFound, 2);
    EXPECT_EQ(report.routesCreated, 1);
    // The recreated row is the first recording, not the later one with metric1 50.
    EXPECT_EQ(routes.rows().front(), lanDefault);
    EXPECT_EQ(dns.writes(), (QList<EmulatedDnsConfig::Write>{{lan, localServers}}));
    EXPECT_FALSE(QFileInfo::exists(path));
}

// same says whether sameJournalRoute treats first and second as one route.
struct IdentityCase {
    const char* name;
    ForwardRow first;
    ForwardRow second;
    bool same;
};

void PrintTo(const IdentityCase& c, std::ostream* out) {
    *out << c.name;
}

ForwardRow withInterface(ForwardRow row, quint32 index) {
    row.interfaceIndex = index;
    return row;
}

// Changes type, protocol and metric1, the fields the OtherTypeProtocolAndMetric case shows the
// route identity ignores.
ForwardRow withShape(ForwardRow row) {
    row.type = 3;
    row.protocol = 3;
    row.metric1 = 7;
    return row;
}

class RouteIdentityTest : public NetworkJournalTest, public testing::WithParamInterface<IdentityCase> {};

// When the rows count as one route, recording the second is refused, holdsRoute finds it through
// the first, and forgetting it removes the first; otherwise both are stored and forgetting the
// second leaves the first.
TEST_P(RouteIdentityTest, DecidesWhatIsStoredOnceAndWhatIsForgotten) {
    const IdentityCase& c = GetParam();
    EXPECT_EQ(sameJournalRoute(c.first, c.second), c.same);
    ASSERT_TRUE(journal.recordRouteAdded(c.first));

    EXPECT_EQ(journal.recordRouteAdded(c.second), !c.same);
    // Holds in both cases: as its own entry when the rows differ, through the first entry when
    // they count as the same.
    EXPECT_TRUE(journal.holdsRoute(Change::added, c.second));
    EXPECT_FALSE(journal.holdsRoute(Change::deleted, c.second));
    journal.forgetRoute(Change::added, c.second);
    EXPECT_EQ(journal.holdsRoute(Change::added, c.first), !c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RouteIdentityTest,
    testing::Values(
        IdentityCase{"StandInInterface", lineRoute, withInterface(lineRoute, 65540), true},
        IdentityCase{"OtherTypeProtocolAndMetric", lineRoute, withShape(lineRoute), true},
        IdentityCase{"OtherNextHop", lineRoute, route("198.51.100.7", "255.255.255.255", "192.0.2.9", 2), false},
        IdentityCase{"OtherMask", lineRoute, route("198.51.100.7", "255.255.255.0", "192.0.2.1", 2), false},
        IdentityCase{"OtherDestination", lineRoute, route("198.51.100.8", "255.255.255.255", "192.0.2.1", 2), false},
        IdentityCase{"OnLinkOnOtherInterfaces", route("0.0.0.0", "0.0.0.0", "0.0.0.0", 5),
                     route("0.0.0.0", "0.0.0.0", "0.0.0.0", 6), false},
        IdentityCase{"OnLinkOnOneInterface", route("0.0.0.0", "0.0.0.0", "0.0.0.0", 5),
                     withShape(route("0.0.0.0", "0.0.0.0", "0.0.0.0", 5)), true}),
    [](const testing::TestParamInfo<IdentityCase>& info) { return std::string(info.param.name); });

// forgetRoute removes only entries of the given kind, so forgetting lanDefault as an addition and
// lineRoute as a deletion leaves both in place; forgetDns removes only the named adapter.
TEST_F(NetworkJournalTest, ForgettingTouchesOnlyItsOwnKind) {
    ASSERT_TRUE(journal.recordRouteDeleted(lanDefault));
    ASSERT_TRUE(journal.recordRouteAdded(lineRoute));
    ASSERT_TRUE(journal.recordDnsChanged(lan, localServers));
    // An empty previous value is still recorded and returns true.
    ASSERT_TRUE(journal.recordDnsChanged(QStringLiteral("ppp0"), QString()));

    journal.forgetRoute(Change::added, lanDefault);
    journal.forgetRoute(Change::deleted, lineRoute);
    journal.forgetDns(QStringLiteral("ppp0"));

    EXPECT_EQ(readJournal(path), (std::vector<JournalEntry>{{JournalEntry::Kind::routeDeleted, lanDefault, {}, {}},
                                                            {JournalEntry::Kind::routeAdded, lineRoute, {}, {}},
                                                            {JournalEntry::Kind::dnsChanged, {}, lan, localServers}}));
    // Drops every DNS entry and keeps both route entries.
    journal.forgetAllDns();
    EXPECT_EQ(readJournal(path).size(), 2u);
    // Clearing removes the file itself, not just its contents.
    journal.clear();
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Before each change a hard link keeps the file as it was: a file rewritten in place would
// change under the link too, one replaced by a rename leaves it alone.
TEST_F(NetworkJournalTest, TheFileOnDiskIsWholeAfterEveryChange) {
    using Entries = std::vector<JournalEntry>;
    // Each step lists the whole file expected afterwards, so an entry that is lost or duplicated
    // fails the step.
    const JournalEntry deleted{JournalEntry::Kind::routeDeleted, lanDefault, {}, {}};
    const JournalEntry added{JournalEntry::Kind::routeAdded, lineRoute, {}, {}};
    const JournalEntry changed{JournalEntry::Kind::dnsChanged, {}, lan, localServers};
    struct Step {
        const char* name;
        std::function<void()> change;
        Entries after;
    };
    // Recording the same deletion a second time must leave the file exactly as it was.
    const Step steps[] = {
        {"record a deletion", [&] { journal.recordRouteDeleted(lanDefault); }, {deleted}},
        {"record it again", [&] { journal.recordRouteDeleted(lanDefault); }, {deleted}},
        {"record an addition", [&] { journal.recordRouteAdded(lineRoute); }, {deleted, added}},
        {"record a DNS change", [&] { journal.recordDnsChanged(lan, localServers); }, {deleted, added, changed}},
        {"forget the deletion", [&] { journal.forgetRoute(Change::deleted, lanDefault); }, {added, changed}},
        {"forget the DNS change", [&] { journal.forgetDns(lan); }, {added}},
        {"forget the addition", [&] { journal.forgetRoute(Change::added, lineRoute); }, {}},
    };
    // The link lies outside the state directory, so it does not show in the listing checked below.
    const QString link = dir.filePath(QStringLiteral("as-it-was"));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A hard link cannot be created over an existing name, so the previous step's link is
        // removed first.
        QFile::remove(link);
        // Before the first step there is no file, so there is nothing to link or compare.
        const bool existed = QFileInfo::exists(path);
        if (existed) {
            ASSERT_TRUE(hardLink(path, link));
        }
        const QByteArray before = contentOf(path);

        step.change();

        EXPECT_EQ(readJournal(path), step.after);
        if (existed) {
            // An unchanged link means the journal wrote a new file and renamed it over the old
            // name instead of rewriting the old one in place.
            EXPECT_EQ(contentOf(link), before);
        }
        // Hidden and system files are listed too, so a temporary file left beside the journal
        // fails the step; once the journal is empty, the file must be gone entirely.
        const QStringList files =
            QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(files, step.after.empty() ? QStringList() : QStringList{QStringLiteral("network.journal")});
    }
}

// One line that recovery should skip, named for the case it stands for.
struct DamagedLine {
    const char* name;
    const char* line;
};

void PrintTo(const DamagedLine& c, std::ostream* out) {
    *out << c.name;
}

class DamagedLineTest : public NetworkJournalTest, public testing::WithParamInterface<DamagedLine> {};

// The damaged line comes first, so it would be undone last and its effect would show.
TEST_P(DamagedLineTest, IsSkippedAndTheOthersAreStillUndone) {
    // The journal's directory only appears with a write, so it is made here before the file is
    // written by hand.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // A valid route line is the keyword followed by fourteen fields: three dotted addresses and
    // eleven numbers. A comma in a DNS value is written as %2C.
    writeText(path, QByteArray(GetParam().line) + "\n" +
                        "route-deleted 0.0.0.0 0.0.0.0 192.0.2.1 2 4 2 0 0 0 0 0 0 0 0\n"
                        "dns-changed adapter=eth0 previous=192.0.2.53%2C192.0.2.54\n");
    // Removes the default route so that the valid deletion line has something to recreate.
    routes.removeRows([](const ForwardRow& row) { return row.destination == 0; });
    const auto expectedRows = EmulatedRouteTable::fromScenario(QString()).rows();
    dns.setNameServer(lan, sessionServers);

    const RecoveryReport report = recoverNetwork(path, routes, dns);

    // Only the two valid lines are counted; the skipped line is not a failure either.
    EXPECT_EQ(report.entriesFound, 2);
    EXPECT_EQ(report.routesCreated, 1);
    EXPECT_EQ(report.failures, 0);
    // The table must come back to the default scenario's rows exactly.
    EXPECT_EQ(routes.rows(), expectedRows);
    EXPECT_EQ(dns.nameServer(lan).value_or(QStringLiteral("<none>")), localServers);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Traced against the fourteen-field form: FieldMissing has 13 fields and FieldTooMany 15; 256 is
// one above an octet's range and 4294967296 one above quint32's; "+2" and a doubled space, which
// leaves an empty field, are rejected; an escape needs two hex digits; a bare comma is refused;
// adapter= must come before previous= and must not be empty.
INSTANTIATE_TEST_SUITE_P(
    Lines, DamagedLineTest,
    testing::Values(
        DamagedLine{"FieldMissing", "route-deleted 203.0.113.0 255.255.255.0 192.0.2.1 2 4 2 0 0 0 0 0 0 0"},
        DamagedLine{"FieldTooMany", "route-deleted 203.0.113.0 255.255.255.0 192.0.2.1 2 4 2 0 0 0 0 0 0 0 0 0"},
        DamagedLine{"OctetTooLarge", "route-deleted 203.0.113.0 255.255.255.256 192.0.2.1 2 4 2 0 0 0 0 0 0 0 0"},
        DamagedLine{"ShortAddress", "route-deleted 203.0.113 255.255.255.0 192.0.2.1 2 4 2 0 0 0 0 0 0 0 0"},
        DamagedLine{"NotANumber", "route-deleted 203.0.113.0 255.255.255.0 192.0.2.1 2 4 2 0 0 0 x 0 0 0 0"},
        DamagedLine{"SignedNumber", "route-deleted 203.0.113.0 255.255.255.0 192.0.2.1 +2 4 2 0 0 0 0 0 0 0 0"},
        DamagedLine{"NumberTooLarge",
                    "route-deleted 203.0.113.0 255.255.255.0 192.0.2.1 4294967296 4 2 0 0 0 0 0 0 0 0"},
        DamagedLine{"UnknownWord", "route-moved 203.0.113.0 255.255.255.0 192.0.2.1 2 4 2 0 0 0 0 0 0 0 0"},
        DamagedLine{"DoubleSpace", "route-deleted  203.0.113.0 255.255.255.0 192.0.2.1 2 4 2 0 0 0 0 0 0 0 0"},
        DamagedLine{"BrokenEscape", "dns-changed adapter=eth0 previous=8.8.8.8%2"},
        DamagedLine{"BadEscapeDigits", "dns-changed adapter=eth0 previous=8.8.8.8%zz"},
        DamagedLine{"UnescapedComma", "dns-changed adapter=eth0 previous=8.8.8.8,8.8.4.4"},
        DamagedLine{"NoAdapter", "dns-changed adapter= previous=8.8.8.8"},
        DamagedLine{"FieldsSwapped", "dns-changed previous=8.8.8.8 adapter=eth0"},
        DamagedLine{"Truncated", "dns-changed adapter=eth0"}, DamagedLine{"Garbage", "\x01\xff\xfe route"}),
    [](const testing::TestParamInfo<DamagedLine>& info) { return std::string(info.param.name); });

// Even when no line can be read, the file is removed and the table is left unchanged.
TEST_F(NetworkJournalTest, AFileOfOnlyDamagedLinesIsRemovedWithNothingDone) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    writeText(path, "route-deleted 0.0.0.0\nnonsense\n");
    const auto before = routes.rows();

    const RecoveryReport report = recoverNetwork(path, routes, dns);

    EXPECT_EQ(report.entriesFound, 0);
    EXPECT_EQ(routes.rows(), before);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Changes that are no longer in place (say a reboot rebuilt the routes) are not undone twice.
TEST_F(NetworkJournalTest, UndoesOnlyWhatIsStillInPlace) {
    // expected holds the counts recovery should report and writes the DNS writes it should make.
    struct Case {
        const char* name;
        std::function<void()> before;
        RecoveryReport expected;
        QList<EmulatedDnsConfig::Write> writes;
    };
    const Case cases[] = {
        {"all in place",
         [&] {
             routes.removeRows([](const ForwardRow& row) { return row.destination == 0; });
             routes.addRow(lineRoute);
             dns.setNameServer(lan, sessionServers);
         },
         {3, 1, 1, 1, 0},
         {{lan, localServers}}},
        {"none in place", [] {}, {3, 0, 0, 0, 0}, {}},
        {"adapter gone", [&] { dns.removeAdapter(lan); }, {3, 0, 0, 0, 0}, {}},
        {"refused",
         [&] {
             routes.removeRows([](const ForwardRow& row) { return row.destination == 0; });
             dns.setNameServer(lan, sessionServers);
             // The refused DNS write is counted as one failure, and the route is still recreated.
             dns.setRefuseWrites(true);
         },
         {3, 1, 0, 0, 1},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Table and DNS are rebuilt for every case, and the journal is recorded again because the
        // previous recovery removed its file.
        routes = EmulatedRouteTable::fromScenario(QString());
        dns = EmulatedDnsConfig::fromScenario(QString());
        journal.recordRouteDeleted(lanDefault);
        // Recorded with interface 65540 while the table holds lineRoute on its LAN interface; the
        // identity ignores the interface for this row, so the entry still matches.
        journal.recordRouteAdded(withInterface(lineRoute, 65540));
        journal.recordDnsChanged(lan, localServers);
        c.before();
        dns.clearWrites();

        const RecoveryReport report = recoverNetwork(path, routes, dns);

        EXPECT_EQ(report.entriesFound, c.expected.entriesFound);
        EXPECT_EQ(report.routesCreated, c.expected.routesCreated);
        EXPECT_EQ(report.routesDeleted, c.expected.routesDeleted);
        EXPECT_EQ(report.dnsRestored, c.expected.dnsRestored);
        EXPECT_EQ(report.failures, c.expected.failures);
        EXPECT_EQ(dns.writes(), c.writes);
        EXPECT_TRUE(routes.rows().front() == lanDefault);
        // In every case no route counted as the same as lineRoute is left behind.
        EXPECT_TRUE(std::none_of(routes.rows().begin(), routes.rows().end(),
                                 [](const ForwardRow& row) { return sameJournalRoute(row, lineRoute); }));
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// Without a table to look at, additions are deleted as recorded and deletions created anyway.
TEST_F(NetworkJournalTest, AnUnreadableTableStillGetsEveryChangeUndone) {
    journal.recordRouteDeleted(lanDefault);
    journal.recordRouteAdded(lineRoute);
    routes.removeRows([](const ForwardRow& row) { return row.destination == 0; });
    routes.addRow(lineRoute);
    // With the table unreadable, recovery cannot check what is still in place, so it acts on every
    // entry.
    routes.setForwardTableReadable(false);

    const RecoveryReport report = recoverNetwork(path, routes, dns);

    EXPECT_EQ(report.routesCreated, 1);
    EXPECT_EQ(report.routesDeleted, 1);
    EXPECT_EQ(routes.rows(), EmulatedRouteTable::fromScenario(QString()).rows());
}

// Undoing newest first: a host route added after the default routes went comes off first.
TEST_F(NetworkJournalTest, UndoesNewestFirst) {
    // Records the order of createRoute and deleteRoute calls while passing each one on to the
    // emulated table.
    struct OrderingTable : EmulatedRouteTable {
        bool createRoute(const ForwardRow& row) override {
            order.push_back("create");
            return EmulatedRouteTable::createRoute(row);
        }
        bool deleteRoute(const ForwardRow& row) override {
            order.push_back("delete");
            return EmulatedRouteTable::deleteRoute(row);
        }
        std::vector<std::string> order;
    } table;
    // Puts the addition in place so that undoing it has a route to delete.
    table.addRow(lineRoute);
    journal.recordRouteDeleted(lanDefault);
    journal.recordRouteAdded(lineRoute);

    recoverNetwork(path, table, dns);

    // The addition was recorded last, so it is undone first, before the deleted route is created
    // again.
    EXPECT_EQ(table.order, (std::vector<std::string>{"delete", "create"}));
}

} // namespace
} // namespace qovane
