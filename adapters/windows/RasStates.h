#pragma once

#include "core/ports/Dialer.h"

#include <windows.h>

#include <ras.h>

#include <optional>

namespace qovane {

// Where a dial stands by the system's connection state: the authentication steps read as
// authenticating, every other step before the end as connecting. A value the system does not
// define is unknown.
DialProgress dialProgressOf(quint32 rasState);

// What the dial notifier records for one event: an error ends the dial with that code, whatever
// state came with it; otherwise the state's progress without an error.
DialState notifiedDialState(quint32 rasState, quint32 error);

// What a status query records: the state the system reports (its error code belongs to the
// notifier's events, not to the record), or nothing when the system has no answer for the handle
// (result is the call's return value).
std::optional<DialState> queriedDialState(quint32 result, quint32 rasState);

} // namespace qovane
