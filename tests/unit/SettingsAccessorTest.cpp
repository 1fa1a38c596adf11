/*
 * Checks SettingsAccessor against an in-memory EmulatedSettingsStore. A key must be opened under a
 * scope before any value call, and selectValue names the value the following read or write acts
 * on. Text, number and binary values keep their stored type, and reading one as another throws
 * SettingsError. Within one test the fixture's store and accessor persist across calls:
 * store.plant seeds values directly and store.readValue checks what was written. Further cases
 * cover path separators, case-insensitive names, read-only scopes, and the helpers that open the
 * user and machine keys.
 */
#include "core/settings/SettingsAccessor.h"
#include "adapters/emulated/EmulatedSettingsStore.h"
#include "core/settings/SettingsNames.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace qovane {
namespace {

namespace names = settings_names;

// The current-user path that openUserSettingsKey is expected to open, so values planted here are
// what the accessor reads.
const QString kUserKey = QStringLiteral("Software\\qvdtpubsoft");

// The store and accessor live for the whole test, so a value written through one open stays
// visible to later opens and to direct store checks.
class SettingsAccessorTest : public testing::Test {
protected:
    // The key the program uses for per-user settings, already opened.
    SettingsAccessor& userAccessor() {
        // Passing true lets the key be made when it is missing, which the missing-value test
        // relies on because it plants nothing.
        openUserSettingsKey(accessor, true);
        return accessor;
    }

