#pragma once

class QWidget;

namespace qovane {

class TraditionalConverter;

// Relabels a window for the language: its caption, and every control and menu item listed for
// it in the caption table, found below `window` by object name. Other texts stay as they are.
void applyCaptions(QWidget* window, const char* windowName, int languageMode, const TraditionalConverter& converter);

} // namespace qovane
