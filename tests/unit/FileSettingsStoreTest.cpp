/*
 * Tests FileSettingsStore, a settings store kept in files that has separate user and machine
 * scopes. Most tests write through one store and read back through a newly built one over the same
 * paths. The fixture gives each test its own temporary directory and a zero umask, so the file
 * modes seen are the ones the store picked. Some tests run this test binary again as child
 * processes, passing the settings file and a name prefix through environment variables. Those
 * children check that separate processes see each other's writes and that none are lost when they
 * write at once.
 */
#include "adapters/linux/FileSettingsStore.h"
#include "tests/support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace qovane {
namespace {

// Key path with one parent segment, "Software", joined by a backslash; tests build malformed
// variants from it.
const QString kKey = QStringLiteral("Software\\qvdtpubsoft");
constexpr auto kUser = SettingsScope::CurrentUser;
constexpr auto kMachine = SettingsScope::LocalMachine;

// Lets a child process started by a test act on the same files as its parent.
constexpr char kChildFileVariable[] = "QOVANE_SETTINGS_CHILD_FILE";
constexpr char kChildPrefixVariable[] = "QOVANE_SETTINGS_CHILD_PREFIX";
// Each child writes this many numbered values (prefix-0 to prefix-19), and the parent expects
// every one of them.
constexpr int kChildWrites = 20;

// Masks with 07777 so only permission and special bits are compared; a failed stat gives 0, which
// matches no expected mode.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}

// Bytes 0 to 255 in order, so one binary value covers NUL, control and high bytes.
QByteArray allBytes() {
    QByteArray bytes;
    for (int byte = 0; byte < 256; ++byte) {
        bytes += char(byte);
    }
    return bytes;
}

class FileSettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // With no mask the modes seen are exactly those the store chose.
        previousMask = ::umask(0);
    }
    // umask is process-wide, so it is put back for later tests in the same process.
    void TearDown() override { ::umask(previousMask); }

    // The user and machine files sit in separate subdirectories so each directory's mode can be
    // checked on its own.
    QString userFile() const { return dir.filePath("user/settings.conf"); }
    QString machineFile() const { return dir.filePath("machine/settings.conf"); }
    // A new instance over the same paths; reading through one proves the value reached the file
    // rather than only the writer's memory.
    std::unique_ptr<FileSettingsStore> freshStore() const {
        return std::make_unique<FileSettingsStore>(userFile(), machineFile());
    }

    // Deleted with its contents when the fixture is destroyed, so no test sees another's files.
    QTemporaryDir dir;
    mode_t previousMask = 0;
};

TEST_F(FileSettingsStoreTest, EveryTypeSurvivesARoundTripThroughTheFile) {
    const struct {
        const char* label;
        QString name;
        SettingsValue value;
    } cases[] = {
        {"empty text", "empty", SettingsValue::ofText("")},
        {"plain text", "plain", SettingsValue::ofText("hello world")},
        {"structure characters", "structure", SettingsValue::ofText("a=b [c] \\d\\ #e %41 text:f=g")},
        {"line breaks", "lines", SettingsValue::ofText("one\ntwo\r\nthree\n")},
        {"control characters", "controls", SettingsValue::ofText(QString::fromUtf8("\t\x01\x1f\x7f", 4))},
        {"surrounding spaces", "spaces", SettingsValue::ofText("  padded  ")},
        {"Chinese", "chinese", SettingsValue::ofText(QStringLiteral("简体中文 繁體中文"))},
        {"Chinese name", QStringLiteral("线路"), SettingsValue::ofText("name")},
        {"awkward name", "a=b\\c [d]\n%", SettingsValue::ofText("name")},
        {"default value", "", SettingsValue::ofText("default")},
        {"zero", "zero", SettingsValue::ofNumber(0)},
        {"seven", "seven", SettingsValue::ofNumber(7)},
        {"largest number", "largest", SettingsValue::ofNumber(0xFFFFFFFF)},
        {"empty bytes", "nobytes", SettingsValue::ofBinary({})},
        {"every byte", "bytes", SettingsValue::ofBinary(allBytes())},
    };

    auto writer = freshStore();
    ASSERT_TRUE(writer->createKey(kUser, kKey));
    // After each write, every earlier case is read back, so a write that rewrote the file and
    // dropped older entries fails at that step. An empty name (the "default value" case) and names
    // holding '=', '\\', '[' or a newline must all come back unchanged.
    for (size_t written = 0; written < std::size(cases); ++written) {
        SCOPED_TRACE(cases[written].label);
        ASSERT_TRUE(writer->writeValue(kUser, kKey, cases[written].name, cases[written].value));
        // The file on disk holds everything written so far, not just the latest change.
        const auto reader = freshStore();
        for (size_t earlier = 0; earlier <= written; ++earlier) {
            SCOPED_TRACE(cases[earlier].label);
            EXPECT_EQ(reader->readValue(kUser, kKey, cases[earlier].name), cases[earlier].value);
        }
    }
}

