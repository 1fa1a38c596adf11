#include "adapters/linux/X11HotkeyService.h"
#include "adapters/linux/X11Keys.h"
#include "tests/engine/RotationRig.h"
#include "tests/x11/XvfbServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qovane {
namespace {

constexpr std::array<uint16_t, 4> kAllLockStates{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                 XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// xdotool's spelling of the panel's key names.
QString xdotoolName(const QString& keyName) {
    if (keyName == QLatin1String("HOME"))
        return QStringLiteral("Home");
    if (keyName == QLatin1String("END"))
        return QStringLiteral("End");
    return keyName;
}

// Another program on the same server, to hold keys and to read the keyboard state.
class OtherClient {
public:
    explicit OtherClient(const QString& displayName)
        : connection_(xcb_connect(displayName.toLocal8Bit().constData(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    // True when the server granted every combination; one already held by this client is
    // granted again.
    bool grab(const QString& keyName, const std::vector<uint16_t>& modifierStates) {
        bool granted = true;
        for (xcb_keycode_t keycode : unmodifiedKeycodes(connection_, *hotkeyKeysym(keyName))) {
            for (uint16_t modifiers : modifierStates) {
                xcb_generic_error_t* error =
                    xcb_request_check(connection_, xcb_grab_key_checked(connection_, false, root_, modifiers, keycode,
                                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
                granted = granted && !error;
                std::free(error);
            }
        }
        return granted;
    }

    bool grabAll(const QString& keyName) { return grab(keyName, {kAllLockStates.begin(), kAllLockStates.end()}); }

    uint16_t modifierState() {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
        const uint16_t state = reply ? reply->mask : 0;
        std::free(reply);
        return state;
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

class X11HotkeyServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "xdotool is not installed, so no key can be pressed";
        if (xvfb_.displayName().isEmpty())
            GTEST_SKIP() << "no virtual X server: " << xvfb_.failure().toStdString();
        service_ = std::make_unique<X11HotkeyService>(xvfb_.displayName());
        ASSERT_TRUE(service_->isConnected());
        service_->setPressedHandler([this](int id) { presses_.push_back(id); });
    }

    // Presses and releases each key in turn, as a person at the keyboard would.
    void press(const QStringList& keys) {
        QProcess xdotool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xvfb_.displayName());
        xdotool.setProcessEnvironment(environment);
        xdotool.start(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    // The presses delivered once `count` have arrived (or once the wait, there only to stop a
    // hang, runs out). It returns as soon as the count is reached, so a press that must not
    // arrive is pressed before one that must: X keeps the order of events.
    std::vector<int> presses(std::size_t count) {
        // A shortfall shows in the comparison that follows.
        static_cast<void>(QTest::qWaitFor([&] { return presses_.size() >= count; }, waitMs));
        return presses_;
    }

    static constexpr int waitMs = 10000;

    XvfbServer xvfb_;
    std::unique_ptr<X11HotkeyService> service_;
    std::vector<int> presses_;
};

TEST_F(X11HotkeyServiceTest, EveryOfferedKeyArrivesWithTheIdItWasRegisteredUnder) {
    QStringList keys;
    std::vector<int> ids;
    for (QLatin1String name : kHotkeyNames) {
        ids.push_back(100 + static_cast<int>(ids.size()));
        ASSERT_TRUE(service_->registerHotkey(ids.back(), name)) << name.data();
        keys.append(xdotoolName(name));
    }
    press(keys);
    EXPECT_EQ(presses(ids.size()), ids);
}

TEST_F(X11HotkeyServiceTest, NumLockAndCapsLockDoNotHideThePress) {
    const struct {
        QStringList locks;
        uint16_t state;
    } cases[] = {
        {{QStringLiteral("Num_Lock")}, XCB_MOD_MASK_2},
        {{QStringLiteral("Caps_Lock")}, XCB_MOD_MASK_LOCK},
        {{QStringLiteral("Num_Lock"), QStringLiteral("Caps_Lock")}, XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK},
    };
    constexpr uint16_t kLocks = XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK;
    ASSERT_TRUE(service_->registerHotkey(7, QStringLiteral("F6")));
    OtherClient observer(xvfb_.displayName());
    std::vector<int> expected;
    for (const auto& lockCase : cases) {
        SCOPED_TRACE(lockCase.locks.join(QLatin1Char('+')).toStdString());
        press(lockCase.locks + QStringList{QStringLiteral("F6")});
        expected.push_back(7);
        EXPECT_EQ(presses(expected.size()), expected);
        // Without the locks really on, the case would prove nothing.
        EXPECT_EQ(observer.modifierState() & kLocks, lockCase.state);
        press(lockCase.locks);
        // Each xdotool run is a client of its own, and the server may serve the next one first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (observer.modifierState() & kLocks) == 0; }, waitMs));
    }
}

// A press the service must not deliver is followed by one it must: X keeps the order of
// events, so the first would have arrived before the second.
TEST_F(X11HotkeyServiceTest, ReleasedKeyNoLongerArrivesAndIsFreeForOthers) {
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F6")));
    ASSERT_TRUE(service_->registerHotkey(2, QStringLiteral("F9")));
    service_->unregisterHotkey(1);
    service_->unregisterHotkey(1);
    press({QStringLiteral("F6"), QStringLiteral("F9")});
    EXPECT_EQ(presses(1), std::vector<int>{2});
    EXPECT_TRUE(OtherClient(xvfb_.displayName()).grabAll(QStringLiteral("F6")));
}

TEST_F(X11HotkeyServiceTest, DestroyingTheServiceReleasesItsKeys) {
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F6")));
    service_.reset();
    EXPECT_TRUE(OtherClient(xvfb_.displayName()).grabAll(QStringLiteral("F6")));
}

// A key for each case: a holder's grabs end only some time after it disconnects.
TEST_F(X11HotkeyServiceTest, KeyAnotherProgramHoldsIsRefusedAndLeftToIt) {
    const struct {
        const char* key;
        std::vector<uint16_t> heldStates;
    } cases[] = {
        {"F7", {0}},
        {"F10", {XCB_MOD_MASK_2}},
        {"END", {XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK}},
    };
    OtherClient holder(xvfb_.displayName());
    for (const auto& holdCase : cases) {
        const QString key = QString::fromLatin1(holdCase.key);
        SCOPED_TRACE(holdCase.key);
        ASSERT_TRUE(holder.grab(key, holdCase.heldStates));

        EXPECT_FALSE(service_->registerHotkey(1, key));
        // The combinations granted before the refusal are given back, so the holder can take
        // all of them.
        EXPECT_TRUE(holder.grabAll(key));
    }
}

TEST_F(X11HotkeyServiceTest, KeyOrNameItCannotHoldIsRefused) {
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F6")));
    for (const char* refused : {"F6", "f8", "F5", "Home", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(service_->registerHotkey(2, QString::fromLatin1(refused)));
    }
    // The refused F8 first: a press of it would arrive before the F6 that ends the wait.
    press({QStringLiteral("F8"), QStringLiteral("F6")});
    EXPECT_EQ(presses(1), std::vector<int>{1});
}

TEST_F(X11HotkeyServiceTest, RegisteringAnIdAgainMovesItsGrab) {
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F6")));
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F8")));
    press({QStringLiteral("F6"), QStringLiteral("F8")});
    EXPECT_EQ(presses(1), std::vector<int>{1});

    OtherClient other(xvfb_.displayName());
    EXPECT_TRUE(other.grabAll(QStringLiteral("F6")));
    // Also a refused key leaves the id without its old one.
    ASSERT_FALSE(service_->registerHotkey(1, QStringLiteral("F6")));
    EXPECT_TRUE(other.grabAll(QStringLiteral("F8")));
}

TEST(X11HotkeyServiceWithoutServerTest, RefusesEveryKey) {
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    X11HotkeyService withoutDisplay;
    if (!display.isNull())
        qputenv("DISPLAY", display);
    // No server listens on the last display number.
    X11HotkeyService unreachable(QStringLiteral(":65535"));
    for (X11HotkeyService* service : {&withoutDisplay, &unreachable}) {
        EXPECT_FALSE(service->isConnected());
        EXPECT_FALSE(service->registerHotkey(1, QStringLiteral("F6")));
        service->unregisterHotkey(1);
    }
}

// The whole way of a press: the X server, the adapter, the one-click change of the line.
TEST_F(X11HotkeyServiceTest, F6RunsTheOneClickChange) {
    testing::RotationRig rig;
    rig.enableHotkey();
    rig.connectTo(QStringLiteral("A"));
    service_->setPressedHandler([&rig](int id) { rig.rotation.hotKeyDown(id); });
    ASSERT_TRUE(service_->registerHotkey(SessionSettings::kHotkeyId, QStringLiteral("F6")));
    press({QStringLiteral("F6")});
    // The change starts at the press and dials after its pause, in the rig's virtual time.
    ASSERT_TRUE(QTest::qWaitFor([&rig] { return rig.rotation.coolingDown(); }, waitMs));
    rig.scheduler.advance(IpRotation::redialPauseMs);
    EXPECT_EQ(rig.dialledLine(), "B");
}

} // namespace
} // namespace qovane
