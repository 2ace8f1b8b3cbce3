// The line rules of "aapt dump badging" reports, on output captured from the real
// aapt (fixtures/badging_*.txt, made from APKs that aapt package built).
#include "data/AppBusiness.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QString Report(const char* name)
{
    QFile f(QStringLiteral(DATA_TEST_FIXTURES "/badging_%1.txt").arg(QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Records every icon offered; converts those for which accept() says yes.
struct TIconCalls
{
    QList<QPair<QString, QString>> Calls;  // icon path, package name at that moment
    std::function<bool(const QString&)> Accept = [](const QString&) { return true; };

    TApkIconConverter Converter()
    {
        return [this](const QString& icon, const QString& package) {
            Calls.append({icon, package});
            return Accept(icon);
        };
    }
};

}  // namespace

TEST(ApkBadgingTest, CapturedReports)
{
    struct Case
    {
        const char* Fixture;
        QString AppName, PackageName, Version;
        QStringList IconsOffered;
    };
    const QList<Case> cases = {
        // Label and two icons: reading stops after the first converted icon.
        {"label_two_icons",
         QString::fromUtf8("Toms 笔记"),
         "com.example.notes",
         "1.2",
         {"res/drawable-mdpi-v4/ic_launcher.png"}},
        // No label: the package line and the first icon count only two, so the second
        // icon is converted too.
        {"no_label_two_icons",
         "",
         "com.example.nolabel",
         "2.0 beta",
         {"res/drawable-mdpi-v4/ic_launcher.png", "res/drawable-xhdpi-v4/ic_launcher.png"}},
        {"no_icon", "Plain", "com.example.plain", "1.0", {}},
        // application-label-de: is no label line.
        {"localized_label", "Clock", "com.example.clock", "3.4.5", {"res/drawable-hdpi-v4/icon.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        const QString report = Report(c.Fixture);
        ASSERT_FALSE(report.isEmpty());
        TIconCalls icons;
        const TAppInfo info = ParseApkBadging(report, icons.Converter());
        EXPECT_EQ(info.AppName, c.AppName);
        EXPECT_EQ(info.PackageName, c.PackageName);
        EXPECT_EQ(info.Version, c.Version);
        QStringList offered;
        for (const auto& call : icons.Calls) {
            offered << call.first;
            EXPECT_EQ(call.second, c.PackageName);  // the package line comes first
        }
        EXPECT_EQ(offered, c.IconsOffered);

        // The same report with Windows line ends reads the same.
        TIconCalls crlf;
        const TAppInfo again =
            ParseApkBadging(QString(report).replace(QStringLiteral("\n"), QStringLiteral("\r\n")), crlf.Converter());
        EXPECT_EQ(again.AppName, c.AppName);
        EXPECT_EQ(again.Version, c.Version);
        EXPECT_EQ(crlf.Calls.size(), icons.Calls.size());
    }
}

TEST(ApkBadgingTest, IconThatCannotBeConvertedGivesTheNextOneItsTurn)
{
    // The first icon is an XML drawable: it is skipped and the PNG of the next line is used.
    TIconCalls icons;
    icons.Accept = [](const QString& icon) { return icon.endsWith(QStringLiteral(".png")); };
    const TAppInfo info = ParseApkBadging(Report("xml_then_png_icon"), icons.Converter());
    EXPECT_EQ(info.AppName, QStringLiteral("Vector"));
    ASSERT_EQ(icons.Calls.size(), 2);
    EXPECT_EQ(icons.Calls[0].first, QStringLiteral("res/drawable/ic_launcher.xml"));
    EXPECT_EQ(icons.Calls[1].first, QStringLiteral("res/drawable-xhdpi-v4/ic_launcher.png"));

    // Nothing converts: every icon line is tried, the texts are still read.
    TIconCalls none;
    none.Accept = [](const QString&) { return false; };
    const TAppInfo label = ParseApkBadging(Report("label_two_icons"), none.Converter());
    EXPECT_EQ(none.Calls.size(), 2);
    EXPECT_EQ(label.PackageName, QStringLiteral("com.example.notes"));
}

TEST(ApkBadgingTest, LineRules)
{
    struct Case
    {
        const char* Name;
        QString Report;
        QString AppName, PackageName, Version;
        int Icons;
    };
    const QList<Case> cases = {
        {"empty report", "", "", "", "", 0},
        {"tool error", "ERROR: dump failed because no AndroidManifest.xml found\n", "", "", "", 0},
        {"package line of an older aapt", "package: name='com.example.app' versionCode='3' versionName='1.2'\n", "",
         "com.example.app", "1.2", 0},
        {"version with a blank, then another field",
         "package: name='a.b' versionCode='1' versionName='1.0 RC 2' compileSdkVersion='29'\n", "", "a.b", "1.0 RC 2",
         0},
        {"empty version", "package: name='a.b' versionCode='1' versionName='' platformBuildVersionName='10'\n", "",
         "a.b", "", 0},
        {"no version", "package: name='a.b' versionCode='1'\n", "", "a.b", "", 0},
        {"package name without a following blank", "package: name='a.b'\n", "", "", "", 0},
        {"icon line without a colon after the key", "application-icon-160 res/x.png\n", "", "", "", 0},
        // An icon before any package line is converted for the empty package name.
        {"icon first", "application-icon-160:'res/i.png'\npackage: name='p.q' versionCode='1' versionName='2'\n", "",
         "p.q", "2", 1},
        {"label with an apostrophe", "application-label:'Tom's'\n", "Toms", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TIconCalls icons;
        const TAppInfo info = ParseApkBadging(c.Report, icons.Converter());
        EXPECT_EQ(info.AppName, c.AppName);
        EXPECT_EQ(info.PackageName, c.PackageName);
        EXPECT_EQ(info.Version, c.Version);
        EXPECT_EQ(icons.Calls.size(), c.Icons);
    }

    TIconCalls icons;
    ParseApkBadging(QStringLiteral("application-icon-160:'res/i.png'\n"), icons.Converter());
    ASSERT_EQ(icons.Calls.size(), 1);
    EXPECT_EQ(icons.Calls[0].second, QString());
}
