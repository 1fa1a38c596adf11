#pragma once

#include "protocol/ServiceRequests.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace qovane {

// Sends one form request of the catalogue to the service's main host; the task answers the whole
// answer text, the empty text when there was none (refused, timed out, HTTP error).
using ServicePoster = std::function<QCoro::Task<QString>(ServiceRequest request, QList<QString> values)>;

} // namespace qovane
