#include "adapters/linux/PathEntry.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qovane {
namespace {

// The resolver's file is read whole before the client replaces it and kept to put back. A link
// to an endless device, or a file far longer than any resolver file, must read as unreadable
// (so the client leaves DNS alone) rather than take all the memory there is.
TEST(PathEntryTest, EndlessOrOverlongFilesReadAsUnreadable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString endless = dir.filePath("endless.conf");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), endless));
    const QString overlong = dir.filePath("overlong.conf");
    const QString usual = dir.filePath("usual.conf");
    const QByteArray line = "nameserver 192.0.2.53\n";
    for (const auto& [path, lines] : {std::pair{overlong, 100000}, std::pair{usual, 3}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(line.repeated(lines)), line.size() * lines);
    }

    EXPECT_EQ(readFileContent(endless), std::nullopt);
    EXPECT_EQ(readFileContent(overlong), std::nullopt);
    EXPECT_FALSE(inspectPath(overlong).has_value());

    EXPECT_EQ(readFileContent(usual), line.repeated(3));
    const auto entry = inspectPath(usual);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->kind, PathEntry::Kind::File);
    EXPECT_EQ(entry->content, line.repeated(3));
}

} // namespace
} // namespace qovane
