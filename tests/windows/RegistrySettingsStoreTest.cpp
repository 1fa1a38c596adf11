/*
 * Tests RegistrySettingsStore together with the registry helpers it is built on: open, create,
 * query, set and tree delete. The fixture sends both settings scopes to separate scratch keys
 * under HKEY_CURRENT_USER, using the 32-bit view. Each test's keys sit under a fresh UUID. Values
 * are mostly written through one store and read through a new one, then compared with the raw type
 * and bytes the helpers return. This checks what any other registry reader would see. The cases
 * cover type round trips, values planted by others, missing keys, malformed paths, case-blind
 * names and the default store's placement. TearDown deletes the whole tree and checks that it is
 * gone.
 */
#include "adapters/windows/RegistrySettingsStore.h"
#include "tests/support/QtPrinters.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace qovane {
namespace {

constexpr auto kUser = SettingsScope::CurrentUser;
constexpr auto kMachine = SettingsScope::LocalMachine;
// Resolved below the scratch user base, not from the root of HKEY_CURRENT_USER.
const QString kKey = QStringLiteral("Software\\qvdtpubsoft");
// Shared parent of every run's keys.
const QString kTestParent = QStringLiteral("Software\\QovaneTest");

// Each of the 256 byte values once, in order, so binary data containing zeros and high bytes must
// survive unchanged.
QByteArray allBytes() {
    QByteArray bytes;
    for (int byte = 0; byte < 256; ++byte)
        bytes += char(byte);
    return bytes;
}

// Both scopes live in keys of the test's own under HKEY_CURRENT_USER, removed afterwards.
class RegistrySettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // Both bases are created in the 32-bit view, the same view every helper call in these
        // tests uses; a failed ASSERT in SetUp skips the test body.
        for (const QString& base : {userBase(), machineBase()})
            ASSERT_TRUE(createRegistryKey(HKEY_CURRENT_USER, base, KEY_QUERY_VALUE | kRegistry32BitView).key.isOpen());
    }

    void TearDown() override {
        // Deleting and then seeing ERROR_FILE_NOT_FOUND proves the tree is really gone.
        EXPECT_TRUE(deleteRegistryTree(HKEY_CURRENT_USER, base, kRegistry32BitView));
        EXPECT_EQ(openRegistryKey(HKEY_CURRENT_USER, base, KEY_QUERY_VALUE | kRegistry32BitView).status,
                  ERROR_FILE_NOT_FOUND);
        // Only goes when no other run still has keys under it.
        RegDeleteKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t*>(kTestParent.utf16()), kRegistry32BitView,
                        0);
    }

    QString userBase() const { return base + QStringLiteral("\\user"); }
    QString machineBase() const { return base + QStringLiteral("\\machine"); }
    std::unique_ptr<RegistrySettingsStore> freshStore() const {
        // Explicit places route CurrentUser to userBase and LocalMachine to machineBase, both
        // under HKEY_CURRENT_USER.
        return std::make_unique<RegistrySettingsStore>(RegistrySettingsStore::Place{HKEY_CURRENT_USER, userBase()},
                                                       RegistrySettingsStore::Place{HKEY_CURRENT_USER, machineBase()});
    }

    // The value as every other reader of the registry sees it.
    std::optional<RegistryData> rawValue(const QString& keyPath, const QString& name) const {
        const RegistryKeyResult opened =
            openRegistryKey(HKEY_CURRENT_USER, userBase() + u'\\' + keyPath, KEY_QUERY_VALUE | kRegistry32BitView);
        return opened.key.isOpen() ? queryRegistryValue(opened.key.handle(), name) : std::nullopt;
    }

    void plant(const QString& keyPath, const QString& name, const RegistryData& data) const {
        const RegistryKeyResult opened =
            createRegistryKey(HKEY_CURRENT_USER, userBase() + u'\\' + keyPath, KEY_SET_VALUE | kRegistry32BitView);
        ASSERT_TRUE(opened.key.isOpen());
        ASSERT_TRUE(setRegistryValue(opened.key.handle(), name, data));
    }

    // Evaluated once per fixture object, and GoogleTest makes a new fixture object for each test,
    // so no two tests share keys.
    const QString base = kTestParent + u'\\' + QUuid::createUuid().toString(QUuid::WithoutBraces);
};

