// Package and version code from "aapt dump badging" reports captured from the real
// aapt (fixtures/badging_*.txt), and lines made to break the reading.
#include "data/ApkIdentity.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// A fixture that cannot be opened fails the test with its name; the empty text then read also
// makes that case's comparison fail.
QString Report(const char* name)
{
    QFile f(QStringLiteral(DATA_TEST_FIXTURES "/badging_%1.txt").arg(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(f.readAll());
}

}  // namespace

// Each fixture is parsed twice, the second time with every "\n" turned into "\r\n"; both readings
// must give the same package and version code.
TEST(ApkIdentityTest, CapturedReportsGiveThePackageAndItsVersionCode)
{
    const struct
    {
        const char* Fixture;
        TApkIdentity Identity;
    } cases[] = {
        {"label_two_icons", {"com.example.notes", 3}},
        {"localized_label", {"com.example.clock", 12}},
        {"no_icon", {"com.example.plain", 1}},
        {"no_label_two_icons", {"com.example.nolabel", 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fixture);
        EXPECT_EQ(ParseApkIdentity(Report(c.Fixture)), c.Identity);
        // Windows line ends, as a report saved there reads.
        EXPECT_EQ(ParseApkIdentity(Report(c.Fixture).replace("\n", "\r\n")), c.Identity);
    }
}

TEST(ApkIdentityTest, OnlyAWholePackageLineCounts)
{
    // Trailing fields as aapt writes them; "compileSdkVersionCodename=" contains "name=", which
    // must not be taken for the package name field.
    const QString tail =
        " platformBuildVersionName='10.0.0' compileSdkVersion='29' compileSdkVersionCodename='10.0.0'\n";
    // std::nullopt marks a report that must give no identity at all.
    const struct
    {
        const char* Name;
        QString Report;
        std::optional<TApkIdentity> Identity;
    } cases[] = {
        {"no version code given installs as 0", "package: name='com.example.a' versionCode='' versionName=''" + tail,
         TApkIdentity{"com.example.a", 0}},
        {"a code past 32 bits (versionCodeMajor)",
         "package: name='com.example.a' versionCode='4294967298' versionName='1'\n",
         TApkIdentity{"com.example.a", 4294967298LL}},
        // Only "compileSdkVersionCodename=" holds "name=": no package name.
        {"no name field", "package: versionCode='3' versionName='1.0'" + tail, std::nullopt},
        {"no version code field", "package: name='com.example.a' versionName='1.0'\n", std::nullopt},
        {"a version code that is no number", "package: name='com.example.a' versionCode='x1'\n", std::nullopt},
        {"aapt's failure",
         "W/ziparchive( 4711): Zip: unable to read\n"
         "ERROR: dump failed because no AndroidManifest.xml found\n",
         std::nullopt},
        {"no output", "", std::nullopt},
    };
    // An empty versionCode gives 0 and 4294967298 is kept whole, so the code is held wider than 32
    // bits; a missing name, a missing or non-numeric code, an error report and empty output each
    // give nullopt.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParseApkIdentity(c.Report), c.Identity);
    }
}
