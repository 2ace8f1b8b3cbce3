// The settings' key table: where Config.ini and data.db keep each key (files written
// by earlier versions must read the same), and what a stored text stands for.
#include "foundation/Config.h"
#include "foundation/SettingKeys.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using testsupport::ReadAll;
using testsupport::WriteAll;

// Each row pins one key to its store, its section and its stored name, so a file written earlier
// still reads the same; the count check below means a key added to the definitions without a row
// here fails.
TEST(SettingKeys, EveryKeyKeepsItsPlaceInTheFiles)
{
    // Database keys have an empty section and a number text as their name, unlike the INI keys,
    // which are named by section and key.
    const struct
    {
        TSettingKey Key;
        TSettingStore Store;
        const char* Section;
        QString Name;
    } cases[] = {
        {TSettingKey::Language, TSettingStore::ConfigFile, "SYSTEM", "LANGUAGE"},
        {TSettingKey::PathName, TSettingStore::ConfigFile, "SYSTEM", "PATH_NAME"},
        {TSettingKey::DefaultPassword, TSettingStore::ConfigFile, "SYSTEM", "DEFAULT_PASSWORD"},
        {TSettingKey::LowBatteryPercent, TSettingStore::ConfigFile, "SYSTEM", "LOW_BATTERY_PERCENT"},
        {TSettingKey::InstallLimitMinutes, TSettingStore::ConfigFile, "SYSTEM", "INSTALL_LIMIT_MINUTES"},
        {TSettingKey::ScreenshotBudgetPerLink, TSettingStore::ConfigFile, "SYSTEM", "SCREENSHOT_KB_PER_HUB"},
        {TSettingKey::TransfersPerLink, TSettingStore::ConfigFile, "SYSTEM", "TRANSFERS_PER_HUB"},
        {TSettingKey::MainLeft, TSettingStore::ConfigFile, "WINDOW", "MAIN_LEFT"},
        {TSettingKey::MainTop, TSettingStore::ConfigFile, "WINDOW", "MAIN_TOP"},
        {TSettingKey::MainWidth, TSettingStore::ConfigFile, "WINDOW", "MAIN_WIDTH"},
        {TSettingKey::MainHeight, TSettingStore::ConfigFile, "WINDOW", "MAIN_HEIGHT"},
        {TSettingKey::MainMaximized, TSettingStore::ConfigFile, "WINDOW", "MAIN_MAXIMIZED"},
        {TSettingKey::TileSize, TSettingStore::ConfigFile, "WINDOW", "TILE_SIZE"},
        {TSettingKey::UsbPort, TSettingStore::ConfigFile, "USB", "usb3"},
        {TSettingKey::PasswordDigest, TSettingStore::Database, "", "1"},
        {TSettingKey::ThreadCount, TSettingStore::Database, "", "2"},
    };
    // Comparing the counts makes this table the full list: a definition with no row, or a row with
    // no definition, breaks the equality.
    ASSERT_EQ(SettingDefs().size(), int(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        // The returned definition must carry the key it was looked up by, so a lookup that returns
        // a neighbouring entry is caught.
        const TSettingDef& setting = SettingDef(c.Key);
        EXPECT_EQ(setting.Key, c.Key);
        EXPECT_EQ(setting.Store, c.Store);
        EXPECT_STREQ(setting.Section, c.Section);
        // Passing index 3 shows that only UsbPort puts the index into its name ("usb3"); every
        // other key's name comes out the same with or without it.
        EXPECT_EQ(SettingName(c.Key, 3), c.Name);
    }
}

// Each row traces one stored text through SettingNumber or SettingText. Blanks around a number are
// dropped, text that is no number gives the default, and a value out of range either takes the
// nearest bound or falls back to the default, depending on the key.
TEST(SettingKeys, AStoredTextStandsForItsValueOrTheDefault)
{
    const struct
    {
        TSettingKey Key;
        // A null text stands for a key the file lacks; the empty text is a separate row, and both
        // give the default.
        QString Stored;  // null: missing
        int Number;
    } numbers[] = {
        {TSettingKey::ThreadCount, "100", 100},
        {TSettingKey::ThreadCount, " 7 ", 7},
        {TSettingKey::ThreadCount, "many", 10},  // no number: 10
        {TSettingKey::ThreadCount, "", 10},
        {TSettingKey::ThreadCount, "1", 3},  // outside: the nearest bound
        {TSettingKey::ThreadCount, "250", 100},
        {TSettingKey::LowBatteryPercent, QString(), 15},
        {TSettingKey::LowBatteryPercent, "0", 0},
        {TSettingKey::LowBatteryPercent, "101", 15},  // outside: the default
        {TSettingKey::InstallLimitMinutes, "0", 10},
        {TSettingKey::InstallLimitMinutes, "120", 120},
        {TSettingKey::TransfersPerLink, QString(), 3},
        {TSettingKey::TransfersPerLink, "0", 1},  // outside: the nearest bound
        {TSettingKey::TransfersPerLink, "40", 16},
        {TSettingKey::TileSize, "7", 0},
        {TSettingKey::ScreenshotBudgetPerLink, QString(), 4000},
        {TSettingKey::ScreenshotBudgetPerLink, "10", 64},  // outside: the nearest bound
        {TSettingKey::TileSize, "2", 2},
        {TSettingKey::MainLeft, "-20", -20},
    };
    for (const auto& c : numbers) {
        // The key name and the raw stored text are traced, so a failure names its row even where
        // several rows share a key.
        SCOPED_TRACE(SettingName(c.Key).toStdString() + "=" + c.Stored.toStdString());
        EXPECT_EQ(SettingNumber(c.Key, c.Stored), c.Number);
    }
    // Texts are trimmed, and a text that is blank after trimming gives the default.
    // DefaultPassword is the one row kept as stored, and an empty PasswordDigest stays empty.
    const struct
    {
        TSettingKey Key;
        QString Stored;
        QString Text;
    } texts[] = {
        {TSettingKey::PathName, QString(), "syncfile"},
        {TSettingKey::PathName, "   ", "syncfile"},
        {TSettingKey::PathName, "  my files ", "my files"},
        {TSettingKey::Language, QString(), "CN"},
        {TSettingKey::Language, "EN", "EN"},
        {TSettingKey::DefaultPassword, " 416203 ", " 416203 "},  // a password keeps its blanks
        {TSettingKey::UsbPort, " 4 ", "4"},
        {TSettingKey::PasswordDigest, "", ""},
    };
    for (const auto& c : texts) {
        SCOPED_TRACE(SettingName(c.Key).toStdString() + "=" + c.Stored.toStdString());
        EXPECT_EQ(SettingText(c.Key, c.Stored), c.Text);
    }
}

// A fresh folder has no file yet, so reads give defaults. Only the keys that are set get written,
// each under its key's section and in CR LF lines.
TEST(SettingKeys, ConfigReadsAndWritesEachKeyInItsSection)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    TConfig config(folder);
    EXPECT_EQ(config.Text(TSettingKey::PathName), "syncfile");
    EXPECT_EQ(config.Number(TSettingKey::InstallLimitMinutes), kDefaultInstallLimitMinutes);
    ASSERT_TRUE(config.Set(TSettingKey::InstallLimitMinutes, 25));
    ASSERT_TRUE(config.Set(TSettingKey::PathName, QStringLiteral("Bibliothek")));
    // The index selects the numbered USB entry, so index 2 writes the line usb2=7 in the USB
    // section.
    ASSERT_TRUE(config.Set(TSettingKey::UsbPort, QStringLiteral("7"), 2));
    // The exact bytes show that no default value and no other key is written out.
    EXPECT_EQ(ReadAll(config.FileName()),
              QByteArray("[SYSTEM]\r\nINSTALL_LIMIT_MINUTES=25\r\nPATH_NAME=Bibliothek\r\n[USB]\r\nusb2=7\r\n"));
    // A second object reads the written file, so the values must have reached the disk and not
    // just a cache in the first object.
    const TConfig reader(folder);
    EXPECT_EQ(reader.Number(TSettingKey::InstallLimitMinutes), 25);
    EXPECT_EQ(reader.Text(TSettingKey::PathName), "Bibliothek");
    EXPECT_EQ(reader.Text(TSettingKey::UsbPort, 2), "7");
    // Index 1 was never set, and UsbPort's default is empty.
    EXPECT_EQ(reader.Text(TSettingKey::UsbPort, 1), "");
}