TEST_F(RegistrySettingsStoreTest, EveryTypeSurvivesARoundTripAsItsRegistryType) {
    const struct {
        const char* label;
        QString name;
        SettingsValue value;
        DWORD registryType;
    } cases[] = {
        {"empty text", "empty", SettingsValue::ofText(""), REG_SZ},
        {"plain text", "plain", SettingsValue::ofText("hello world"), REG_SZ},
        {"line breaks and controls", "lines", SettingsValue::ofText(QString::fromUtf8("one\ntwo\r\n\t\x01\x7f", 12)),
         REG_SZ},
        {"Chinese", "chinese", SettingsValue::ofText(QStringLiteral("简体中文 繁體中文")), REG_SZ},
        {"outside the basic plane", "emoji", SettingsValue::ofText(QStringLiteral("\U0001F600\U00020000")), REG_SZ},
        {"Chinese name", QStringLiteral("线路"), SettingsValue::ofText("name"), REG_SZ},
        {"default value", "", SettingsValue::ofText("default"), REG_SZ},
        {"zero", "zero", SettingsValue::ofNumber(0), REG_DWORD},
        {"one", "savepassword", SettingsValue::ofNumber(1), REG_DWORD},
        {"largest number", "largest", SettingsValue::ofNumber(0xFFFFFFFF), REG_DWORD},
        {"empty bytes", "nobytes", SettingsValue::ofBinary({}), REG_BINARY},
        {"every byte", "bytes", SettingsValue::ofBinary(allBytes()), REG_BINARY},
    };

    auto writer = freshStore();
    // The key is created first because a write never creates its key.
    ASSERT_TRUE(writer->createKey(kUser, kKey));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(writer->writeValue(kUser, kKey, c.name, c.value));
        // Read back through a new store, so the value comes from the registry and not from the
        // writer.
        EXPECT_EQ(freshStore()->readValue(kUser, kKey, c.name), c.value);
        const std::optional<RegistryData> raw = rawValue(kKey, c.name);
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(raw->type, c.registryType);
    }
    // Other programs read a REG_SZ up to its terminator, so it must be there.
    EXPECT_EQ(rawValue(kKey, "plain")->bytes, QByteArray("h\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d\0\0\0", 24));
    // The largest DWORD is four 0xff bytes, so the number is stored as 32 bits with nothing cut
    // off.
    EXPECT_EQ(rawValue(kKey, "largest")->bytes, QByteArray("\xff\xff\xff\xff", 4));
}

TEST_F(RegistrySettingsStoreTest, ValuesTheStoreDoesNotWriteReadAsNothing) {
    const struct {
        const char* label;
        RegistryData planted;
        std::optional<SettingsValue> expected;
    } cases[] = {
        {"expandable text", {REG_EXPAND_SZ, registryDataFromText("%TEMP%")}, std::nullopt},
        {"text list", {REG_MULTI_SZ, QByteArray("a\0\0\0\0\0", 6)}, std::nullopt},
        {"64-bit number", {REG_QWORD, QByteArray(8, '\1')}, std::nullopt},
        {"big-endian number", {REG_DWORD_BIG_ENDIAN, QByteArray(4, '\1')}, std::nullopt},
        {"untyped", {REG_NONE, QByteArray("x", 1)}, std::nullopt},
        {"short number", {REG_DWORD, QByteArray(3, '\1')}, std::nullopt},
        {"long number", {REG_DWORD, QByteArray(5, '\1')}, std::nullopt},
        {"text with half a character", {REG_SZ, QByteArray("a\0b", 3)}, std::nullopt},
        // Written by others without care; read as every registry reader reads them.
        {"text without terminator", {REG_SZ, QByteArray("o\0k\0", 4)}, SettingsValue::ofText("ok")},
        {"text with an early terminator", {REG_SZ, QByteArray("o\0\0\0k\0\0\0", 8)}, SettingsValue::ofText("o")},
        {"empty text data", {REG_SZ, QByteArray()}, SettingsValue::ofText("")},
    };
    auto store = freshStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case overwrites the same planted value, so the key exists from the first case on.
        plant(kKey, "planted", c.planted);
        EXPECT_EQ(store->readValue(kUser, kKey, "planted"), c.expected);
    }
}

