/*
 * Runs OpenCcConverter with the system's simplified-to-traditional configuration. It checks that
 * Chinese text is converted while Latin, empty and already-traditional text pass through
 * unchanged. It also checks that each caption's simplified text keeps its QString length after
 * conversion.
 */
#include "adapters/linux/OpenCcConverter.h"
#include "core/i18n/CaptionTable.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

class OpenCcConverterTest : public testing::Test {
protected:
    // No case can run without the configuration, so the fixture stops here with a message naming
    // the file.
    void SetUp() override { ASSERT_TRUE(converter.isAvailable()) << "OpenCC's s2t.json could not be opened"; }
    OpenCcConverter converter;
};

TEST_F(OpenCcConverterTest, ConvertsChineseAndLeavesLatinAlone) {
    struct Case {
        const char* simplified;
        const char* traditional;
    };
    const Case cases[] = {
        {"简体中文 QQ Cookies", "簡體中文 QQ Cookies"},
        {"自动清理IE缓存和Cookies", "自動清理IE緩存和Cookies"},
        {"启动连接", "啓動連接"},
        {"Qovane v6.10.3.2", "Qovane v6.10.3.2"},
        {"", ""},
        {"繁體", "繁體"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(converter.toTraditional(QString::fromUtf8(c.simplified)), QString::fromUtf8(c.traditional))
            << c.simplified;
}

TEST_F(OpenCcConverterTest, KeepsTheLengthOfEveryCaption) {
    for (const CaptionRow& row : captionTable()) {
        const QString simplified = QString::fromUtf16(row.simplified);
        // QString::size counts UTF-16 units, so this compares lengths in those units.
        EXPECT_EQ(converter.toTraditional(simplified).size(), simplified.size()) << row.control;
    }
}

} // namespace
} // namespace qovane
