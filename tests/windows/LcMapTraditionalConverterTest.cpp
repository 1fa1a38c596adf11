/*
 * Tests LcMapTraditionalConverter::toTraditional. That conversion depends on the system's
 * Simplified-to-Traditional table. The first test checks only what holds with any table: text
 * without Simplified characters comes back unchanged, and mixed text keeps its length. The second
 * test checks the actual mapping, and skips itself when a probe shows the system does not map at
 * all.
 */
#include "adapters/windows/LcMapTraditionalConverter.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// Texts that hold no Simplified character come back exactly, whatever the system's table
// holds; so does their length, which is all the interface relies on for the rest.
TEST(LcMapTraditionalConverterTest, TextsWithoutSimplifiedCharactersAndEveryLengthArePreserved) {
    const LcMapTraditionalConverter converter;
    // These cover the empty text, ASCII, Traditional characters, characters outside the BMP (each
    // two UTF-16 units), and a 5000-unit text.
    const QString unchanged[] = {
        QString(),
        QStringLiteral("Qovane v6.10.3.2"),
        QStringLiteral("QQ Cookies 123 !?()[]"),
        QStringLiteral("繁體中文"),
        QStringLiteral("\U0001F600 \U00020000"),
        QString(5000, u'a'),
    };
    for (const QString& text : unchanged)
        EXPECT_EQ(converter.toTraditional(text), text) << text.left(40).toStdString();

    const QString mixed[] = {
        QStringLiteral("简体中文 QQ Cookies"),
        QStringLiteral("断线状态时自动禁止本地网络(掉线断网)"),
        QStringLiteral("你更换IP太频繁了，别累坏了，请稍等一下即可"),
    };
    // Only the length is compared, because which characters change depends on the system's table.
    for (const QString& text : mixed)
        EXPECT_EQ(converter.toTraditional(text).size(), text.size()) << text.toStdString();
}

TEST(LcMapTraditionalConverterTest, SimplifiedCharactersBecomeTraditional) {
    const LcMapTraditionalConverter converter;
    // A single-character probe: an unchanged result means the system maps nothing, so the exact
    // comparisons below could not pass.
    if (converter.toTraditional(QStringLiteral("简")) == QStringLiteral("简")) {
        GTEST_SKIP() << "LCMapStringW with LCMAP_TRADITIONAL_CHINESE returns Simplified characters unmapped here "
                        "(wine has no Simplified-to-Traditional table); this mapping is tested only on Windows";
    }
    const struct {
        // char16_t literals keep the expected characters independent of the source file's narrow
        // encoding.
        const char16_t* simplified;
        const char16_t* traditional;
    } cases[] = {
        {u"简体中文 QQ Cookies", u"簡體中文 QQ Cookies"},
        {u"自动清理IE缓存和Cookies", u"自動清理IE緩存和Cookies"},
        {u"连接", u"連接"},
        {u"网络设置", u"網絡設置"},
        {u"繁體", u"繁體"},
    };
    for (const auto& c : cases) {
        const QString simplified = QString::fromUtf16(c.simplified);
        EXPECT_EQ(converter.toTraditional(simplified), QString::fromUtf16(c.traditional)) << simplified.toStdString();
    }
}

} // namespace
} // namespace qovane