    EmulatedSettingsStore store;
    SettingsAccessor accessor{store};
};

enum class Read { Text, Bool, Binary };

// Performs one typed read and discards the result, so a case table can name the read it expects to
// throw.
void read(const SettingsAccessor& accessor, Read kind) {
    switch (kind) {
    case Read::Text:
        accessor.readText();
        break;
    case Read::Bool:
        accessor.readBool();
        break;
    case Read::Binary:
        accessor.readBinary();
        break;
    }
}

// Each stored type read the wrong way throws, even text "1" read as bool. Number as bool is left
// out because numbers are how booleans are stored.
TEST_F(SettingsAccessorTest, ReadingAValueAsAnotherTypeThrows) {
    const struct {
        const char* label;
        SettingsValue stored;
        Read read;
    } cases[] = {
        {"text as bool", SettingsValue::ofText("1"), Read::Bool},
        {"text as binary", SettingsValue::ofText("abc"), Read::Binary},
        {"number as text", SettingsValue::ofNumber(1), Read::Text},
        {"number as binary", SettingsValue::ofNumber(1), Read::Binary},
        {"binary as text", SettingsValue::ofBinary("abc"), Read::Text},
        {"binary as bool", SettingsValue::ofBinary(QByteArray(1, '\1')), Read::Bool},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case plants its value under the same name, then reopens the key before reading.
        store.plant(SettingsScope::CurrentUser, kUserKey, "value", c.stored);
        userAccessor().selectValue("value");
        EXPECT_THROW(read(accessor, c.read), SettingsError);
    }
}

TEST_F(SettingsAccessorTest, AnyNonZeroNumberReadsTrue) {
    const struct {
        quint32 stored;
        bool expected;
    } cases[] = {{0, false}, {1, true}, {7, true}, {0x100, true}, {0xFFFFFFFF, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store.plant(SettingsScope::CurrentUser, kUserKey, "flag", SettingsValue::ofNumber(c.stored));
        userAccessor().selectValue("flag");
        EXPECT_EQ(accessor.readBool(), c.expected);
    }
}

// An unset value reads as empty text, false, or empty bytes without throwing, while valueExists
// and valueType report it absent.
TEST_F(SettingsAccessorTest, MissingValueReadsAsEmpty) {
    userAccessor().selectValue(names::kUserName);

    EXPECT_EQ(accessor.readText(), QString());
    EXPECT_FALSE(accessor.readBool());
    EXPECT_EQ(accessor.readBinary(), QByteArray());
    EXPECT_FALSE(accessor.valueExists(names::kUserName));
    EXPECT_EQ(accessor.valueType(names::kUserName), std::nullopt);
}

// The writer opens with create allowed and is gone before the reader opens without create, so the
// reader only succeeds because the writer made the key. The binary value holds a zero byte and
// 0xff, and both must come back unchanged.
TEST_F(SettingsAccessorTest, WritesReachAFreshAccessor) {
    {
        SettingsAccessor writer(store);
        openUserSettingsKey(writer, true);
        writer.selectValue(names::kUserName);
        writer.writeText(QStringLiteral("张三"));
        writer.selectValue(names::kSavePassword);
        writer.writeBool(true);
        writer.selectValue(names::kSaveAutoDial);
        writer.writeBool(false);
        writer.selectValue(names::kPassword);
        writer.writeBinary(QByteArray("\0\xff", 2));
    }

    SettingsAccessor reader(store);
    openUserSettingsKey(reader, false);
    reader.selectValue(names::kUserName);
    EXPECT_EQ(reader.readText(), QStringLiteral("张三"));
    reader.selectValue(names::kSavePassword);
    EXPECT_TRUE(reader.readBool());
    reader.selectValue(names::kSaveAutoDial);
    EXPECT_FALSE(reader.readBool());
    reader.selectValue(names::kPassword);
    EXPECT_EQ(reader.readBinary(), QByteArray("\0\xff", 2));
}

// writeBool stores the numbers 1 and 0, not text, as the direct store reads show.
TEST_F(SettingsAccessorTest, BooleansAreStoredAsNumbersOneAndZero) {
    userAccessor().selectValue("on");
    accessor.writeBool(true);
    accessor.selectValue("off");
    accessor.writeBool(false);

    EXPECT_EQ(store.readValue(SettingsScope::CurrentUser, kUserKey, "on"), SettingsValue::ofNumber(1));
    EXPECT_EQ(store.readValue(SettingsScope::CurrentUser, kUserKey, "off"), SettingsValue::ofNumber(0));
}

TEST_F(SettingsAccessorTest, OpenKeyDropsOneLeadingSeparator) {
    store.plant(SettingsScope::CurrentUser, kUserKey, "value", SettingsValue::ofText("found"));
    const struct {
        const char* path;
        bool opens;
    } cases[] = {
        {"Software\\qvdtpubsoft", true},      {"\\Software\\qvdtpubsoft", true},  {"\\Software\\qvdtpubsoft\\", true},
        {"\\\\Software\\qvdtpubsoft", false}, {"Software\\\\qvdtpubsoft", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.opens) {
            accessor.openKey(c.path, false);
            accessor.selectValue("value");
            EXPECT_EQ(accessor.readText(), "found");
        } else {
            EXPECT_THROW(accessor.openKey(c.path, false), SettingsError);
            EXPECT_FALSE(accessor.isKeyOpen());
        }
    }
}

TEST_F(SettingsAccessorTest, MissingKeyIsCreatedOnlyWhenAsked) {
    // With create off, a missing key throws and the store is unchanged; with create on, the key
    // appears.
    EXPECT_THROW(accessor.openKey("\\Software\\qvdtpubsoft", false), SettingsError);
    EXPECT_FALSE(store.keyExists(SettingsScope::CurrentUser, kUserKey));

    accessor.openKey("\\Software\\qvdtpubsoft", true);
    EXPECT_TRUE(store.keyExists(SettingsScope::CurrentUser, kUserKey));
}

// A failed open does not keep the earlier key open: the later write throws even though the user
// key had been opened just before.
TEST_F(SettingsAccessorTest, FailedOpenClosesThePreviousKey) {
    userAccessor();
    EXPECT_THROW(accessor.openKey("Software\\missing", false), SettingsError);

    accessor.selectValue(names::kUserName);
    EXPECT_THROW(accessor.writeText("lost"), SettingsError);
}

TEST_F(SettingsAccessorTest, EveryValueOperationNeedsAnOpenKey) {
    // Every read, write and lookup throws once closeKey has run, including valueExists and
    // valueType. selectValue itself runs outside the throw check, so it is allowed with no key
    // open.
    const std::function<void(SettingsAccessor&)> operations[] = {
        [](SettingsAccessor& a) { a.readText(); },       [](SettingsAccessor& a) { a.readBool(); },
        [](SettingsAccessor& a) { a.readBinary(); },     [](SettingsAccessor& a) { a.writeText("x"); },
        [](SettingsAccessor& a) { a.writeBool(true); },  [](SettingsAccessor& a) { a.writeBinary("x"); },
        [](SettingsAccessor& a) { a.valueExists("x"); }, [](SettingsAccessor& a) { a.valueType("x"); },
    };
    userAccessor().closeKey();
    for (const auto& operation : operations) {
        accessor.selectValue("x");
        EXPECT_THROW(operation(accessor), SettingsError);
    }
}

// A read-only scope still serves reads, but each write and each key creation throws and the stored
// value stays unchanged. The same accessor can then switch its root to the writable machine scope,
// create a key there and write.
TEST_F(SettingsAccessorTest, ReadOnlyScopeRefusesWritesAndCreatesButStillReads) {
    store.plant(SettingsScope::CurrentUser, kUserKey, names::kUserName, SettingsValue::ofText("kept"));
    store.setReadOnly(SettingsScope::CurrentUser, true);

    userAccessor().selectValue(names::kUserName);
    EXPECT_EQ(accessor.readText(), "kept");
    EXPECT_THROW(accessor.writeText("changed"), SettingsError);
    EXPECT_THROW(accessor.writeBool(true), SettingsError);
    EXPECT_THROW(accessor.writeBinary("changed"), SettingsError);
    EXPECT_THROW(accessor.openKey("Software\\other", true), SettingsError);
    EXPECT_EQ(store.readValue(SettingsScope::CurrentUser, kUserKey, names::kUserName), SettingsValue::ofText("kept"));

    accessor.setRoot(SettingsScope::LocalMachine);
    accessor.openKey("Software\\other", true);
    accessor.selectValue("value");
    EXPECT_NO_THROW(accessor.writeText("allowed"));
}

// Key path and value names match without regard to case. UserName written under
// SOFTWARE\QvdtPubSoft reads back as USERNAME under the user key and is found as username.
TEST_F(SettingsAccessorTest, NamesCompareWithoutRegardToCase) {
    accessor.openKey("SOFTWARE\\QvdtPubSoft", true);
    accessor.selectValue("UserName");
    accessor.writeText("mixed");

    userAccessor().selectValue("USERNAME");
    EXPECT_EQ(accessor.readText(), "mixed");
    EXPECT_TRUE(accessor.valueExists("username"));
}

// valueType reports the stored type, so a caller can tell a password kept as text from one kept as
// bytes before choosing readText or readBinary.
TEST_F(SettingsAccessorTest, ValueTypeTellsTextFromBinaryPassword) {
    const struct {
        const char* label;
        SettingsValue stored;
    } cases[] = {
        {"plain text from an older version", SettingsValue::ofText("secret")},
        {"protected bytes", SettingsValue::ofBinary(QByteArray("\x01\x02\x00", 3))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        store.plant(SettingsScope::CurrentUser, kUserKey, names::kPassword, c.stored);
        userAccessor();
        ASSERT_EQ(accessor.valueType(names::kPassword), c.stored.type);
        accessor.selectValue(names::kPassword);
        if (c.stored.type == SettingsValue::Type::Text) {
            EXPECT_EQ(accessor.readText(), c.stored.text);
        } else {
            EXPECT_EQ(accessor.readBinary(), c.stored.bytes);
        }
    }
}

// setRoot after opening does not move the open key: the write still lands in the current-user
// scope, and no machine key is made.
TEST_F(SettingsAccessorTest, OpenKeyKeepsTheScopeItWasOpenedIn) {
    userAccessor().selectValue(names::kUserName);
    accessor.setRoot(SettingsScope::LocalMachine);
    accessor.writeText("user");

    EXPECT_EQ(store.readValue(SettingsScope::CurrentUser, kUserKey, names::kUserName), SettingsValue::ofText("user"));
    EXPECT_FALSE(store.keyExists(SettingsScope::LocalMachine, kUserKey));
}

// openMachineSettingsKey creates SOFTWARE\qvdtpubsoft under the machine scope when it is missing.
// kAreaSelection is stored under the name AREACombobox2, and nothing is made under the user scope.
TEST_F(SettingsAccessorTest, MachineKeyIsCreatedBeneathItsParentWhenMissing) {
    openMachineSettingsKey(accessor);
    accessor.selectValue(names::kAreaSelection);
    accessor.writeText("area");

    EXPECT_EQ(store.readValue(SettingsScope::LocalMachine, "SOFTWARE\\qvdtpubsoft", "AREACombobox2"),
              SettingsValue::ofText("area"));
    EXPECT_FALSE(store.keyExists(SettingsScope::CurrentUser, "SOFTWARE"));
}

// Without write rights the missing machine key cannot be created, so the open throws. Once the key
// exists, the read-only scope still opens it and reads kLineSelection, stored as IPCombobox2.
TEST_F(SettingsAccessorTest, MachineKeyWithoutRights) {
    store.setReadOnly(SettingsScope::LocalMachine, true);
    EXPECT_THROW(openMachineSettingsKey(accessor), SettingsError);

    store.plant(SettingsScope::LocalMachine, "SOFTWARE\\qvdtpubsoft", "IPCombobox2", SettingsValue::ofText("line"));
    openMachineSettingsKey(accessor);
    accessor.selectValue(names::kLineSelection);
    EXPECT_EQ(accessor.readText(), "line");
}

} // namespace
} // namespace qovane
