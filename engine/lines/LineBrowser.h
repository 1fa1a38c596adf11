#pragma once

#include "engine/lines/LineRows.h"

#include <QString>

#include <vector>

namespace qovane {

class Clipboard;
class LineBrowserView;
class LineCatalog;
class LineChoiceView;
class Localizer;
class SettingsStore;
struct AppConfig;
struct LineSelection;

struct LineBrowserContext {
    LineSelection& lines;
    const AppConfig& config;
    LineChoiceView& choice;
    LineBrowserView& view;
    SettingsStore& settings;
    Clipboard& clipboard;
    const Localizer& localizer;
};

// The region bar, the line box and the line tree: lets the user pick the current line, the pair
// of the selected region and the current line of the line box. Rows are rebuilt from the
// catalogue on every region change; nothing here changes the catalogue.
class LineBrowser {
public:
    explicit LineBrowser(LineBrowserContext context);

    // Refills the region lists from the catalogue, restores the remembered region and line and
    // rebuilds the region bar. False when a remembered index cannot be read as a number; the
    // caller then falls back to the first region.
    bool restoreLineSelection();
    // The start-up fallback: the first region, its lines rebuilt.
    void selectFirstRegion();
    // A click on the title of the region remembered by restoreLineSelection, if there was one.
    void clickRememberedRegion();

    void regionClicked(int index);
    void regionChanged();
    void searchClicked();
    // A click or double click in the tree: the focused row becomes the current line.
    void treeClicked();
    void headerClicked(int column);
    // Copies the current line's name (the line box, not the row under the pointer).
    void copyLineName();

    // Where the user chooses the current line; the latency tests read it there and show their
    // buttons' state beside it.
    LineChoiceView& choice() const { return context_.choice; }
    const std::vector<LineRow>& rows() const { return rows_; }
    const LineRow* findRow(LineNodeRef id) const;
    int sortColumn() const { return sortColumn_; }
    bool sortDescending() const { return sortDescending_; }
    // Re-sorts the rows with the header's column and direction (latency tests do after a pass).
    void sortRows();
    // Sets the header's column and direction without sorting.
    void setSortOrder(int column, bool descending);
    // A latency result for a row: its new delay text, and for a request without reply one more
    // lost time. False, changing nothing, when the row no longer exists.
    bool recordLatency(LineNodeRef id, const QString& delay, bool lost);

private:
    bool busy();
    void rebuild(const QString& filter, bool clearSearchText);
    void rebuildRegionBar(const QString& selectedRegion);
    void selectRegionTitle(int index);
    void restoreRememberedLine();
    void showCurrentLine();
    const LineCatalog* catalog() const;

    LineBrowserContext context_;
    std::vector<LineRow> rows_;
    LineNodeRef nextRowId_ = 1;
    int selectedRegion_ = -1;   // the selected title of the region bar
    int rememberedRegion_ = -1; // the title of the remembered region, found when the bar was built
    int sortColumn_ = delayColumn;
    bool sortDescending_ = false;
};

} // namespace qovane
