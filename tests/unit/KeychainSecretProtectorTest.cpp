#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"

#include "adapters/linux/KeychainSecretProtector.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// The keyring answers through the running event loop, with or without a Secret Service on the
// session bus: every wait ends. Nothing is written, so a developer's keyring stays as it is.
TEST(KeychainSecretProtector, EveryAnswerArrivesWithoutANestedLoop) {
    KeychainSecretProtector protector;
    QCoro::Task<bool> available = protector.isAvailable();
    ASSERT_TRUE(testing::waitUntil([&] { return available.isReady(); }, 30000));
    const bool first = QCoro::waitFor(available);
    EXPECT_EQ(QCoro::waitFor(protector.isAvailable()), first) << "the answer is remembered";

    QCoro::Task<std::optional<QString>> garbage = protector.unprotect(QByteArrayLiteral("not-a-keyring-reference"));
    EXPECT_TRUE(garbage.isReady()) << "a value that names no key is refused without asking";
    EXPECT_EQ(QCoro::waitFor(garbage), std::nullopt);

    QCoro::Task<std::optional<QString>> unknown =
        protector.unprotect(QByteArrayLiteral("keyring:qovane-test-key-that-is-never-written"));
    ASSERT_TRUE(testing::waitUntil([&] { return unknown.isReady(); }, 30000));
    EXPECT_EQ(QCoro::waitFor(unknown), std::nullopt);
}

} // namespace
} // namespace qovane
