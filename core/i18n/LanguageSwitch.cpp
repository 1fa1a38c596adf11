/*
 * Maps the sign-in list's entry index to a language mode and applies it through a relabel callback
 * supplied by the caller.
 */
#include "core/i18n/LanguageSwitch.h"

#include "core/i18n/Localizer.h"

namespace qovane {

int languageModeForIndex(int index) {
    if (index == 1)
        return language::english;
    if (index == 2)
        return language::traditionalChinese;
    return language::simplifiedChinese;
}

int indexAfterDoubleClick(int index) {
    return index == 0 ? 1 : 0;
}

void switchLanguage(int index, int& languageMode, const std::function<void(int)>& relabel) {
    // While no entry is selected the index is negative, and both the mode and the captions stay as
    // they were.
    if (index < 0)
        return;
    languageMode = languageModeForIndex(index);
    relabel(languageMode);
}

} // namespace qovane