// A file of an earlier version (the shipped one: GBK, CR LF, a blank line between the
// sections) reads through the keys, and storing one key rewrites only its line.
TEST(SettingKeys, TheShippedConfigIniReadsThroughTheKeysAndKeepsItsBytes)
{
    const QByteArray shipped = ReadAll(testsupport::SourceDir() + "/resources/Config.ini");
    // This guards the fixture itself: if the shipped file changed, the byte comparison at the end
    // would have nothing to stand on.
    ASSERT_TRUE(shipped.contains("LANGUAGE=CN\r\n"));
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ASSERT_TRUE(WriteAll(folder + "Config.ini", shipped));
    TConfig config(folder);
    EXPECT_EQ(config.Text(TSettingKey::Language), "CN");
    // The shipped file is GBK, so this value passes only if the file's bytes are decoded as GBK.
    EXPECT_EQ(config.Text(TSettingKey::PathName), QString::fromUtf16(u"管理文件"));
    EXPECT_EQ(config.Text(TSettingKey::DefaultPassword), "416203");
    // The shipped file holds usb1 to usb5, each set to its own number.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(config.Text(TSettingKey::UsbPort, i), QString::number(i)) << i;
    // Keys the shipped file lacks give their defaults.
    EXPECT_EQ(config.Number(TSettingKey::LowBatteryPercent), 15);
    EXPECT_EQ(config.Number(TSettingKey::InstallLimitMinutes), kDefaultInstallLimitMinutes);
    EXPECT_EQ(config.Number(TSettingKey::TileSize), 0);

    ASSERT_TRUE(config.Set(TSettingKey::Language, QStringLiteral("EN")));
    ASSERT_TRUE(config.Set(TSettingKey::UsbPort, QStringLiteral("4"), 5));
    // The expected bytes are the shipped bytes with only two lines replaced, so any rewrite of the
    // encoding, the line ends or the blank line between sections fails the comparison.
    QByteArray expected = shipped;
    expected.replace("LANGUAGE=CN\r\n", "LANGUAGE=EN\r\n").replace("usb5=5\r\n", "usb5=4\r\n");
    EXPECT_EQ(ReadAll(config.FileName()), expected);
}
