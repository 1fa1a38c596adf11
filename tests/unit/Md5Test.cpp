#include "protocol/Md5.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

TEST(Md5Hex, DigestsUtf8BytesAsLowercaseHex) {
    struct Case {
        QString text;
        const char* digest;
    };
    const Case cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6"},
        // The UTF-8 bytes of the name, not a GBK encoding of it.
        {QStringLiteral("张三"), "615db57aa314529aaa0fbe95b3e95bd3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(md5Hex(c.text), QLatin1String(c.digest)) << c.text.toStdString();
}

} // namespace
} // namespace qovane
