#pragma once

#include <QString>

namespace qovane {

class TraditionalConverter;

// Interface languages, by the value of the shared languageMode. Every other value, the unset 0
// included, reads as Simplified Chinese.
namespace language {
inline constexpr int simplifiedChinese = 1;
inline constexpr int english = 2;
inline constexpr int traditionalChinese = 3;
} // namespace language

// Every text the user sees exists as a Simplified Chinese and an English literal; Traditional
// Chinese is made from the Simplified one when it is shown, never stored.
QString chooseText(int languageMode, const QString& simplified, const QString& english,
                   const TraditionalConverter& converter);

// The same choice bound to the live language of a session, so callers name only the texts.
class Localizer {
public:
    // Both must outlive the localizer; the language is read anew on every call.
    Localizer(const int& languageMode, const TraditionalConverter& converter)
        : languageMode_(languageMode), converter_(converter) {}

    QString text(const QString& simplified, const QString& english) const;

    // For the few texts whose Traditional form is converted from another Simplified source
    // than the one shown in Simplified mode.
    QString text(const QString& simplified, const QString& english, const QString& traditionalSource) const;

    int languageMode() const { return languageMode_; }
    const TraditionalConverter& converter() const { return converter_; }

private:
    const int& languageMode_;
    const TraditionalConverter& converter_;
};

} // namespace qovane