TEST_F(RegistrySettingsStoreTest, ChangedTypeReplacesTheValue) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, kKey));
    ASSERT_TRUE(store->writeValue(kUser, kKey, "password", SettingsValue::ofText("plain")));
    // The second write replaces the first value's REG_SZ type with binary; the store does not keep
    // the old type.
    ASSERT_TRUE(store->writeValue(kUser, kKey, "password", SettingsValue::ofBinary("protected")));

    EXPECT_EQ(freshStore()->readValue(kUser, kKey, "password"), SettingsValue::ofBinary("protected"));
}

TEST_F(RegistrySettingsStoreTest, TextARegistryStringCannotHoldIsRefusedAndChangesNothing) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, kKey));
    ASSERT_TRUE(store->writeValue(kUser, kKey, "username", SettingsValue::ofText("before")));

    // A registry string ends at its first NUL, so text with an embedded NUL is refused rather than
    // cut short, and the earlier value stays.
    EXPECT_FALSE(store->writeValue(kUser, kKey, "username", SettingsValue::ofText(QString::fromUtf16(u"a\0b", 3))));
    EXPECT_EQ(store->readValue(kUser, kKey, "username"), SettingsValue::ofText("before"));
}

TEST_F(RegistrySettingsStoreTest, MissingKeysAndValuesReadAsNothingAndTakeNoWrites) {
    auto store = freshStore();
    EXPECT_FALSE(store->keyExists(kUser, kKey));
    EXPECT_EQ(store->readValue(kUser, kKey, "username"), std::nullopt);
    // A write to a key that is missing fails instead of creating it.
    EXPECT_FALSE(store->writeValue(kUser, kKey, "username", SettingsValue::ofText("x")));
    EXPECT_FALSE(store->keyExists(kUser, kKey)) << "a write must not create its key";

    ASSERT_TRUE(store->createKey(kUser, kKey));
    // An existing key without the value still reads nullopt.
    EXPECT_EQ(store->readValue(kUser, kKey, "username"), std::nullopt);
}

TEST_F(RegistrySettingsStoreTest, CreatingAKeyCreatesItsParentsInItsScopeOnly) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kMachine, "SOFTWARE\\qvdtpubsoft"));
    // Creating a key that already exists succeeds again.
    ASSERT_TRUE(store->createKey(kMachine, "SOFTWARE\\qvdtpubsoft")) << "an existing key is no failure";

    // The empty path names the scope's base key itself.
    EXPECT_TRUE(store->keyExists(kMachine, ""));
    EXPECT_TRUE(store->keyExists(kMachine, "SOFTWARE"));
    EXPECT_TRUE(store->keyExists(kMachine, "SOFTWARE\\qvdtpubsoft"));
    EXPECT_FALSE(store->keyExists(kMachine, "SOFTWARE\\qvdtpubsoft\\deeper"));
    // The parent keys were created in the machine scope only.
    EXPECT_FALSE(store->keyExists(kUser, "SOFTWARE"));

    ASSERT_TRUE(store->writeValue(kMachine, "SOFTWARE\\qvdtpubsoft", "AREACombobox2", SettingsValue::ofText("3")));
    ASSERT_TRUE(store->createKey(kUser, "SOFTWARE\\qvdtpubsoft"));
    // A value in the machine scope is not visible under the same path in the user scope.
    EXPECT_EQ(store->readValue(kUser, "SOFTWARE\\qvdtpubsoft", "AREACombobox2"), std::nullopt);
}

