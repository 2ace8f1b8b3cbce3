// Filling catalogue templates: %s, %d, %%, surplus and missing arguments.
#include "CatalogueTestSupport.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

#include <climits>

namespace {

// One table row: the template and arguments handed to SrsFormat, the exact text it must return,
// and a name that is printed only when the row fails, so that a failing row can be found in the
// output.
struct TFormatCase
{
    const char* Name;
    QString Template;
    // A QVariantList lets one row mix QString, int, qlonglong and qulonglong values, so each row
    // checks how %s or %d reads that variant type.
    QVariantList Args;
    QString Expected;
};

// Collects the lines written to the "kestro" diagnostics category while it lives.
class TraceCapture
{
public:
    // Clears the shared buffer before enabling the category and installing Handler, so lines left
    // by an earlier capture are not counted; the handler in place before is kept for the
    // destructor.
    TraceCapture()
    {
        s_Lines.clear();
        // Without this rule, debug messages of the category may be filtered out before any handler
        // sees them, and no trace line would ever be captured.
        QLoggingCategory::setFilterRules(QStringLiteral("kestro.debug=true"));
        m_Previous = qInstallMessageHandler(&TraceCapture::Handler);
    }
    // Puts back the saved handler, then resets the filter rules to none.
    ~TraceCapture()
    {
        qInstallMessageHandler(m_Previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns a copy taken under the mutex, because Handler may append from whichever thread logs.
    QStringList Lines() const
    {
        QMutexLocker lock(&s_Mutex);
        return s_Lines;
    }

private:
    // Messages from any other category are dropped, not passed to the previous handler, so other
    // output is lost while a capture lives.
    static void Handler(QtMsgType, const QMessageLogContext& ctx, const QString& msg)
    {
        // ctx.category is tested for null before qstrcmp, since a message may carry no category.
        if (ctx.category && qstrcmp(ctx.category, "kestro") == 0) {
            QMutexLocker lock(&s_Mutex);
            s_Lines << msg;
        }
    }
    QtMessageHandler m_Previous = nullptr;
    // Static because a plain function pointer handler has no object to reach; every TraceCapture
    // therefore shares one mutex and one list, so only one should live at a time.
    static inline QMutex s_Mutex;
    static inline QStringList s_Lines;
};

}  // namespace

// EXPECT_EQ keeps going after a mismatch, so a single run reports every failing row by its name.
TEST(SrsFormat, Cases)
{
    // Traced examples: "%%%s" with "x" gives "%" for %% and "x" for %s, so "%x"; "%s-%d" with no
    // arguments leaves both slots empty, so "-"; an argument's own "%s%d%%" is inserted verbatim,
    // never expanded again.
    const TFormatCase cases[] = {
        {"text", "[%s]", {QString("a.apk")}, "[a.apk]"},
        {"integer", "已选%d个", {3}, "已选3个"},
        {"negative integer", "%d", {-5}, "-5"},
        {"64-bit integer", "%d", {qlonglong(5000000000LL)}, "5000000000"},
        {"largest unsigned", "%d", {qulonglong(ULLONG_MAX)}, "18446744073709551615"},
        {"integer given as text", "%d", {QString("12")}, "12"},
        {"integer given as text with blanks", "%d", {QString(" 7 ")}, "7"},
        {"number as text", "[%s]", {42}, "[42]"},
        {"two in order",
         "推送文件：[%s] 到设备：[%s]",
         {QString("a.txt"), QString("Tab 1")},
         "推送文件：[a.txt] 到设备：[Tab 1]"},
        {"two integers", "Total: %d, Selected: %d", {10, 4}, "Total: 10, Selected: 4"},
        {"integer then text", "%d of %s", {3, QString("x")}, "3 of x"},
        {"percent sign", "100%%", {}, "100%"},
        {"battery", "电量：%s%%", {QString("85")}, "电量：85%"},
        {"battery in English", "Battery：%s%%", {QString("85")}, "Battery：85%"},
        {"double percent before placeholder", "%%%s", {QString("x")}, "%x"},
        {"surplus argument", "品牌：", {QString("Samsung")}, "品牌："},
        {"surplus second integer", "已经选择%d个设备", {10, 4}, "已经选择10个设备"},
        {"missing second", "推送文件：[%s] 到设备：[%s]", {QString("a.txt")}, "推送文件：[a.txt] 到设备：[]"},
        {"missing all", "%s-%d", {}, "-"},
        {"unformatted with placeholder", "正在卸载%s请勿关闭！", {}, "正在卸载请勿关闭！"},
        {"argument holding placeholders", "[%s]", {QString("%s%d%%")}, "[%s%d%%]"},
        {"lone percent at end", "50%", {}, "50%"},
        {"other letter after percent", "%x%5d", {1}, "%x%5d"},
        {"empty template", "", {QString("a")}, ""},
        {"empty text argument", "[%s]", {QString()}, "[]"},
    };
    for (const TFormatCase& c : cases)
        EXPECT_EQ(SrsFormat(c.Template, c.Args), c.Expected) << c.Name;
}

// The capture starts before the calls, so a trace from either of the first two well-formed calls
// would appear as a line and fail the check at 100.
TEST(SrsFormat, MissingArgumentsAreTraced)
{
    TraceCapture trace;
    EXPECT_EQ(SrsFormat("Total: %d, Selected: %d", {5, 2}), "Total: 5, Selected: 2");
    // Surplus arguments, unlike missing ones, must produce no trace line.
    EXPECT_EQ(SrsFormat("品牌：", {QString("Samsung")}), "品牌：");
    EXPECT_TRUE(trace.Lines().isEmpty()) << qPrintable(trace.Lines().join('\n'));

    // The template itself may contain "%1", "%2": the diagnostic must still name it as is.
    EXPECT_EQ(SrsFormat("%1 [%s] to [%s] %2", {QString("a")}), "%1 [a] to [] %2");
    // Lines() is read once into a local so the size check and the content checks see the same
    // snapshot.
    const QStringList lines = trace.Lines();
    // ASSERT stops the test here, so lines[0] is never read from an empty list.
    ASSERT_EQ(lines.size(), 1);
    // The line must quote the template with %1 and %2 unchanged, so the diagnostic text may not
    // substitute into the template it names.
    EXPECT_TRUE(lines[0].contains("\"%1 [%s] to [%s] %2\"")) << qPrintable(lines[0]);
    // Two %s placeholders and one argument; the line must contain the substring "1 placeholder".
    EXPECT_TRUE(lines[0].contains("1 placeholder")) << qPrintable(lines[0]);
}

// A text that is no integer, given for %d, is inserted unchanged ("abc" in "已选abc个") and produces
// exactly one trace line.
TEST(SrsFormat, NonIntegerForIntegerIsKeptAndTraced)
{
    TraceCapture trace;
    EXPECT_EQ(SrsFormat("已选%d个", {QString("abc")}), "已选abc个");
    EXPECT_EQ(trace.Lines().size(), 1);
}

TEST(FormatText, TakesLiteralsTextsAndIntegers)
{
    const QString name = "Tab 7";
    const qint64 size = 5000000000LL;
    const unsigned count = 3u;
    EXPECT_EQ(FormatText("%s|%d|%s|%d|%d", "a.apk", 3, name, size, count), "a.apk|3|Tab 7|5000000000|3");
    EXPECT_EQ(FormatText("%s", u"中文"), "中文");
    EXPECT_EQ(FormatText("%s", QStringView(name)), "Tab 7");
    EXPECT_EQ(FormatText("电量：%s%%", QString("85")), "电量：85%");
    EXPECT_EQ(FormatText("no placeholders"), "no placeholders");
    const char* none = nullptr;
    EXPECT_EQ(FormatText("[%s]", none), "[]");
}

TEST(FormatText, FillsCatalogueTexts)
{
    TSrsLanguage lang(QString{});  // no file: the built-in defaults
    EXPECT_EQ(FormatText(lang.SystemPromptInstallAppToDevice(), "reader.apk", "Tab 1"),
              "安装App：[reader.apk] 到设备 [Tab 1]");
    EXPECT_EQ(FormatText(lang.MainSelDeviceCount(), 12, 5), "已经选择12个设备");
    EXPECT_EQ(FormatText(lang.DevDetailBattery(), "85"), "电量：");
    EXPECT_EQ(FormatText(lang.SystemCopyright(), lang.SystemCompany()), "Copyright (C) Corvane 版权所有");
}
