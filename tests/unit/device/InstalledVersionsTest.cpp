// Reading installed version codes from the package manager's answers.
#include "device/InstalledVersions.h"

#include <gtest/gtest.h>

// ParseVersionList gives Listed true only when every line carries a versionCode, and Codes then
// maps each package to its code. Options ignored or refused, a single line without a code, or no
// output all give Listed false and an empty map.
TEST(InstalledVersions, TheListGivesEachPackagesCodeOrSaysItHasNone)
{
    const struct
    {
        const char* Name;
        const char* Output;
        bool Listed;
        QHash<QString, qint64> Codes;
    } cases[] = {
        {"Android 9 and later",
         "package:com.android.settings versionCode:28\r\n"
         "package:com.example.reader versionCode:2147483649\r\n"
         "package:com.example.quiz versionCode:7 uid:10123\r\n",
         true,
         {{"com.android.settings", 28}, {"com.example.reader", 2147483649LL}, {"com.example.quiz", 7}}},
        {"an older pm that ignores the option lists names only",
         "package:com.android.settings\npackage:com.example.reader\n",
         false,
         {}},
        {"an older pm that refuses the option", "Error: Unknown option: --show-versioncode\n", false, {}},
        {"one line without a code makes the list unusable",
         "package:com.example.reader versionCode:3\npackage:com.example.quiz\n",
         false,
         {}},
        {"no answer", "", false, {}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE labels every failure inside this iteration with the case name.
        SCOPED_TRACE(c.Name);
        const TInstalledVersions versions = ParseVersionList(QString::fromLatin1(c.Output));
        EXPECT_EQ(versions.Listed, c.Listed);
        EXPECT_EQ(versions.Codes, c.Codes);
    }
}

// ParseDumpsysVersionCode reads versionCode from the block headed "Package [name]" under
// "Packages:". The exact bracketed name keeps reader2 from matching reader, and an entry under
// "Hidden system packages:" is ignored.
TEST(InstalledVersions, DumpsysGivesTheInstalledCodeNotTheFactoryOne)
{
    // An updated system app, abridged: the factory version is listed again, hidden.
    const QString updated = QStringLiteral("Activity Resolver Table:\n"
                                           "  Non-Data Actions:\n"
                                           "      android.intent.action.MAIN:\n"
                                           "        5d2c1f0 com.example.reader/.Main filter 8a1b2c3\n"
                                           "\n"
                                           "Packages:\n"
                                           "  Package [com.example.reader2] (1a2b3c4):\n"
                                           "    userId=10124\n"
                                           "    versionCode=99 minSdk=21 targetSdk=28\n"
                                           "  Package [com.example.reader] (3c1ab0d):\n"
                                           "    userId=10123\n"
                                           "    pkg=Package{f2c3e9a com.example.reader}\n"
                                           "    codePath=/data/app/com.example.reader-1\n"
                                           "    versionCode=12 minSdk=21 targetSdk=28\n"
                                           "    versionName=1.2\n"
                                           "\n"
                                           "Hidden system packages:\n"
                                           "  Package [com.example.reader] (77aa001):\n"
                                           "    versionCode=3 minSdk=21 targetSdk=28\n");
    // The result is 12 from the Packages section, not 3 from the hidden factory entry.
    EXPECT_EQ(ParseDumpsysVersionCode(updated, QStringLiteral("com.example.reader")), 12);
    EXPECT_EQ(ParseDumpsysVersionCode(updated, QStringLiteral("com.example.reader2")), 99);
    EXPECT_EQ(ParseDumpsysVersionCode(updated, QStringLiteral("com.example.quiz")), std::nullopt);
    // Listed among the hidden system packages alone: that entry does not count.
    const QString hiddenOnly = QStringLiteral("Packages:\n"
                                              "  Package [com.example.quiz] (1a2b3c5):\n"
                                              "    versionCode=4 minSdk=21 targetSdk=28\n"
                                              "\n"
                                              "Hidden system packages:\n"
                                              "  Package [com.example.reader] (77aa001):\n"
                                              "    versionCode=3 minSdk=21 targetSdk=28\n");
    // The reader appears only in the hidden section, so no code is found even though the output
    // holds another package's block.
    EXPECT_EQ(ParseDumpsysVersionCode(hiddenOnly, QStringLiteral("com.example.reader")), std::nullopt);
    // Error output has no Package block, so the result is nullopt.
    EXPECT_EQ(ParseDumpsysVersionCode(QStringLiteral("Unable to find package: com.example.reader\n"),
                                      QStringLiteral("com.example.reader")),
              std::nullopt);
}
