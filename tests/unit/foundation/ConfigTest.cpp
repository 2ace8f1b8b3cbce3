/*
 * Checks how TConfig reads and writes Config.ini in the folder it is given: the shipped file's
 * encoding and keys, the defaults when the file is missing, trimming, reads that go back to the
 * file each time, a refused write, and window and tile settings. Each fixture test gets its own
 * QTemporaryDir, so no file carries over between tests. TTraceCapture collects trace lines while
 * it lives, which lets a test check what was reported.
 */
#include "foundation/Config.h"

#include "TestSupport.h"
#include "foundation/TextCodec.h"
#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QTemporaryDir>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

using testsupport::TTraceCapture;

TEST(ShippedConfigIni, IsGbkWithCrLfWithoutBomAndCarriesEveryKey)
{
    const QString folder = testsupport::SourceDir() + "/resources/";
    const QByteArray bytes = ReadAll(folder + "Config.ini");
    ASSERT_FALSE(bytes.isEmpty());
    // The shipped file must not start with the UTF-8 byte order mark.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // If every LF is part of a CR LF pair, the two counts match; a single bare LF makes the first
    // count larger.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "every line ends in CR LF";
    EXPECT_TRUE(bytes.contains("PATH_NAME=\xB9\xDC\xC0\xED\xCE\xC4\xBC\xFE\r\n")) << "管理文件 in GBK";
    bool ok = false;
    // The whole file must decode as GBK, not only the one line checked above.
    GbkDecode(bytes, &ok);
    EXPECT_TRUE(ok);

    const TConfig config(folder);
    EXPECT_EQ(config.Language(), "CN");
    EXPECT_EQ(config.Text(TSettingKey::PathName), "管理文件");
    EXPECT_EQ(config.Text(TSettingKey::DefaultPassword), "416203");
    // Keys usb1 to usb5 in [USB] must hold "1" to "5" in turn.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(config.GetConfigValue("USB", QStringLiteral("usb%1").arg(i), ""), QString::number(i));
}

class ConfigTest : public ::testing::Test
{
protected:
    // The path ends in a slash because TConfig joins it directly with "Config.ini", as
    // MissingFileGivesTheDefaults checks.
    QString Folder() const { return m_Dir.path() + "/"; }
    QTemporaryDir m_Dir;
};

TEST_F(ConfigTest, MissingFileGivesTheDefaults)
{
    const TConfig config(Folder());
    EXPECT_EQ(config.FileName(), Folder() + "Config.ini");
    EXPECT_EQ(config.Language(), "CN");
    EXPECT_EQ(config.Text(TSettingKey::PathName), "syncfile");
    EXPECT_EQ(config.Text(TSettingKey::DefaultPassword), "");
    EXPECT_EQ(config.GetConfigValue("USB", "usb1", ""), "");
}

