// The catalogue of 20 000 lines in 40 regions as the service sends it: loading it, looking
// lines up, building the rows of the 2 000-line region and sorting them by delay.
//
// CPU times on the shared 2-core build machine (medians of five, the machine busy with other
// builds, so only the comparison counts), before and after loading kept names and values as
// views until they are stored, building a region's name index at its first lookup instead of
// at load, and reading each delay once per sort:
//   load 20.0 -> 5.1 ms, region rows 4.1 -> 3.5 ms, delay sort 1.1 -> 0.35 ms.
// The first lookup in a region now pays for that region's index (one region of forty).
#include "engine/lines/LineCatalog.h"
#include "engine/lines/LineRecord.h"
#include "engine/lines/LineRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <random>
#include <utility>
#include <vector>

namespace qovane {
namespace {

constexpr int regionTotal = 40;
constexpr int lineTotal = 20000;
constexpr int bigRegionLines = 2000;

const ScrambleConstants constants{};

QString regionName(int region) {
    static const QStringList stems = {
        QStringLiteral("香港"),     QStringLiteral("日本"),    QStringLiteral("台湾"),     QStringLiteral("新加坡"),
        QStringLiteral("美国西部"), QStringLiteral("韩国"),    QStringLiteral("华东电信"), QStringLiteral("华南联通"),
        QStringLiteral("华北移动"), QStringLiteral("西南电信")};
    return stems.at(region % stems.size()) + QString::number(region / stems.size() + 1);
}

int linesInRegion(int region) {
    const int others = regionTotal - 1;
    const int rest = lineTotal - bigRegionLines;
    return region == 0 ? bigRegionLines : rest / others + (region <= rest % others ? 1 : 0);
}

// One line as the service writes it; every 25th is a group line, now and then one is empty.
QString lineEntry(int region, int line) {
    const QString name =
        QStringLiteral("%1 Line %2 线路").arg(regionName(region)).arg(line + 1, 4, 10, QLatin1Char('0'));
    if (line % 97 == 96)
        return name + QStringLiteral("=");
    const QString host = QStringLiteral("10.%1.%2.%3").arg(region).arg(line / 250).arg(line % 250 + 1);
    const QString kind = line % 25 == 24 ? QStringLiteral("1|2,香港|01&日本") : QStringLiteral("1|1,");
    return QStringLiteral("%1 = %2,%3%,1,%4")
        .arg(name, scrambleLineAddress(host, constants))
        .arg(60 + line % 40)
        .arg(kind);
}

const QString& catalogueText() {
    static const QString text = [] {
        QStringList lines{QStringLiteral("; generated catalogue")};
        for (int region = 0; region < regionTotal; ++region) {
            lines.append(QStringLiteral("[%1]").arg(regionName(region)));
            for (int line = 0; line < linesInRegion(region); ++line)
                lines.append(lineEntry(region, line));
        }
        return lines.join(QStringLiteral("\r\n"));
    }();
    return text;
}

void BM_LoadCatalogue(benchmark::State& state) {
    const QString& text = catalogueText();
    for (auto _ : state)
        benchmark::DoNotOptimize(LineCatalog::parse(text));
    state.SetItemsProcessed(state.iterations() * lineTotal);
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);

// Looks up every line in a scattered order, names in a letter case different from the document's.
void BM_LookUpLine(benchmark::State& state) {
    const auto catalog = LineCatalog::parse(catalogueText());
    std::vector<std::pair<QString, QString>> keys;
    for (const QString& region : catalog->regions())
        for (const QString& line : catalog->linesOf(region))
            keys.emplace_back(region, line.toUpper());
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalog->lineValue(keys[next].first, keys[next].second));
        next = (next + 1) % keys.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookUpLine);

void BM_BuildRegionRecords(benchmark::State& state) {
    const auto catalog = LineCatalog::parse(catalogueText());
    const QString region = regionName(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(buildRegionRecords(*catalog, region, constants));
    state.SetItemsProcessed(state.iterations() * catalog->linesOf(region).size());
}
BENCHMARK(BM_BuildRegionRecords)->Unit(benchmark::kMillisecond);

// The browser's sort of a 2 000-row region by delay, descending (the direction that also
// reverses the rows first), after a latency pass measured most of them.
void BM_SortRegionRowsByDelay(benchmark::State& state) {
    const auto catalog = LineCatalog::parse(catalogueText());
    std::vector<LineRow> measured;
    LineNodeRef id = 1;
    std::mt19937 random(11);
    for (LineRecord& record : buildRegionRecords(*catalog, regionName(0), constants)) {
        if (random() % 10 != 0)
            record.delay = QString::number(random() % 900 + 5);
        measured.push_back({id++, record});
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<LineRow> rows = measured;
        state.ResumeTiming();
        sortLineRows(rows, delayColumn, true);
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetItemsProcessed(state.iterations() * qint64(measured.size()));
}
BENCHMARK(BM_SortRegionRowsByDelay)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qovane
