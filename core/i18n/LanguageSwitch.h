#pragma once

#include <functional>

namespace qovane {

// Entries of the sign-in window's language list: 0 "简体中文", 1 "English", 2 "繁体中文".
// The entry's index is what "savelang" remembers.

// The language mode an entry selects; indexes other than 1 and 2 select Simplified Chinese.
int languageModeForIndex(int index);

// A double click toggles between the first two entries; from any other entry it goes to the first.
int indexAfterDoubleClick(int index);

// The caption switch: for a selected entry (index >= 0) sets the language mode and relabels the
// windows for it. Nothing happens while no entry is selected.
void switchLanguage(int index, int& languageMode, const std::function<void(int languageMode)>& relabel);

} // namespace qovane