TEST_F(FileSettingsStoreTest, ChangedTypeReplacesTheValue) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, kKey));
    ASSERT_TRUE(store->writeValue(kUser, kKey, "password", SettingsValue::ofText("plain")));
    // Same name, different type: the later binary write must replace the text entry, not sit
    // beside it.
    ASSERT_TRUE(store->writeValue(kUser, kKey, "password", SettingsValue::ofBinary("protected")));

    EXPECT_EQ(freshStore()->readValue(kUser, kKey, "password"), SettingsValue::ofBinary("protected"));
}

TEST_F(FileSettingsStoreTest, MissingFileIsAnEmptyStore) {
    auto store = freshStore();

    EXPECT_FALSE(store->keyExists(kUser, "Software"));
    EXPECT_EQ(store->readValue(kUser, kKey, "username"), std::nullopt);
    // The write fails because the key was never created; neither the read nor the failed write may
    // create the file.
    EXPECT_FALSE(store->writeValue(kUser, kKey, "username", SettingsValue::ofText("x")));
    EXPECT_FALSE(QFileInfo::exists(userFile()));
}

TEST_F(FileSettingsStoreTest, CreatingAKeyCreatesItsParents) {
    auto store = freshStore();
    // Creating a two-segment path also creates its parent, and only in the scope given; kUser
    // stays empty.
    ASSERT_TRUE(store->createKey(kMachine, "SOFTWARE\\qvdtpubsoft"));

    EXPECT_TRUE(store->keyExists(kMachine, "SOFTWARE"));
    EXPECT_TRUE(store->keyExists(kMachine, "SOFTWARE\\qvdtpubsoft"));
    EXPECT_FALSE(store->keyExists(kMachine, "SOFTWARE\\qvdtpubsoft\\deeper"));
    EXPECT_FALSE(store->keyExists(kUser, "SOFTWARE"));
}

TEST_F(FileSettingsStoreTest, MalformedKeyPathsNameNoKey) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, kKey));
    // A leading separator, a trailing separator and a doubled separator each give an empty
    // segment, and all three are refused by create, exists and write.
    for (const char* path : {"\\Software\\qvdtpubsoft", "Software\\qvdtpubsoft\\", "Software\\\\qvdtpubsoft"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(store->createKey(kUser, path));
        EXPECT_FALSE(store->keyExists(kUser, path));
        EXPECT_FALSE(store->writeValue(kUser, path, "value", SettingsValue::ofNumber(1)));
    }
}

TEST_F(FileSettingsStoreTest, NamesMatchWithoutCaseButKeepTheirFirstSpelling) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, "Software\\QvdtPubSoft"));
    // Both writes reach the key created as "QvdtPubSoft" and the same value despite different
    // case. The file keeps the header from createKey and the name from the first write,
    // "UserName", while the value becomes "second".
    ASSERT_TRUE(store->writeValue(kUser, "SOFTWARE\\qvdtpubsoft", "UserName", SettingsValue::ofText("first")));
    ASSERT_TRUE(store->writeValue(kUser, "software\\QVDTPUBSOFT", "USERNAME", SettingsValue::ofText("second")));

    EXPECT_EQ(freshStore()->readValue(kUser, kKey, "username"), SettingsValue::ofText("second"));
    QFile file(userFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(content.contains("[Software\\QvdtPubSoft]\n")) << content.toStdString();
    EXPECT_TRUE(content.contains("UserName=second")) << content.toStdString();
    EXPECT_FALSE(content.contains("USERNAME")) << content.toStdString();
}

