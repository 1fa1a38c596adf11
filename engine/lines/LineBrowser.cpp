/*
 * Keeps the line tree's rows for the selected region, built from the session's catalogue, in step
 * with the region and line boxes of LineChoiceView and the region bar and tree of LineBrowserView.
 * Remembered region and line indexes come from the machine settings key. Rebuilds are refused,
 * with a message, while a latency test runs, because rows that a test still fills must stay. Row
 * ids come from a counter that only grows, so an id never refers to a row of an earlier build.
 */
#include "engine/lines/LineBrowser.h"

#include "core/config/AppConfig.h"
#include "core/i18n/Localizer.h"
#include "core/ports/Clipboard.h"
#include "core/settings/SettingsAccessor.h"
#include "core/settings/SettingsNames.h"
#include "engine/common/SessionState.h"
#include "engine/lines/LineBrowserView.h"
#include "engine/lines/LineCatalog.h"
#include "engine/lines/LineChoiceView.h"

#include <algorithm>

namespace qovane {
namespace {

// A remembered index as stored: nothing for "" and "-1" (the first entry is meant), else the
// number; anything else is an error for the caller's guard.
std::optional<int> storedIndex(SettingsAccessor& accessor, QLatin1String name) {
    accessor.selectValue(name);
    const QString text = accessor.readText();
    // Both "" and "-1" fall back to the caller's default, index 0.
    if (text.isEmpty() || text == QLatin1String("-1"))
        return std::nullopt;
    bool isNumber = false;
    const int index = text.toInt(&isNumber);
    if (!isNumber)
        throw SettingsError("the remembered index is not a number");
    return index;
}

int indexOfIgnoringCase(const QStringList& entries, const QString& text) {
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

LineBrowser::LineBrowser(LineBrowserContext context) : context_(context) {}

const LineCatalog* LineBrowser::catalog() const {
    return context_.lines.catalog.get();
}

const LineRow* LineBrowser::findRow(LineNodeRef id) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [id](const LineRow& row) { return row.id == id; });
    return found == rows_.end() ? nullptr : &*found;
}

bool LineBrowser::busy() {
    // Any other caller may rebuild freely; only a running latency test blocks it.
    if (!context_.lines.latencyTestRunning)
        return false;
    context_.choice.showMessage(
        MessageKind::Information,
        context_.localizer.text(QStringLiteral("请先关闭测速"), QStringLiteral("please close bat speed")));
    return true;
}

bool LineBrowser::restoreLineSelection() {
    LineChoiceView& choice = context_.choice;
    const auto linesOfSelected = [&] {
        return catalog() ? catalog()->linesOf(choice.selectedRegion()) : QStringList();
    };
    choice.setRegions(catalog() ? catalog()->regions() : QStringList());
    choice.setLines(linesOfSelected());
    // A settings error returns false before the region bar is built; the caller then uses
    // selectFirstRegion.
    try {
        SettingsAccessor accessor(context_.settings);
        openMachineSettingsKey(accessor);
        // Lines are reloaded after the region is selected, so the remembered line index counts
        // within that region.
        choice.selectRegion(storedIndex(accessor, settings_names::kAreaSelection).value_or(0));
        choice.setLines(linesOfSelected());
        choice.selectLine(storedIndex(accessor, settings_names::kLineSelection).value_or(0));
    } catch (const SettingsError&) {
        return false;
    }
    rebuildRegionBar(choice.selectedRegion());
    // Remembered for clickRememberedRegion; -1 when the selected region is not on the bar.
    rememberedRegion_ = selectedRegion_;
    return true;
}

// Also builds the region bar, which the failed restore never reached: without it the user
// could not leave the first region.
void LineBrowser::selectFirstRegion() {
    context_.choice.selectRegion(0);
    rebuildRegionBar(context_.choice.selectedRegion());
    regionChanged();
}

void LineBrowser::clickRememberedRegion() {
    // Nothing happens while no region was remembered (-1).
    if (rememberedRegion_ >= 0)
        regionClicked(rememberedRegion_);
}

void LineBrowser::regionClicked(int index) {
    if (busy())
        return;
    // The previous title is unbolded before the new one is bolded.
    if (selectedRegion_ >= 0)
        context_.view.setRegionTitleBold(selectedRegion_, false);
    context_.choice.selectRegion(index);
    selectedRegion_ = index;
    context_.view.setRegionTitleBold(index, true);
    rebuild(QString(), true);
    if (!context_.choice.lines().isEmpty())
        restoreRememberedLine();
}

// After a click on the remembered region its remembered line is selected again; on any other
// region the first line.
void LineBrowser::restoreRememberedLine() {
    LineChoiceView& choice = context_.choice;
    try {
        SettingsAccessor accessor(context_.settings);
        openMachineSettingsKey(accessor);
        accessor.selectValue(settings_names::kAreaSelection);
        bool isNumber = false;
        // Here a non-number ends silently; "-1" parses and differs from any selected index, so the
        // first line is chosen.
        const int rememberedRegion = accessor.readText().toInt(&isNumber);
        if (!isNumber)
            return;
        if (rememberedRegion != choice.selectedRegionIndex()) {
            choice.selectLine(0);
            return;
        }
        choice.selectLine(storedIndex(accessor, settings_names::kLineSelection).value_or(0));
    } catch (const SettingsError&) {
    }
}

void LineBrowser::regionChanged() {
    if (busy())
        return;
    rebuild(QString(), true);
}

void LineBrowser::rebuild(const QString& filter, bool clearSearchText) {
    LineChoiceView& choice = context_.choice;
    // The region title stays bold after the rebuild.
    if (selectedRegion_ >= 0)
        context_.view.setRegionTitleBold(selectedRegion_, true);
    rows_.clear();
    const QString region = choice.selectedRegion();
    const QStringList lines = catalog() ? catalog()->linesOf(region) : QStringList();
    // An empty region clears both the tree and the line box.
    if (lines.isEmpty()) {
        context_.view.showRows(rows_);
        choice.setLines({});
        return;
    }
    rows_.reserve(std::size_t(lines.size()));
    for (const QString& name : lines) {
        // The filter is case-sensitive and narrows only the tree; the line box still gets every
        // line of the region.
        if (!filter.isEmpty() && !name.contains(filter, Qt::CaseSensitive))
            continue;
        // Lines whose record cannot be built are left out of the tree but stay in the line box.
        if (auto record = buildLineRecord(name, catalog()->lineValue(region, name), context_.config.protocol.scramble))
            rows_.push_back({nextRowId_++, std::move(*record)});
    }
    context_.view.showRows(rows_);
    choice.setLines(lines);
    choice.selectLine(0);
    if (clearSearchText)
        choice.clearSearchText();
}

void LineBrowser::rebuildRegionBar(const QString& selectedRegion) {
    const QStringList regions = catalog() ? catalog()->regions() : QStringList();
    context_.view.setRegionTitles(regions);
    // Becomes -1 when the region is not in the catalogue.
    selectedRegion_ = int(regions.indexOf(selectedRegion));
}

void LineBrowser::searchClicked() {
    LineChoiceView& choice = context_.choice;
    const int searchRegionIndex = choice.selectedRegionIndex();
    // The boxes and region bar are rebuilt even when busy() stops the search afterwards.
    choice.setRegions(catalog() ? catalog()->regions() : QStringList());
    choice.selectRegion(searchRegionIndex);
    choice.setLines(catalog() ? catalog()->linesOf(choice.selectedRegion()) : QStringList());
    rebuildRegionBar(choice.selectedRegion());
    if (busy())
        return;
    rebuild(choice.searchText(), false);
    if (rows_.empty())
        return;
    const LineRow& first = rows_.front();
    context_.view.focusRow(first.id);
    context_.lines.selectedNode = first.id;
    // indexOf is case-sensitive here and answers -1 when the name is not in the line box.
    choice.selectLine(int(choice.lines().indexOf(first.record.name)));
}

void LineBrowser::treeClicked() {
    LineChoiceView& choice = context_.choice;
    const LineRow* row = findRow(context_.view.focusedRow());
    if (!row) {
        choice.selectLine(0);
        return;
    }
    // A row without a name leaves the selection as it is.
    if (row->record.name.isEmpty())
        return;
    choice.selectLine(indexOfIgnoringCase(choice.lines(), row->record.name));
    showCurrentLine();
}

void LineBrowser::showCurrentLine() {
    context_.choice.showCurrentLine(context_.localizer.text(QStringLiteral("当前节点："), QStringLiteral("Line:")) +
                                    context_.choice.currentLine());
}

void LineBrowser::headerClicked(int column) {
    sortColumn_ = column;
    // Every header click flips the direction, even when it switches to another column.
    sortDescending_ = !sortDescending_;
    sortRows();
}

void LineBrowser::sortRows() {
    // The focused row is kept by id across the re-sort.
    const LineNodeRef focused = context_.view.focusedRow();
    sortLineRows(rows_, sortColumn_, sortDescending_);
    context_.view.showRows(rows_);
    context_.view.setSortIndicator(sortColumn_, sortDescending_);
    if (focused != noLineNode)
        context_.view.focusRow(focused);
}

// Sets the order and indicator without sorting; the next sortRows applies it.
void LineBrowser::setSortOrder(int column, bool descending) {
    sortColumn_ = column;
    sortDescending_ = descending;
    context_.view.setSortIndicator(sortColumn_, sortDescending_);
}

bool LineBrowser::recordLatency(LineNodeRef id, const QString& delay, bool lost) {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [id](const LineRow& row) { return row.id == id; });
    // False when the row is no longer in the tree.
    if (found == rows_.end())
        return false;
    found->record.delay = delay;
    // losttimes counts each measurement without a reply.
    if (lost)
        ++found->record.losttimes;
    context_.view.updateRow(*found);
    return true;
}

void LineBrowser::copyLineName() {
    context_.clipboard.setText(context_.choice.currentLine());
}

} // namespace qovane