TEST_F(RegistrySettingsStoreTest, MalformedKeyPathsNameNoKey) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, kKey));
    ASSERT_TRUE(store->writeValue(kUser, kKey, "value", SettingsValue::ofNumber(1)));
    // A leading, trailing or doubled backslash makes an empty path component, and all four
    // operations refuse it.
    for (const char* path : {"\\Software\\qvdtpubsoft", "Software\\qvdtpubsoft\\", "Software\\\\qvdtpubsoft"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(store->createKey(kUser, path));
        EXPECT_FALSE(store->keyExists(kUser, path));
        EXPECT_EQ(store->readValue(kUser, path, "value"), std::nullopt);
        EXPECT_FALSE(store->writeValue(kUser, path, "value", SettingsValue::ofNumber(2)));
    }
    // None of the refused writes reached the real key.
    EXPECT_EQ(store->readValue(kUser, kKey, "value"), SettingsValue::ofNumber(1));
}

TEST_F(RegistrySettingsStoreTest, NamesMatchWithoutCase) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, "Software\\QvdtPubSoft"));
    ASSERT_TRUE(store->writeValue(kUser, "SOFTWARE\\qvdtpubsoft", "UserName", SettingsValue::ofText("first")));
    // Registry key and value names are compared without case, so this write replaces the first
    // instead of adding a value.
    ASSERT_TRUE(store->writeValue(kUser, "software\\QVDTPUBSOFT", "USERNAME", SettingsValue::ofText("second")));

    EXPECT_EQ(freshStore()->readValue(kUser, kKey, "username"), SettingsValue::ofText("second"));
    const RegistryKeyResult opened =
        openRegistryKey(HKEY_CURRENT_USER, userBase() + u'\\' + kKey, KEY_QUERY_VALUE | kRegistry32BitView);
    ASSERT_TRUE(opened.key.isOpen());
    DWORD valueCount = 0;
    // Counting values directly shows only one value exists, not two that merely read alike.
    ASSERT_EQ(RegQueryInfoKeyW(opened.key.handle(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(valueCount, 1u) << "both spellings name one value";
}

// The store made with no places is the one the program uses: the user's settings go to
// HKEY_CURRENT_USER in the 32-bit view. (HKEY_LOCAL_MACHINE is left alone: a test must not
// write there.)
TEST_F(RegistrySettingsStoreTest, DefaultStoreKeepsTheUsersSettingsInTheCurrentUsersKey) {
    RegistrySettingsStore store;
    // The default store resolves paths from the root of HKEY_CURRENT_USER, so the key goes under
    // this test's base, where TearDown deletes it.
    const QString key = base + QStringLiteral("\\default");
    ASSERT_TRUE(store.createKey(kUser, key));
    ASSERT_TRUE(store.writeValue(kUser, key, "aclcheck", SettingsValue::ofNumber(1)));

    // Read in the 32-bit view, which is where the default store must have written.
    const RegistryKeyResult opened = openRegistryKey(HKEY_CURRENT_USER, key, KEY_QUERY_VALUE | kRegistry32BitView);
    ASSERT_TRUE(opened.key.isOpen());
    const std::optional<RegistryData> raw = queryRegistryValue(opened.key.handle(), "aclcheck");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, DWORD(REG_DWORD));
    EXPECT_EQ(numberFromRegistryData(raw->bytes), 1u);
}

// Not a fixture test: the key it names is never created.
TEST(RegistryKeysTest, DeletingATreeThatIsGoneOrTheRootIsHandled) {
    const QString missing = kTestParent + QStringLiteral("\\never-") + QUuid::createUuid().toString();
    EXPECT_TRUE(deleteRegistryTree(HKEY_CURRENT_USER, missing, kRegistry32BitView));
    // An empty path would name the whole root, so it is refused.
    EXPECT_FALSE(deleteRegistryTree(HKEY_CURRENT_USER, QString(), kRegistry32BitView));
}

} // namespace
} // namespace qovane
