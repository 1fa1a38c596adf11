#include "engine/lines/LatencyTexts.h"

#include "core/i18n/Localizer.h"

namespace qovane {
namespace {

// A request without reply counts as having waited at least this long.
constexpr int timedOutMs = 1000;

} // namespace

QString batchDelayText(std::optional<int> roundTripMs, const Localizer& localizer) {
    if (!roundTripMs)
        return localizer.text(QStringLiteral("禁ping"), QStringLiteral("Unknown"));
    return QString::number(qint64(*roundTripMs) * 9 / 10);
}

QString singleTestLine(const QString& label, std::optional<int> roundTripMs) {
    const int waited = roundTripMs.value_or(timedOutMs);
    if (waited >= timedOutMs)
        return QStringLiteral("Request timed out.");
    // Concatenated, not filled into a pattern: a line name may itself contain "%1".
    const QString time = waited <= 0 ? QStringLiteral("<1") : QLatin1Char('=') + QString::number(waited);
    return label + QStringLiteral(":  time") + time + QStringLiteral(" ms");
}

} // namespace qovane
