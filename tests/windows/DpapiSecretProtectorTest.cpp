/*
 * Tests DpapiSecretProtector, which seals a QString into an opaque byte blob and opens it again,
 * both through QCoro tasks. The tests expect these tasks to be finished as soon as they are
 * created. Every secret, including empty, non-BMP and long ones, must come back unchanged, and its
 * UTF-16 bytes must not appear in the blob. A blob with any of its last 48 bytes altered, a
 * truncated, empty or non-blob input, or a blob sealed directly with CryptProtectData without the
 * protector's purpose must all be refused with nullopt.
 */
#include "adapters/windows/DpapiSecretProtector.h"
#include "tests/support/QtPrinters.h"

#include <windows.h>

#include <dpapi.h>

#include <gtest/gtest.h>

namespace qovane {
namespace {

// The bytes are the raw UTF-16 code units, two per unit in host order. For example, the emoji
// secret's surrogate pair yields four bytes.
QByteArray utf16Bytes(const QString& text) {
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Sealed as any other program of this user could seal it: without this program's purpose.
QByteArray sealedWithoutPurpose(const QString& secret) {
    // in points into plain's buffer, so plain must stay alive until CryptProtectData returns.
    QByteArray plain = utf16Bytes(secret);
    DATA_BLOB in{DWORD(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
    DATA_BLOB out{};
    // No description, no optional entropy and no prompt struct are passed.
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than show any UI. On failure an empty
    // array is returned, which the caller asserts against.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return {};
    // The output buffer is allocated by DPAPI and belongs to the caller, so it is copied out
    // before LocalFree releases it.
    const QByteArray sealed(reinterpret_cast<const char*>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return sealed;
}

TEST(DpapiSecretProtectorTest, EverySecretComesBackAsItWasAndIsNotReadableInTheBlob) {
    const QString secrets[] = {
        QString(),
        QStringLiteral("p"),
        QStringLiteral("correct horse battery staple"),
        QStringLiteral("密码 with spaces\t\n"),
        QStringLiteral("\U0001F600 outside the basic plane"),
        QString(1000, u'x'),
    };
    DpapiSecretProtector protector;
    QCoro::Task<bool> available = protector.isAvailable();
    // The task must already be finished, so waitFor only collects its result.
    ASSERT_TRUE(available.isReady()) << "nothing to wait for";
    ASSERT_TRUE(QCoro::waitFor(available));
    for (const QString& secret : secrets) {
        // The trace label is limited to 40 characters so the 1000-character secret does not flood
        // the output.
        SCOPED_TRACE(secret.left(40).toStdString());
        QCoro::Task<std::optional<QByteArray>> protecting = protector.protect(secret);
        EXPECT_TRUE(protecting.isReady());
        const std::optional<QByteArray> sealed = QCoro::waitFor(protecting);
        ASSERT_TRUE(sealed.has_value());
        // Empty and one-character secrets are skipped: an empty array is contained in anything,
        // and two bytes could occur in the ciphertext by chance.
        if (secret.size() > 1) {
            EXPECT_FALSE(sealed->contains(utf16Bytes(secret))) << "the secret lies in the blob in the clear";
        }
        EXPECT_EQ(QCoro::waitFor(protector.unprotect(*sealed)), secret);
    }
}

// The blob ends with the encrypted secret and its signature; whatever DPAPI version or
// algorithm made it, the last 48 bytes lie within them.
TEST(DpapiSecretProtectorTest, AlteredOrForeignBlobsAreRefused) {
    DpapiSecretProtector protector;
    const std::optional<QByteArray> sealed = QCoro::waitFor(protector.protect(QStringLiteral("hunter2")));
    ASSERT_TRUE(sealed.has_value());
    // More than 48 bytes are needed so the flip loop's start index stays positive and inside the
    // blob.
    ASSERT_GT(sealed->size(), 48);
    const QByteArray foreign = sealedWithoutPurpose(QStringLiteral("hunter2"));
    ASSERT_FALSE(foreign.isEmpty());

    // Each iteration flips the lowest bit of one byte in a fresh copy, so every refusal is caused
    // by that single byte alone.
    for (qsizetype index = sealed->size() - 48; index < sealed->size(); ++index) {
        QByteArray altered = *sealed;
        altered[index] = char(altered[index] ^ 0x01);
        EXPECT_EQ(QCoro::waitFor(protector.unprotect(altered)), std::nullopt) << "flipped bit in byte " << index;
    }
    const struct {
        const char* label;
        QByteArray value;
    } refused[] = {
        {"cut short", sealed->chopped(1)},
        {"empty", QByteArray()},
        {"not a blob", QByteArrayLiteral("hunter2")},
        {"another program's blob", foreign},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(QCoro::waitFor(protector.unprotect(c.value)), std::nullopt);
    }
    // After all the refusals, the untouched blob still opens, which shows the refusals came from
    // the changes and not from a protector that stopped working.
    EXPECT_EQ(QCoro::waitFor(protector.unprotect(*sealed)), QStringLiteral("hunter2")) << "the original still opens";
}

} // namespace
} // namespace qovane
