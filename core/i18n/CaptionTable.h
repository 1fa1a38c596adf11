#pragma once

#include <QString>

#include <span>

namespace qovane {

class TraditionalConverter;

inline const QString applicationTitleSimplified = QStringLiteral("Qovane v6.10.3.2");
inline const QString applicationTitleEnglish = QStringLiteral("QV ADSL Client v6.10.3.2");

// Windows whose captions the language switch rewrites.
namespace captionWindow {
inline constexpr const char* application = "application"; // the application title
inline constexpr const char* login = "Tfrmlogin";
inline constexpr const char* main = "Tfrmmain";
} // namespace captionWindow

// One text that the language switch rewrites. `control` is the object name of the control or
// menu item, empty for the window's own caption; `column` is set for a header column of a
// tree. `design` is what the control shows before any switch ran.
struct CaptionRow {
    const char* window;
    const char* control;
    int column;
    const char16_t* design;
    const char16_t* simplified;
    const char16_t* english;
    // The Simplified text converted in Traditional mode when it is not `simplified` itself.
    const char16_t* traditionalSource;
};

std::span<const CaptionRow> captionTable();

// What the switch writes for this row in the given language.
QString captionText(const CaptionRow& row, int languageMode, const TraditionalConverter& converter);

// The row of this window and control (column -1 for none), or nullptr.
const CaptionRow* findCaption(const QString& window, const QString& control, int column = -1);

} // namespace qovane
