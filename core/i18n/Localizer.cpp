/*
 * Chooses the form a text is shown in from its Simplified and English literals by language mode.
 * Localizer makes the same choice with a session's live mode and converter.
 */
#include "core/i18n/Localizer.h"

#include "core/ports/TraditionalConverter.h"

namespace qovane {

QString chooseText(int languageMode, const QString& simplified, const QString& english,
                   const TraditionalConverter& converter) {
    if (languageMode == language::english)
        return english;
    // Traditional text is converted on each call, never cached.
    if (languageMode == language::traditionalChinese)
        return converter.toTraditional(simplified);
    return simplified;
}

QString Localizer::text(const QString& simplified, const QString& english) const {
    return chooseText(languageMode_, simplified, english, converter_);
}

QString Localizer::text(const QString& simplified, const QString& english, const QString& traditionalSource) const {
    // In Traditional mode the override source replaces the Simplified text. Every other mode falls
    // back to the two-text choice and ignores it.
    if (languageMode_ == language::traditionalChinese)
        return converter_.toTraditional(traditionalSource);
    return text(simplified, english);
}

} // namespace qovane