TEST_F(FileSettingsStoreTest, FilesAndDirectoriesGetModesFittingTheirContent) {
    // A file left with a wider mode by someone else is narrowed by the next write.
    ASSERT_TRUE(QDir(dir.path()).mkpath("machine"));
    QFile planted(machineFile());
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.close();
    // The planted empty machine file is widened to 0666 with umask 0, so the later 0644 check
    // proves the store narrowed it.
    ASSERT_EQ(::chmod(QFile::encodeName(machineFile()).constData(), 0666), 0);

    auto store = freshStore();
    for (const auto scope : {kUser, kMachine}) {
        ASSERT_TRUE(store->createKey(scope, kKey));
        ASSERT_TRUE(store->writeValue(scope, kKey, "value", SettingsValue::ofBinary("secret")));
    }

    // Expected modes: user file 0600 and its directory 0700; the machine file 0644.
    EXPECT_EQ(modeOf(userFile()), 0600u);
    EXPECT_EQ(modeOf(dir.filePath("user")), 0700u);
    EXPECT_EQ(modeOf(machineFile()), 0644u);
    // Temporary and lock files are gone once the writes are done.
    EXPECT_EQ(QDir(dir.filePath("user")).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.conf"});
    EXPECT_EQ(QDir(dir.filePath("machine")).entryList(QDir::Files | QDir::Hidden), QStringList{"settings.conf"});
}

TEST_F(FileSettingsStoreTest, CorruptLinesAreSkipped) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("user"));
    QFile file(userFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Lines use "type:name=value" under "[key]" headers, with percent escapes and base64 for
    // binary. 4294967296 is one past the largest 32-bit value, and "%4" is an escape cut short.
    // The doubled backslash header gives an empty segment, and "%5C" hides a separator inside the
    // key name.
    file.write("text:orphan=before any key\n"
               "[Software\\qvdtpubsoft]\n"
               "text:good=kept\n"
               "garbage without structure\n"
               "number:notanumber=12ab\n"
               "number:toolarge=4294967296\n"
               "binary:badbase64=!!!\n"
               "text:badescape=%G1\n"
               "text:cutescape=%4\n"
               "float:unknown=1.5\n"
               "text:badutf8=\xff\xfe\n"
               "number:alsogood=7\r\n"
               "[Software\\\\broken]\n"
               "text:lost=in a broken key\n"
               "[Software%5Cescaped]\n"
               "text:lost=in a key whose name hides a separator\n"
               "[Other]\n"
               "binary:bytes=AAEC\n");
    file.close();

    auto store = freshStore();
    EXPECT_EQ(store->readValue(kUser, kKey, "good"), SettingsValue::ofText("kept"));
    EXPECT_EQ(store->readValue(kUser, kKey, "alsogood"), SettingsValue::ofNumber(7));
    // "AAEC" is base64 for the bytes 0, 1, 2, so the last section under a valid header still loads
    // after the rejected ones.
    EXPECT_EQ(store->readValue(kUser, "Other", "bytes"), SettingsValue::ofBinary(QByteArray("\0\1\2", 3)));
    // "lost" appears only under rejected headers; reading it from kKey checks that lines after a
    // bad header are not attached to the previous good section.
    for (const char* name :
         {"notanumber", "toolarge", "badbase64", "badescape", "cutescape", "unknown", "badutf8", "lost"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(store->readValue(kUser, kKey, name), std::nullopt);
    }
    // A value line before any header belongs to no key, not even the empty path.
    EXPECT_EQ(store->readValue(kUser, "", "orphan"), std::nullopt);
    EXPECT_FALSE(store->keyExists(kUser, "Software\\broken"));
    EXPECT_FALSE(store->keyExists(kUser, "Software\\escaped"));

    // The store stays writable and keeps what it could read.
    ASSERT_TRUE(store->writeValue(kUser, kKey, "after", SettingsValue::ofText("written")));
    EXPECT_EQ(freshStore()->readValue(kUser, kKey, "good"), SettingsValue::ofText("kept"));
    EXPECT_EQ(freshStore()->readValue(kUser, "Other", "bytes"), SettingsValue::ofBinary(QByteArray("\0\1\2", 3)));
}

TEST_F(FileSettingsStoreTest, UnwritableDirectoryRefusesChanges) {
    // A regular file where a directory is needed fails even for root, unlike a permission mode.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // "blocker" is a regular file, so creating any directory beneath it fails for both scopes.
    FileSettingsStore store(dir.filePath("blocker/user/settings.conf"), dir.filePath("blocker/settings.conf"));

    for (const auto scope : {kUser, kMachine}) {
        EXPECT_FALSE(store.createKey(scope, kKey));
        EXPECT_FALSE(store.keyExists(scope, kKey));
    }
}

// A normal user cannot write the machine's file; the shared choices (the last region and line)
// must still be remembered for that user, and found again by the next run.
TEST_F(FileSettingsStoreTest, MachineValuesTheMachineFileRefusesGoToTheFallback) {
    // A regular file where the machine's directory is needed fails even for root.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The three fields are the user file, the machine file and the machine fallback file. The
    // machine file lies under the blocking regular file, so machine-scope writes can only land in
    // user/machine.conf.
    const FileSettingsStore::Paths paths{userFile(), dir.filePath("blocker/settings.conf"),
                                         dir.filePath("user/machine.conf")};
    {
        FileSettingsStore store(paths);
        ASSERT_TRUE(store.createKey(kMachine, kKey));
        ASSERT_TRUE(store.writeValue(kMachine, kKey, "AreaSelection", SettingsValue::ofText("3")));
        // A second write to the fallback must replace the first, not fail or add a duplicate.
        EXPECT_TRUE(store.writeValue(kMachine, kKey, "AreaSelection", SettingsValue::ofText("4")));
    }
    // The first store is destroyed in the block above, so this one can only see what reached the
    // fallback file.
    FileSettingsStore nextRun(paths);
    EXPECT_TRUE(nextRun.keyExists(kMachine, kKey));
    EXPECT_EQ(nextRun.readValue(kMachine, kKey, "AreaSelection"), SettingsValue::ofText("4"));
    EXPECT_FALSE(nextRun.keyExists(kUser, kKey)) << "the user's own values stay apart";
    // The fallback sits among the user's own files and gets the user file's 0600, not the machine
    // file's 0644.
    EXPECT_EQ(modeOf(paths.machineFallbackFile), 0600u);
}

TEST_F(FileSettingsStoreTest, ReadOnlyDirectoryRefusesChangesAndKeepsTheFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes regardless of directory modes";
    }
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, kKey));
    ASSERT_TRUE(store->writeValue(kUser, kKey, "value", SettingsValue::ofText("before")));
    // 0500 leaves the directory readable but not writable, so neither a new file nor a replacement
    // can be created in it.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("user")).constData(), 0500), 0);

    EXPECT_FALSE(store->writeValue(kUser, kKey, "value", SettingsValue::ofText("after")));
    EXPECT_FALSE(store->createKey(kUser, "Software\\other"));
    // The failed write must leave the old value visible, both in the file and in this instance.
    EXPECT_EQ(store->readValue(kUser, kKey, "value"), SettingsValue::ofText("before"));
    ::chmod(QFile::encodeName(dir.filePath("user")).constData(), 0700);
}

