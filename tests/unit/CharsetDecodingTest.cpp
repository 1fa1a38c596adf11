#include "core/text/CharsetDecoding.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace qovane {
namespace {

// The whole body is at hand, so a character cut off at its end is a fault in the body, not a
// piece still to come: it must show, or "ok" and a stray byte would read as the answer "ok".
TEST(DecodeBody, ACharacterCutOffAtTheEndShowsAsReplacement) {
    struct Case {
        QByteArray charset;
        QByteArray body;
        QString text;
    };
    const QString cut = QStringLiteral("ok") + QChar::ReplacementCharacter;
    const Case cases[] = {
        {"GBK", "ok\x81", cut},
        {"Big5", "ok\xA4", cut},
        {"UTF-8", "ok\xE4", cut},
        {"no-such-charset", "ok\xE4", cut},
        // A bad pair inside the body already shows; nothing is added for it.
        {"GBK", "\x81\x30ok", QString(QChar::ReplacementCharacter) + QStringLiteral("0ok")},
        {"GBK", "\xC4\xE3\xBA\xC3ok", QStringLiteral("你好ok")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeBody(c.body, c.charset), c.text) << c.charset.data() << " " << c.body.toHex().data();
}

TEST(CharsetKnown, NamesTheSetsTheServiceMayUse) {
    for (const char* name : {"GBK", "gbk", "GB2312", "Big5", "UTF-8"})
        EXPECT_TRUE(charsetKnown(name)) << name;
    for (const char* name : {"", "no-such-charset"})
        EXPECT_FALSE(charsetKnown(name)) << name;
}

} // namespace
} // namespace qovane
