#pragma once

#include "protocol/ServiceRequests.h"

#include <QList>
#include <QString>

#include <functional>

namespace qovane {

// Sends one form request of the catalogue to the service's main host and answers the whole
// answer text; the empty text when there was none (refused, timed out, HTTP error).
using ServicePoster = std::function<QString(ServiceRequest request, const QList<QString>& values)>;

} // namespace qovane