// The first two cases show that a value that is blank after trimming reads as the default. The
// third uses a lower-case section and key, with blanks around both the key and the value, to show
// that these match without regard to case and are trimmed.
TEST_F(ConfigTest, BlankPathNameMeansSyncfileAndValuesAreTrimmed)
{
    const struct
    {
        QByteArray Line;
        QString Expected;
    } cases[] = {
        {"PATH_NAME=   ", "syncfile"},
        {"PATH_NAME=", "syncfile"},
        {"path_name =  my files  ", "my files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line.constData());
        // The file is rewritten for each case and a new TConfig reads it, so no case sees the one
        // before it.
        ASSERT_TRUE(WriteAll(Folder() + "Config.ini", "[system]\r\n" + c.Line + "\r\n"));
        EXPECT_EQ(TConfig(Folder()).Text(TSettingKey::PathName), c.Expected);
    }
}

TEST_F(ConfigTest, LanguageIsWrittenAndReadBackUncachedAcrossInstances)
{
    TConfig writer(Folder());
    // The reader is made before the write, yet it sees every later change, so Language reads the
    // file on each call.
    const TConfig reader(Folder());
    ASSERT_TRUE(writer.SetLanguage("EN"));
    // The first write creates the file holding only this section and line, each line ending in CR
    // LF.
    EXPECT_EQ(ReadAll(writer.FileName()), QByteArray("[SYSTEM]\r\nLANGUAGE=EN\r\n"));
    EXPECT_EQ(reader.Language(), "EN");
    // A code without a catalogue file is stored as given.
    ASSERT_TRUE(writer.SetLanguage("XX"));
    EXPECT_EQ(reader.Language(), "XX");
    // A hand edit is seen by the next read.
    ASSERT_TRUE(WriteAll(writer.FileName(), "[SYSTEM]\r\nLANGUAGE=CN\r\n"));
    EXPECT_EQ(reader.Language(), "CN");
}

TEST_F(ConfigTest, RefusedWriteReturnsFalseAndTracesTheFileName)
{
    // The program folder is a plain file, so nothing can be written below it.
    const QString blocker = m_Dir.path() + "/blocker";
    ASSERT_TRUE(WriteAll(blocker, "x"));
    // The folder path points below a plain file, so Config.ini can never be created there.
    TConfig config(blocker + "/");
    TTraceCapture trace;
    EXPECT_FALSE(config.SetLanguage("EN"));
    // Exactly one trace line is expected, and it names the full path of the file.
    EXPECT_EQ(TTraceCapture::Lines(), QStringList{"Unable to write to " + blocker + "/Config.ini"});
    // After the failed write, nothing is stored, so the default language is still read.
    EXPECT_EQ(config.Language(), "CN");
}

}  // namespace

TEST_F(ConfigTest, WindowPlacementTileSizeAndLowBatteryLevelRoundTripWithSafeDefaults)
{
    TConfig config(Folder());
    // Missing: no stored geometry, large tiles, 15 %.
    EXPECT_FALSE(config.MainWindowPlacement().Geometry.isValid());
    EXPECT_FALSE(config.MainWindowPlacement().Maximized);
    EXPECT_EQ(config.Number(TSettingKey::TileSize), 0);
    EXPECT_EQ(config.Number(TSettingKey::LowBatteryPercent), 15);

    // A negative left edge must round-trip as written, so a window partly off screen keeps its
    // place.
    ASSERT_TRUE(config.SetMainWindowPlacement({QRect(-20, 35, 1600, 900), true}));
    ASSERT_TRUE(config.Set(TSettingKey::TileSize, 1));
    // A stored 0 must read back as 0 and not be taken for a missing value, which would give 15.
    ASSERT_TRUE(config.Set(TSettingKey::LowBatteryPercent, 0));
    const TConfig reader(Folder());
    EXPECT_EQ(reader.MainWindowPlacement().Geometry, QRect(-20, 35, 1600, 900));
    EXPECT_TRUE(reader.MainWindowPlacement().Maximized);
    EXPECT_EQ(reader.Number(TSettingKey::TileSize), 1);
    EXPECT_EQ(reader.Number(TSettingKey::LowBatteryPercent), 0);
    EXPECT_TRUE(ReadAll(config.FileName()).contains("[WINDOW]\r\nMAIN_LEFT=-20\r\nMAIN_TOP=35\r\n"));

    // Damaged or out-of-range values fall back alone.
    ASSERT_TRUE(WriteAll(config.FileName(),
                         "[WINDOW]\r\nMAIN_LEFT=10\r\nMAIN_TOP=x\r\nMAIN_WIDTH=800\r\nMAIN_HEIGHT=600\r\n"
                         "TILE_SIZE=7\r\n[SYSTEM]\r\nLOW_BATTERY_PERCENT=250\r\n"));
    // MAIN_TOP=x makes the whole geometry invalid even though the other three edges are fine.
    // TILE_SIZE=7 and 250 % are out of range and fall back to 0 and 15.
    EXPECT_FALSE(reader.MainWindowPlacement().Geometry.isValid());
    EXPECT_EQ(reader.Number(TSettingKey::TileSize), 0);
    EXPECT_EQ(reader.Number(TSettingKey::LowBatteryPercent), 15);
}