// Runs this test program again, limited to the child test below.
std::unique_ptr<QProcess> startChild(const QString& file, const QString& prefix) {
    auto child = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildFileVariable, file);
    environment.insert(kChildPrefixVariable, prefix);
    child->setProcessEnvironment(environment);
    // Merged output lets a failing child's test log appear in the parent's failure message.
    child->setProcessChannelMode(QProcess::MergedChannels);
    // The filter names the disabled child test, and --gtest_also_run_disabled_tests is needed
    // because the DISABLED_ prefix would otherwise skip it.
    child->start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_also_run_disabled_tests", "--gtest_filter=FileSettingsStoreChildProcess.DISABLED_EchoesAndWrites"});
    return child;
}

void expectChildPassed(QProcess& child) {
    // Waits up to 60 s. Checking the "PASSED 1 test" line as well as the exit code catches a
    // filter that matched no test, which also exits 0.
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST_F(FileSettingsStoreTest, AnotherProcessReadsWhatWasWrittenAndWritesBack) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, kKey));
    // The value holds '=', a newline and non-ASCII text, so the child's echo also tests escaping
    // across processes.
    ASSERT_TRUE(store->writeValue(kUser, kKey, "fromParent", SettingsValue::ofText(QStringLiteral("父=\n"))));

    auto child = startChild(userFile(), "child");
    expectChildPassed(*child);

    // The parent's original instance reads the child's writes, so reads must pick up changes other
    // processes made to the file.
    EXPECT_EQ(store->readValue(kUser, kKey, "child-echo"), SettingsValue::ofText(QStringLiteral("父=\n")));
    EXPECT_EQ(store->readValue(kUser, kKey, "child-0"), SettingsValue::ofNumber(0));
}

