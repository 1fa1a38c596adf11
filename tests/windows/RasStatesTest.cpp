/*
 * Tests how RAS connection states become DialState values, and how RasDialer takes notifications.
 * dialProgressOf maps a system state to a DialProgress. notifiedDialState lets a non-zero error
 * override any state. queriedDialState gives nothing unless the status query succeeded.
 * RasDialer::notify, called from a foreign thread with a dialer's callbackId, records the state at
 * once and queues the state-changed hook for the application thread. It answers false once that
 * dialer is destroyed, and the hook then never runs.
 */
#include "adapters/windows/RasStates.h"
#include "adapters/windows/RasDialer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <thread>
#include <vector>

namespace qovane {

// Defined in qovane so that gtest finds it by argument-dependent lookup and prints readable
// DialState values in failures.
void PrintTo(const DialState& state, std::ostream* out) {
    *out << "{progress " << int(state.progress) << ", error " << state.error << "}";
}

namespace {

TEST(RasStates, ProgressOfTheSystemsDialSteps) {
    struct Case {
        quint32 rasState;
        DialProgress progress;
    };
    const Case cases[] = {
        {RASCS_OpenPort, DialProgress::Connecting},
        {RASCS_ConnectDevice, DialProgress::Connecting},
        {RASCS_AllDevicesConnected, DialProgress::Connecting},
        {RASCS_Authenticate, DialProgress::Authenticating},
        {RASCS_AuthRetry, DialProgress::Authenticating},
        {RASCS_Authenticated, DialProgress::Authenticating},
        {RASCS_StartAuthentication, DialProgress::Authenticating},
        {RASCS_Projected, DialProgress::Connecting},
        {RASCS_SubEntryDisconnected, DialProgress::Connecting},
        {24, DialProgress::Connecting}, // applying settings, which later systems report
        {RASCS_Interactive, DialProgress::Connecting},
        {RASCS_RetryAuthentication, DialProgress::Authenticating},
        {RASCS_Connected, DialProgress::Connected},
        {RASCS_Disconnected, DialProgress::Disconnected},
        {RASCS_Disconnected + 1, DialProgress::Unknown},
        {0xFFFFFFFF, DialProgress::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rasState);
        EXPECT_EQ(dialProgressOf(c.rasState), c.progress);
    }
}

TEST(RasStates, AnErrorInANotificationEndsTheDialWithItsCode) {
    struct Case {
        quint32 rasState;
        quint32 error;
        DialState recorded;
    };
    const Case cases[] = {
        {RASCS_Authenticate, 0, {DialProgress::Authenticating, 0}},
        {RASCS_Connected, 0, {DialProgress::Connected, 0}},
        {RASCS_Authenticate, 691, {DialProgress::Disconnected, 691}},
        {RASCS_ConnectDevice, 800, {DialProgress::Disconnected, 800}},
        // The state that comes with an error does not matter, not even "connected".
        {RASCS_Connected, 619, {DialProgress::Disconnected, 619}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // With a non-zero error the result is always Disconnected with that code, whatever state
        // came with it.
        EXPECT_EQ(notifiedDialState(c.rasState, c.error), c.recorded);
    }
}

TEST(RasStates, AStatusQueryWithoutAnAnswerHasNoState) {
    // Any result other than ERROR_SUCCESS gives nullopt, even when the state says connected.
    EXPECT_EQ(queriedDialState(ERROR_INVALID_HANDLE, RASCS_Connected), std::nullopt);
    EXPECT_EQ(queriedDialState(ERROR_NOT_ENOUGH_MEMORY, RASCS_Connected), std::nullopt);
    EXPECT_EQ(queriedDialState(ERROR_SUCCESS, RASCS_Connected), (DialState{DialProgress::Connected, 0}));
    EXPECT_EQ(queriedDialState(ERROR_SUCCESS, RASCS_Disconnected), (DialState{DialProgress::Disconnected, 0}));
}

// The system's part: notifications from a thread of its own.
void notifyFromAnotherThread(quint64 callbackId, const std::vector<std::pair<quint32, quint32>>& events,
                             std::vector<bool>* answers = nullptr) {
    // A plain std::thread, not a Qt thread, so the calls arrive as they would from the system's
    // own thread.
    std::thread system([&] {
        for (const auto& [state, error] : events) {
            const bool answer = RasDialer::notify(callbackId, state, error);
            if (answers)
                answers->push_back(answer);
        }
    });
    // Joining before returning makes sure every notification has finished before the test checks
    // anything.
    system.join();
}

TEST(RasDialerNotifier, RecordsTheLatestEventAndHandsEveryOneToTheDialersThread) {
    RasDialer dialer(QStringLiteral("C:\\qovane-tests\\unused.pbk"));
    std::vector<DialState> handed;
    std::vector<bool> onDialerThread;
    dialer.setOnStateChanged([&](const DialState& state) {
        handed.push_back(state);
        // Records whether the hook ran on the application's main thread.
        onDialerThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    });

    std::vector<bool> answers;
    notifyFromAnotherThread(dialer.callbackId(),
                            {{RASCS_OpenPort, 0}, {RASCS_Authenticate, 0}, {RASCS_Authenticate, 691}}, &answers);
    // The latest state is already recorded when notify returns, before any queued event has run.
    EXPECT_EQ(dialer.dialState(), (DialState{DialProgress::Disconnected, 691}));
    EXPECT_TRUE(handed.empty()) << "the hook ran on the system's thread";
    EXPECT_EQ(answers, std::vector<bool>(3, true)) << "the system stops notifying when told the dialer is gone";

    // Running the event loop once delivers the three queued hook calls in the order they were
    // notified.
    QCoreApplication::processEvents();
    const std::vector<DialState> expected{
        {DialProgress::Connecting, 0}, {DialProgress::Authenticating, 0}, {DialProgress::Disconnected, 691}};
    EXPECT_EQ(handed, expected);
    EXPECT_EQ(onDialerThread, std::vector<bool>(3, true));
}

TEST(RasDialerNotifier, EachDialerHearsOnlyItsOwnDials) {
    RasDialer first(QStringLiteral("C:\\qovane-tests\\unused.pbk"));
    RasDialer second(QStringLiteral("C:\\qovane-tests\\unused.pbk"));
    // Notifications are routed by callbackId, so distinct ids are a precondition for the check
    // below.
    ASSERT_NE(first.callbackId(), second.callbackId());
    notifyFromAnotherThread(second.callbackId(), {{RASCS_Connected, 0}});
    // The first dialer keeps its default-constructed state.
    EXPECT_EQ(first.dialState(), DialState{});
    EXPECT_EQ(second.dialState(), (DialState{DialProgress::Connected, 0}));
}

TEST(RasDialerNotifier, ANotificationAfterTheDialerIsGoneFindsNothing) {
    // Holds the id after the dialer goes out of scope, so a notification for a destroyed dialer
    // can be sent.
    quint64 callbackId = 0;
    int hookRuns = 0;
    {
        RasDialer dialer(QStringLiteral("C:\\qovane-tests\\unused.pbk"));
        dialer.setOnStateChanged([&](const DialState&) { ++hookRuns; });
        callbackId = dialer.callbackId();
        // Queued for the dialer's thread, which only gets to it after the dialer is gone.
        notifyFromAnotherThread(callbackId, {{RASCS_Connected, 0}});
    }
    std::vector<bool> answers;
    notifyFromAnotherThread(callbackId, {{RASCS_Disconnected, 0}}, &answers);
    QCoreApplication::processEvents();
    // Once the dialer is gone, notify answers false.
    EXPECT_EQ(answers, std::vector<bool>{false});
    // The hook call queued while the dialer existed must not run after the dialer is destroyed
    // either.
    EXPECT_EQ(hookRuns, 0);
}

} // namespace
} // namespace qovane
