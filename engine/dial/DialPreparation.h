#pragma once

#include "engine/common/FlowSlot.h"
#include "engine/dial/DialEntryBuilder.h"

#include <QtGlobal>

#include <QCoroTask>

namespace qovane {

class ConnectionView;
class DialServices;
class Dialer;
class Localizer;
class Scheduler;
struct DialSession;

struct DialPreparationContext {
    DialSession& dial;
    Dialer& dialer;
    DialServices& services;
    Scheduler& scheduler;
    ConnectionView& view;
    const Localizer& localizer;
};

// The temporary phonebook entry every attempt dials through, and the one-time preparation of
// the system for L2TP without IPsec.
class DialPreparation {
public:
    // How long a hang-up may take before the entry is removed anyway, and how often it is asked.
    static constexpr int hangUpWaitMs = 3000;
    static constexpr int hangUpPollMs = 50;

    explicit DialPreparation(DialPreparationContext context) : context_(context) {}

    // Writes the session's entry for its server, then its credentials; the device name follows
    // the interface language. 0 or the first error code.
    quint32 writeDialEntry(DialProtocol protocol, bool strongEncryption, int languageMode);

    // Hangs up the session's connection and removes whatever is left of its entry (hanging up
    // a connection still using it). Never fails.
    void removeDialEntry();

    // False when the system cannot dial L2TP. The first time, the setting is made, the user is
    // told and the dial-up services are restarted (about 16 seconds, everything else runs on). A
    // setting the client cannot read throws FlowError. The caller asks its own ticket afterwards.
    QCoro::Task<bool> prepareL2tp();

    // The hidden menu command that runs the restart on demand.
    QCoro::Task<> forceL2tpSettings();
    // A forced restart still waiting tells nothing once it ends.
    void cancel() { forcedRestart_.cancel(); }

private:
    void hangUpAndWait(quint64 handle);

    DialPreparationContext context_;
    FlowSlot forcedRestart_;
};

} // namespace qovane
