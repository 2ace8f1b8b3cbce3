// Bytes that are no GBK in Config.ini or in a language file: the damaged value reads
// as its default (traced with its key), every other value as written.
#include "foundation/Config.h"
#include "foundation/SrsLanguage.h"

#include "TestSupport.h"
#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using testsupport::ReadAll;
using testsupport::TTraceCapture;
using testsupport::WriteAll;

TEST(CorruptText, ADamagedConfigValueFallsBackAloneAndAWriteKeepsTheRest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    // PATH_NAME cut in the middle of a character.
    const QByteArray content = "[SYSTEM]\r\nPATH_NAME=\xB9\xDC\xC0\r\nLANGUAGE=EN\r\n[USB]\r\nusb1=3\r\n";
    ASSERT_TRUE(WriteAll(folder + "Config.ini", content));
    TTraceCapture trace;
    TConfig config(folder);
    // Only the damaged PATH_NAME takes its default. LANGUAGE in the same section and usb1 in
    // another section still read as written.
    EXPECT_EQ(config.Text(TSettingKey::PathName), "syncfile");
    EXPECT_EQ(config.Language(), "EN");
    EXPECT_EQ(config.GetConfigValue("USB", "usb1", ""), "3");
    // The trace names the section and the key, so the damaged line can be found in the file.
    EXPECT_TRUE(trace.Contains("[SYSTEM] PATH_NAME holds bytes that are no GBK"))
        << trace.Lines().join('\n').toStdString();

    ASSERT_TRUE(config.SetLanguage("CN"));
    // The write changes the LANGUAGE line only. The damaged PATH_NAME bytes stay byte for byte and
    // are not replaced by the default.
    EXPECT_EQ(ReadAll(folder + "Config.ini"), QByteArray(content).replace("LANGUAGE=EN", "LANGUAGE=CN"));
}

TEST(CorruptText, ADamagedCatalogueTextFallsBackToItsBuiltInTextAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    // The test starts from the shipped English catalogue and damages a single value by putting a
    // byte that is no GBK into TITLE.
    QByteArray english = ReadAll(testsupport::SourceDir() + "/resources/Language_EN.ini");
    ASSERT_TRUE(english.contains("TITLE=System Settings\r\n"));
    english.replace("TITLE=System Settings\r\n", "TITLE=System \x81 Settings\r\n");
    ASSERT_TRUE(WriteAll(folder + "Language_EN.ini", english));

    TTraceCapture trace;
    TSrsLanguage catalogue(folder);
    catalogue.SetLanguage("EN");
    // The damaged title falls back to the built-in Chinese text even though English is chosen, so
    // the built-in texts are not the English catalogue.
    EXPECT_EQ(catalogue.SysSetTitle(), QString::fromUtf16(u"系统设置"));
    // Other entries of the same damaged file are still read from it.
    EXPECT_EQ(catalogue.SysSetBtnImportApp(), "Import Apps");
    EXPECT_EQ(catalogue.MainTitle(), "Kestro");
    EXPECT_TRUE(trace.Contains("[SYS_SETTING] TITLE holds bytes that are no GBK"))
        << trace.Lines().join('\n').toStdString();
}
