#pragma once

#include "core/ports/DialServices.h"
#include "core/ports/RouteTable.h"

#include <QDBusMessage>
#include <QString>

#include <functional>

namespace qovane {

class ClientSession;
class Ipv6Holds;
class KeptLockouts;

// What a call may look at beyond the caller's own session.
struct CallContext {
    ClientSession& session;
    KeptLockouts& keptLockouts;
    Ipv6Holds& ipv6;
    DialServices& dialServices;
    // Whether another client that is still on the bus made this change; it is theirs to undo.
    std::function<bool(const ForwardRow&)> routeAddedByAnother;
    std::function<bool(const QString& adapter)> dnsChangedByAnother;
};

// The answer to one call whose signature has been checked already: the reply, or an error when
// an argument is refused (then nothing has changed).
QDBusMessage answerCall(const QDBusMessage& call, CallContext& context);

} // namespace qovane
