/*
 * Tests replaceFilePrivately and readWholeFile on real files in a temporary folder, and then
 * PppSecretsFile. PppSecretsFile keeps a block of issued credentials in a chap-secrets file beside
 * lines that were already there. It is built with a report callback, open(now) reads and rewrites
 * the file, and issue and endSession each rewrite it straight away. Failures go to the callback,
 * never as exceptions. The checks cover mode 0600, how an existing link is handled, that no
 * temporary file is left behind, error text that names the path but not the content, what survives
 * a restart, and how a failed write is caught up later.
 */
#include "server/PppSecretsFile.h"
#include "server/PppSecretsText.h"
#include "server/PrivateFile.h"
#include "tests/support/QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace qovane::service {
namespace {

// A fixed UTC instant makes the issue times stored in the block the same on every run.
const qint64 now = QDateTime(QDate(2030, 6, 15), QTime(4, 0), Qt::UTC).toMSecsSinceEpoch();
constexpr qint64 dayMs = 24LL * 60 * 60 * 1000;

// lstat rather than stat, so a symbolic link reports its own type; this lets the tests tell a
// regular file from a link left at the path.
mode_t modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode;
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeContent(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(content);
}

class PrivateFileTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return folder.filePath(QLatin1String(name)); }
    // Nothing but the named files: no temporary file left behind.
    QStringList entries() const {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    QTemporaryDir folder;
};

TEST_F(PrivateFileTest, NewAndReplacedFilesAreTheOwnersAlone) {
    // With the mask cleared, the 0600 checked below cannot come from the umask; the previous mask
    // is restored straight after.
    const mode_t previousMask = ::umask(0);
    replaceFilePrivately(path("new"), "first");
    ::umask(previousMask);
    writeContent(path("shared"), "old");
    // The existing file is made readable by others, and its replacement must still be 0600 rather
    // than keep the old mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path("shared")).constData(), 0644), 0);
    replaceFilePrivately(path("shared"), "second");

    EXPECT_EQ(contentOf(path("new")), "first");
    EXPECT_EQ(contentOf(path("shared")), "second");
    for (const char* name : {"new", "shared"}) {
        EXPECT_TRUE(S_ISREG(modeOf(path(name)))) << name;
        EXPECT_EQ(modeOf(path(name)) & 07777, 0600u) << name;
    }
    // entries() includes hidden and system names, so any temporary file left behind would show up
    // here.
    EXPECT_EQ(entries(), QStringList({"new", "shared"}));
}

TEST_F(PrivateFileTest, ALinkAtThePathIsReplacedNotWrittenThrough) {
    writeContent(path("elsewhere"), "keep me");
    // secrets is a link to elsewhere. Replacing it must put a regular file at secrets and leave
    // elsewhere's content as it was.
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("secrets")));
    replaceFilePrivately(path("secrets"), "private");
    EXPECT_TRUE(S_ISREG(modeOf(path("secrets"))));
    EXPECT_EQ(contentOf(path("secrets")), "private");
    EXPECT_EQ(contentOf(path("elsewhere")), "keep me");
}

TEST_F(PrivateFileTest, FailuresNameTheFileAndLeaveNothingBehind) {
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    // One target has a missing parent folder and the other is a folder itself. Both must throw a
    // FileError whose text names the target but not the content being written.
    const QString cases[] = {path("missing/secrets"), path("folder")};
    for (const QString& target : cases) {
        try {
            replaceFilePrivately(target, "content");
            ADD_FAILURE() << "no error for " << target.toStdString();
        } catch (const FileError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(target)) << error.what();
            EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("content"))) << error.what();
        }
    }
    EXPECT_EQ(entries(), QStringList({"folder"}));
}

TEST_F(PrivateFileTest, OnlyAMissingFileReadsAsEmpty) {
    // A missing file reads as empty, a 20000-byte file is read in full, and a folder throws rather
    // than reading as empty.
    EXPECT_EQ(readWholeFile(path("missing")), QByteArray());
    writeContent(path("present"), QByteArray(20000, 'x'));
    EXPECT_EQ(readWholeFile(path("present")), QByteArray(20000, 'x'));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("folder")));
    EXPECT_THROW(readWholeFile(path("folder")), FileError);
}

class PppSecretsFileTest : public ::testing::Test {
protected:
    PppSecretsFile file(const QString& path) {
        // Every message passed to the callback is collected in reports.
        return PppSecretsFile(path, [this](const QString& message) { reports.append(message); });
    }
    QString secretsPath() const { return folder.filePath(QStringLiteral("chap-secrets")); }

    QTemporaryDir folder;
    QStringList reports;
};

