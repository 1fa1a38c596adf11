#include "adapters/windows/WinHotkeyService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace qovane {
namespace {

// Another registration on another thread, as another program would hold a key. The system
// refuses a key to everyone while one registration holds it. Given up again on destruction.
class KeyHolder {
public:
    explicit KeyHolder(unsigned int virtualKey) {
        std::promise<bool> granted;
        std::future<bool> answer = granted.get_future();
        thread_ = std::thread([this, virtualKey, &granted] {
            MSG message;
            // The thread's queue, which the press of a held key would go to.
            PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
            const bool held = RegisterHotKey(nullptr, 1, 0, virtualKey);
            granted.set_value(held);
            release_.get_future().wait();
            if (held)
                UnregisterHotKey(nullptr, 1);
        });
        granted_ = answer.get();
    }
    ~KeyHolder() {
        release_.set_value();
        thread_.join();
    }

    bool granted() const { return granted_; }

private:
    std::promise<void> release_;
    std::thread thread_;
    bool granted_ = false;
};

bool isFree(unsigned int virtualKey) {
    return KeyHolder(virtualKey).granted();
}

unsigned int virtualKey(const char* keyName) {
    return *hotkeyVirtualKey(QString::fromLatin1(keyName));
}

TEST(HotkeyVirtualKeyTest, EveryOfferedNameHasItsKeyAndNoOtherNameHasOne) {
    const struct {
        const char* name;
        unsigned int key;
    } keys[] = {{"F6", 0x75},  {"F7", 0x76},  {"F8", 0x77},   {"F9", 0x78}, {"F10", 0x79},
                {"F11", 0x7A}, {"F12", 0x7B}, {"HOME", 0x24}, {"END", 0x23}};
    for (const auto& key : keys)
        EXPECT_EQ(hotkeyVirtualKey(QString::fromLatin1(key.name)), key.key) << key.name;
    for (const char* name : {"f6", "Home", "F5", "F13", " F6", ""})
        EXPECT_EQ(hotkeyVirtualKey(QString::fromLatin1(name)), std::nullopt) << name;
}

class WinHotkeyServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        service_ = std::make_unique<WinHotkeyService>();
        service_->setPressedHandler([this](int id) { presses_.push_back(id); });
    }

    // Presses and releases each key in turn through the system's input, as a person would.
    static void press(const std::vector<const char*>& keyNames) {
        std::vector<INPUT> inputs;
        for (const char* name : keyNames) {
            for (DWORD flags : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
                INPUT input{};
                input.type = INPUT_KEYBOARD;
                input.ki.wVk = WORD(virtualKey(name));
                input.ki.dwFlags = flags;
                inputs.push_back(input);
            }
        }
        ASSERT_EQ(SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)), inputs.size());
    }

    // The presses delivered once `count` have arrived (or once the wait, there only to stop a
    // hang, runs out). It returns as soon as the count is reached, so a press that must not
    // arrive is pressed before one that must: the system keeps the order of input.
    std::vector<int> presses(std::size_t count) {
        // A shortfall shows in the comparison that follows.
        static_cast<void>(testing::waitUntil([&] { return presses_.size() >= count; }, 10000));
        return presses_;
    }

    std::unique_ptr<WinHotkeyService> service_;
    std::vector<int> presses_;
};

TEST_F(WinHotkeyServiceTest, EveryOfferedKeyArrivesWithTheIdItWasRegisteredUnder) {
    std::vector<const char*> keys;
    std::vector<int> ids;
    for (QLatin1String name : kHotkeyNames) {
        ids.push_back(100 + int(ids.size()));
        ASSERT_TRUE(service_->registerHotkey(ids.back(), name)) << name.data();
        keys.push_back(name.data());
    }
    press(keys);
    EXPECT_EQ(presses(ids.size()), ids);
}

TEST_F(WinHotkeyServiceTest, ReleasedKeyNoLongerArrivesAndIsFreeForOthers) {
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F6")));
    ASSERT_TRUE(service_->registerHotkey(2, QStringLiteral("F9")));
    service_->unregisterHotkey(1);
    service_->unregisterHotkey(1);
    service_->unregisterHotkey(3);
    press({"F6", "F9"});
    EXPECT_EQ(presses(1), std::vector<int>{2});
    EXPECT_TRUE(isFree(VK_F6));
    EXPECT_FALSE(isFree(VK_F9));
}

TEST_F(WinHotkeyServiceTest, DestroyingTheServiceReleasesItsKeys) {
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F6")));
    ASSERT_TRUE(service_->registerHotkey(2, QStringLiteral("END")));
    service_.reset();
    EXPECT_TRUE(isFree(VK_F6));
    EXPECT_TRUE(isFree(VK_END));
}

TEST_F(WinHotkeyServiceTest, KeyAnotherRegistrationHoldsIsRefusedUntilItIsGivenUp) {
    {
        const KeyHolder holder(VK_F7);
        ASSERT_TRUE(holder.granted());
        EXPECT_FALSE(service_->registerHotkey(1, QStringLiteral("F7")));
    }
    EXPECT_TRUE(service_->registerHotkey(1, QStringLiteral("F7")));
}

TEST_F(WinHotkeyServiceTest, KeyOrNameItCannotHoldIsRefused) {
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F6")));
    for (const char* refused : {"F6", "f8", "F5", "Home", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(service_->registerHotkey(2, QString::fromLatin1(refused)));
    }
    EXPECT_TRUE(isFree(VK_F8)) << "a refused name registers no key";
    // F8 first: a press of it would arrive before the F6 that ends the wait.
    press({"F8", "F6"});
    EXPECT_EQ(presses(1), std::vector<int>{1});
}

TEST_F(WinHotkeyServiceTest, RegisteringAnIdAgainMovesItsKey) {
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F6")));
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F8")));
    press({"F6", "F8"});
    EXPECT_EQ(presses(1), std::vector<int>{1});
    EXPECT_TRUE(isFree(VK_F6));

    // Also a refused key leaves the id without its old one.
    ASSERT_TRUE(service_->registerHotkey(2, QStringLiteral("F10")));
    EXPECT_FALSE(service_->registerHotkey(1, QStringLiteral("F10")));
    EXPECT_TRUE(isFree(VK_F8));
}

TEST_F(WinHotkeyServiceTest, PressesOfOtherRegistrationsOnTheThreadAreLeftAlone) {
    ASSERT_TRUE(service_->registerHotkey(1, QStringLiteral("F6")));
    // Someone else's hotkey on the same thread, under an id the service did not hand out.
    ASSERT_TRUE(RegisterHotKey(nullptr, 0xBFFF, 0, VK_F11));
    press({"F11", "F6"});
    EXPECT_EQ(presses(1), std::vector<int>{1});
    UnregisterHotKey(nullptr, 0xBFFF);
}

} // namespace
} // namespace qovane