TEST_F(FileSettingsStoreTest, ConcurrentProcessesLoseNoWrites) {
    auto store = freshStore();
    ASSERT_TRUE(store->createKey(kUser, kKey));
    ASSERT_TRUE(store->writeValue(kUser, kKey, "fromParent", SettingsValue::ofText("shared")));

    std::vector<std::unique_ptr<QProcess>> children;
    // All three children start before any is awaited, so their writes overlap. A store that reread
    // and rewrote the file without holding exclusive access could drop another child's entries.
    for (const char* prefix : {"first", "second", "third"}) {
        children.push_back(startChild(userFile(), prefix));
    }
    for (const auto& child : children) {
        expectChildPassed(*child);
    }

    for (const char* prefix : {"first", "second", "third"}) {
        for (int index = 0; index < kChildWrites; ++index) {
            // Rebuilds the child's name format, prefix, '-', index, to find all 3 × 20 values.
            const QString name = QString::fromLatin1(prefix) + u'-' + QString::number(index);
            EXPECT_EQ(store->readValue(kUser, kKey, name), SettingsValue::ofNumber(quint32(index)))
                << name.toStdString();
        }
    }
}

// Disabled so that only the tests above run it, in their child processes.
TEST(FileSettingsStoreChildProcess, DISABLED_EchoesAndWrites) {
    const QString file = qEnvironmentVariable(kChildFileVariable);
    const QString prefix = qEnvironmentVariable(kChildPrefixVariable);
    ASSERT_FALSE(file.isEmpty()) << "started without the parent's settings file";
    // The machine file is named after the user file so it stays inside the parent's temporary
    // directory.
    FileSettingsStore store(file, file + ".machine");
    const auto fromParent = store.readValue(kUser, kKey, "fromParent");
    ASSERT_TRUE(fromParent.has_value());
    // Echoes the parent's value back under "<prefix>-echo" before the numbered writes.
    ASSERT_TRUE(store.writeValue(kUser, kKey, prefix + "-echo", *fromParent));
    for (int index = 0; index < kChildWrites; ++index) {
        ASSERT_TRUE(store.writeValue(kUser, kKey, prefix + u'-' + QString::number(index),
                                     SettingsValue::ofNumber(quint32(index))));
    }
}

// Sets or clears an environment variable for its lifetime; a null QByteArray means unset. On
// destruction it restores the earlier value, or unsets the variable if it was unset before.
// m_wasSet tells unset apart from set to empty. m_name is kept as a pointer, so the name must
// outlive the object; only literals are passed here.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const QByteArray& value) : m_name(name), m_previous(qgetenv(name)) {
        m_wasSet = qEnvironmentVariableIsSet(name);
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ~EnvironmentOverride() { m_wasSet ? qputenv(m_name, m_previous) : qunsetenv(m_name); }

private:
    const char* m_name;
    QByteArray m_previous;
    bool m_wasSet = false;
};

// With a settings directory, both files sit in it and there is no fallback, shown by the empty
// expected string. Otherwise the user file and the machine.conf fallback go under
// XDG_CONFIG_HOME/qovane when that is absolute, and under HOME/.config/qovane when it is relative
// or unset. The machine file is /var/lib/qovane/settings.conf.
TEST(FileSettingsStoreDefaultPaths, FollowTheSettingsDirectoryOrTheConfigHome) {
    const struct {
        const char* label;
        QString settingsDir;
        QByteArray configHome;
        QString userFile;
        QString machineFile;
        QString machineFallbackFile;
    } cases[] = {
        {"settings directory wins", "/opt/s", "/xdg", "/opt/s/user.conf", "/opt/s/machine.conf", ""},
        {"config home", "", "/xdg", "/xdg/qovane/settings.conf", "/var/lib/qovane/settings.conf",
         "/xdg/qovane/machine.conf"},
        {"relative config home is ignored", "", "relative", "/home/u/.config/qovane/settings.conf",
         "/var/lib/qovane/settings.conf", "/home/u/.config/qovane/machine.conf"},
        {"no config home", "", QByteArray(), "/home/u/.config/qovane/settings.conf", "/var/lib/qovane/settings.conf",
         "/home/u/.config/qovane/machine.conf"},
    };
    // HOME is fixed so that the expected paths for the fallback cases are known in advance.
    const EnvironmentOverride home("HOME", "/home/u");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Built inside the loop, so each case's XDG_CONFIG_HOME is undone before the next case
        // sets its own.
        const EnvironmentOverride configHome("XDG_CONFIG_HOME", c.configHome);
        const auto paths = FileSettingsStore::defaultPaths(c.settingsDir);
        EXPECT_EQ(paths.userFile, c.userFile);
        EXPECT_EQ(paths.machineFile, c.machineFile);
        EXPECT_EQ(paths.machineFallbackFile, c.machineFallbackFile);
    }
}

} // namespace
} // namespace qovane