TEST_F(PppSecretsFileTest, OpeningCreatesThePrivateFileWithAnEmptyBlock) {
    PppSecretsFile secrets = file(secretsPath());
    ASSERT_TRUE(secrets.open(now));
    // Opening where no file exists creates one holding only the rendered empty block, with no
    // report.
    EXPECT_EQ(contentOf(secretsPath()), ppp::renderBlock({}));
    EXPECT_EQ(modeOf(secretsPath()) & 07777, 0600u);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PppSecretsFileTest, EachChangeIsInTheFileAtOnceBesideTheOperatorsLines) {
    // A line already in the file must stay in front of the block through every rewrite.
    writeContent(secretsPath(), "bob * \"bobs\" *\n");
    PppSecretsFile secrets = file(secretsPath());
    ASSERT_TRUE(secrets.open(now));
    secrets.issue(QStringLiteral("qvdemo"), QStringLiteral("first"), now);
    secrets.issue(QStringLiteral("qvother"), QStringLiteral("other"), now + 1);
    // Issuing qvdemo again replaces its first password and moves the entry after qvother, in issue
    // order.
    secrets.issue(QStringLiteral("qvdemo"), QStringLiteral("second"), now + 2);
    EXPECT_EQ(contentOf(secretsPath()),
              "bob * \"bobs\" *\n" + ppp::renderBlock({{"qvother", "other", now + 1}, {"qvdemo", "second", now + 2}}));
    // The session start given here, now + 5, is after qvdemo's issue time of now + 2, so qvdemo is
    // withdrawn and qvother stays.
    secrets.endSession(QStringLiteral("qvdemo"), now + 5, now + 60000);
    EXPECT_EQ(contentOf(secretsPath()), "bob * \"bobs\" *\n" + ppp::renderBlock({{"qvother", "other", now + 1}}));
}

TEST_F(PppSecretsFileTest, ARestartedServiceKeepsWhatItIssuedThatIsStillCurrent) {
    {
        // The scope ends this object before the second one opens the same file, as a service
        // restart would.
        PppSecretsFile before = file(secretsPath());
        ASSERT_TRUE(before.open(now));
        before.issue(QStringLiteral("qvold"), QStringLiteral("old"), now);
        before.issue(QStringLiteral("qvrecent"), QStringLiteral("recent"), now + dayMs / 2);
    }
    PppSecretsFile after = file(secretsPath());
    // Reopened a day and a millisecond later: qvold, issued at now, is now past the age limit and
    // is dropped, while qvrecent, issued half a day later, is kept.
    ASSERT_TRUE(after.open(now + dayMs + 1));
    EXPECT_EQ(ppp::readBlock(contentOf(secretsPath())), QList<IssuedSecret>({{"qvrecent", "recent", now + dayMs / 2}}));
    // Still known after the restart, so its session end withdraws it.
    after.endSession(QStringLiteral("qvrecent"), now + dayMs / 2 + 1000, now + dayMs + 2);
    EXPECT_EQ(contentOf(secretsPath()), ppp::renderBlock({}));
}

TEST_F(PppSecretsFileTest, AFailedRewriteIsReportedOnceAndCaughtUpByTheNext) {
    const QString folderPath = folder.filePath(QStringLiteral("ppp"));
    const QString path = folderPath + QStringLiteral("/chap-secrets");
    PppSecretsFile secrets = file(path);
    // The parent folder does not exist, so open returns false and reports one failure.
    EXPECT_FALSE(secrets.open(now));
    ASSERT_EQ(reports.size(), 1);

    secrets.issue(QStringLiteral("qvdemo"), QStringLiteral("Secret123"), now);
    ASSERT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports.last().contains(path)) << reports.last().toStdString();
    EXPECT_FALSE(reports.last().contains(QStringLiteral("Secret123"))) << reports.last().toStdString();

    // Once the folder exists, the next issue writes the whole block, including qvdemo issued while
    // writing failed, and adds no report.
    ASSERT_TRUE(QDir().mkdir(folderPath));
    secrets.issue(QStringLiteral("qvother"), QStringLiteral("other"), now + 1);
    EXPECT_EQ(reports.size(), 2);
    EXPECT_EQ(ppp::readBlock(contentOf(path)),
              QList<IssuedSecret>({{"qvdemo", "Secret123", now}, {"qvother", "other", now + 1}}));
}

TEST_F(PppSecretsFileTest, AFileThatCannotBeReadIsNeverOverwritten) {
    // A folder stands for any file that exists but cannot be read (root reads any mode).
    ASSERT_TRUE(QDir().mkdir(secretsPath()));
    PppSecretsFile secrets = file(secretsPath());
    EXPECT_FALSE(secrets.open(now));
    secrets.issue(QStringLiteral("qvdemo"), QStringLiteral("pw"), now);
    EXPECT_EQ(reports.size(), 2);
    EXPECT_TRUE(QFileInfo(secretsPath()).isDir());
}

} // namespace
} // namespace qovane::service
