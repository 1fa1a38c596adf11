#pragma once

#include <QString>

#include <optional>

namespace qovane {

class Localizer;

// What the delay column shows for a batch measurement: 90 % of the round trip in whole
// milliseconds, rounded down (the figure users of the line list are used to compare), or the
// no-reply text in the interface language.
QString batchDelayText(std::optional<int> roundTripMs, const Localizer& localizer);

// One line of the single test's list for a request to the line labelled so: its round trip, or
// "Request timed out." for a request that waited its full second (the same in every language).
QString singleTestLine(const QString& label, std::optional<int> roundTripMs);

} // namespace qovane
