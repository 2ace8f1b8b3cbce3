/*
 * Checks the GBK conversion both ways: each case is encoded and then decoded and must match byte
 * for byte, with the ok flag set. Broken byte sequences must clear the flag on decoding, and a
 * character GBK lacks must clear it on encoding while turning into a question mark.
 */
#include "foundation/TextCodec.h"

#include <gtest/gtest.h>

namespace {

struct TGbkCase
{
    const char* Name;
    QString Text;
    QByteArray Bytes;
};

// GBK bytes taken from the code page table: 管 B9DC, 理 C0ED, 文 CEC4, 件 BCFE.
TEST(TextCodec, RoundTripsChineseAndAsciiByteForByte)
{
    const TGbkCase cases[] = {
        {"empty", QString(), QByteArray()},
        {"ascii", QStringLiteral("LANGUAGE=CN\r\n"), QByteArray("LANGUAGE=CN\r\n")},
        {"chinese", QStringLiteral("管理文件"), QByteArray("\xB9\xDC\xC0\xED\xCE\xC4\xBC\xFE")},
        {"mixed", QStringLiteral("a=管b"),
         QByteArray("a=\xB9\xDC"
                    "b")},
    };
    for (const TGbkCase& c : cases) {
        SCOPED_TRACE(c.Name);
        bool ok = false;
        EXPECT_EQ(GbkEncode(c.Text, &ok), c.Bytes);
        EXPECT_TRUE(ok);
        // The flag is reset before decoding, so a decoder that never writes it cannot pass on the
        // encoder's result.
        ok = false;
        EXPECT_EQ(GbkDecode(c.Bytes, &ok), c.Text);
        EXPECT_TRUE(ok);
    }
}

TEST(TextCodec, ReportsInvalidAndTruncatedInput)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"lead byte followed by a blank", QByteArray("\x81\x20zz", 4)},
        {"lead byte cut off at the end", QByteArray("ab\xB9", 3)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The flag starts true, so only a decoder that actively clears it passes; the decoded text
        // is not checked.
        bool ok = true;
        GbkDecode(bytes, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST(TextCodec, CharactersWithoutGbkFormAreReportedAndBecomeQuestionMarks)
{
    bool ok = true;
    EXPECT_EQ(GbkEncode(QStringLiteral("a한b"), &ok), QByteArray("a?b"));
    EXPECT_FALSE(ok);
}

}  // namespace
