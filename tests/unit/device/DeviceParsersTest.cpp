// Readers of adb output, on captured output of real adb and real tablets
// (tests/fixtures/adb: CR LF lines, daemon start lines, missing final newline).
#include "DeviceParsers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

namespace {

QString Fixture(const char* name)
{
    const QString path = testsupport::SourceDir() + "/tests/fixtures/adb/" + name;
    EXPECT_TRUE(QFile::exists(path)) << name;
    return QString::fromUtf8(testsupport::ReadAll(path));
}

} // namespace

TEST(DeviceListParser, KeepsEveryStateOfTheCapturedListings)
{
    struct Case
    {
        const char* fixture;
        QList<TDeviceListEntry> entries;
        QStringList ready;
    };
    const QString noPermissions = QStringLiteral(
        "no permissions (user in plugdev group; are your udev rules wrong?); see "
        "[http://developer.android.com/tools/device.html]");
    const Case cases[] = {
        {"devices_mixed_states_crlf.txt",
         {{"R52N50ABCDE", "device"},
          {"0123456789ABCDEF", "unauthorized"},
          {"192.168.1.23:5555", "offline"},
          {"HT7A1B201234", "device"}},
         {"R52N50ABCDE", "HT7A1B201234"}},
        {"devices_no_final_newline.txt", {{"R52N50ABCDE", "device"}, {"ZX1G22KLMN", "device"}},
         {"R52N50ABCDE", "ZX1G22KLMN"}},
        {"devices_no_permissions.txt", {{"0123456789ABCDEF", noPermissions}}, {}},
        {"sim_devices.txt", {{"127.0.0.1:38605", "device"}, {"127.0.0.1:46399", "device"}},
         {"127.0.0.1:38605", "127.0.0.1:46399"}},
        // The daemon's start lines come before the header: no tablets, but a usable answer.
        {"devices_daemon_started.txt", {}, {}},
        {"devices_header_only.txt", {}, {}},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseDeviceList(Fixture(c.fixture));
        ASSERT_TRUE(parsed.has_value()) << c.fixture;
        EXPECT_EQ(*parsed, c.entries) << c.fixture;
        EXPECT_EQ(ReadySerials(*parsed), c.ready) << c.fixture;
    }
}

TEST(DeviceListParser, AnAnswerWithoutHeaderIsUnusable)
{
    // A failed listing must not read as "no tablets": that would remove every tile.
    for (const char* fixture : {"devices_server_fault.txt", "devices_daemon_failed.txt", "error_device_offline.txt"})
        EXPECT_FALSE(ParseDeviceList(Fixture(fixture)).has_value()) << fixture;
    EXPECT_FALSE(ParseDeviceList(QString()).has_value());
}

TEST(DeviceListParser, TabsBlanksAndCaseOfStates)
{
    const auto parsed = ParseDeviceList(QStringLiteral(
        "List of devices attached\n127.0.0.1:40001\tdevice\n  emulator-5554   DEVICE  \nlonely\n\n"));
    ASSERT_TRUE(parsed.has_value());
    const QList<TDeviceListEntry> expected{{"127.0.0.1:40001", "device"}, {"emulator-5554", "device"}};
    EXPECT_EQ(*parsed, expected);
}

TEST(FirstLineParser, PropertiesOfRealTablets)
{
    struct Case
    {
        const char* fixture;
        bool trim;
        const char* expected;
    };
    const Case cases[] = {
        {"getprop_model_crlf.txt", true, "SM-T510"},
        {"getprop_model_padded.txt", true, "Lenovo TB-X606F"},
        {"getprop_release_crlf.txt", false, "9"},
        {"getprop_release_lf.txt", false, "13"},
        {"getprop_empty_line.txt", true, ""},
        {"sim_getprop_model.txt", true, "SimTab 10"},
        {"sim_getprop_manufacturer.txt", true, "Simfarm"},
        {"sim_getprop_release.txt", false, "9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFirstLine(Fixture(c.fixture), c.trim), QString::fromUtf8(c.expected)) << c.fixture;
    // The release is cut at the line end but not trimmed.
    EXPECT_EQ(ParseFirstLine(QStringLiteral(" 9 \r\nx"), false), QStringLiteral(" 9 "));
}

TEST(BatteryParser, LevelOfTheWholeDumpsysBlock)
{
    const std::pair<const char*, const char*> cases[] = {
        {"dumpsys_battery_crlf.txt", "87"},
        {"dumpsys_battery_lf_no_final_newline.txt", "100"},
        {"dumpsys_battery_tab.txt", "5"},
        {"sim_dumpsys_battery.txt", "35"},
        // Without "level:" the first line is what remains.
        {"dumpsys_battery_no_level.txt", "Current Battery Service state:"},
    };
    for (const auto& [fixture, expected] : cases)
        EXPECT_EQ(ParseBattery(Fixture(fixture)), QString::fromUtf8(expected)) << fixture;
}

TEST(StorageParser, UsedAndSizeOfTheSharedStorageRow)
{
    const std::pair<const char*, const char*> cases[] = {
        {"df_toybox_crlf.txt", "5342160 / 24801092"},
        {"df_toybox_fuse_lf.txt", "21342168 / 113179528"},
        {"df_toolbox_kitkat.txt", "1.7G / 12.5G"},
        {"sim_df.txt", "3000000 / 26139256"},
        // No shared storage row: not empty, so it is not asked again.
        {"df_no_storage.txt", " / "},
    };
    for (const auto& [fixture, expected] : cases)
        EXPECT_EQ(ParseStorage(Fixture(fixture)), QString::fromUtf8(expected)) << fixture;
    EXPECT_EQ(ParseStorage(QString()), QStringLiteral(" / "));
}

TEST(StorageParser, IncompleteRowsDoNotEndTheSearch)
{
    // The first row has no size; the second sets a size but no used value, which
    // stays until a complete row replaces it.
    EXPECT_EQ(ParseStorage(QStringLiteral("x /storage/a\r\ny 10 /storage/b\r\n")), QStringLiteral(" / 10"));
    EXPECT_EQ(ParseStorage(QStringLiteral("y 10 /storage/b\r\n/dev/fuse 100 50 50 50% /storage/emulated\r\n")),
              QStringLiteral("50 / 100"));
}

TEST(StorageParser, DisplayTextTurnsBlockCountsIntoSizes)
{
    const QLocale previous;
    QLocale::setDefault(QLocale::c());
    const std::pair<const char*, const char*> cases[] = {
        {"5342160 / 24801092", "5.09G / 23.65G"},  // toybox 1K blocks
        {"0 / 1023", "0B / 1023.00K"},
        {"1.7G / 12.5G", "1.7G / 12.5G"},  // sizes the tablet printed itself
        {" / ", " / "},                    // no shared storage row
        {" / 10", " / 10"},
        {"-1 / 10", "-1 / 10"},
        {"+1 / 10", "+1 / 10"},
        {"99999999999999999999 / 10", "99999999999999999999 / 10"},
        {"", ""},
    };
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(StorageDisplayText(QString::fromUtf8(stored)), QString::fromUtf8(shown)) << stored;
    QLocale::setDefault(previous);
}

TEST(AppListParser, PackageNamesOfUserApps)
{
    EXPECT_EQ(ParseAppList(Fixture("pm_list_packages_crlf.txt")),
              QStringList({"com.tencent.mm", "com.example.notes", "org.videolan.vlc"}));
    EXPECT_EQ(ParseAppList(Fixture("pm_list_packages_lf.txt")), QStringList({"com.tencent.mm", "com.example.notes"}));
    EXPECT_TRUE(ParseAppList(Fixture("pm_list_packages_empty.txt")).isEmpty());
    EXPECT_TRUE(ParseAppList(Fixture("sim_pm_list_packages.txt")).isEmpty());
    // Text after the first colon, as it is; lines without "package" are no packages.
    EXPECT_EQ(ParseAppList(QStringLiteral("package:a.b:c \r\nWARNING: linker: x\r\n")), QStringList({"a.b:c "}));
}

TEST(ErrorText, ExactCaseSubstring)
{
    EXPECT_TRUE(HasErrorText(Fixture("error_device_not_found.txt")));
    EXPECT_TRUE(HasErrorText(Fixture("devices_daemon_failed.txt")));
    EXPECT_TRUE(HasErrorText(QStringLiteral("x\nExecute error\n")));
    EXPECT_FALSE(HasErrorText(QStringLiteral("Error: unknown command")));
    EXPECT_FALSE(HasErrorText(Fixture("getprop_model_crlf.txt")));
}

TEST(OutputLines, AllThreeLineEnds)
{
    EXPECT_EQ(SplitOutputLines(QStringLiteral("a\r\nb\nc\rd")), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(SplitOutputLines(QStringLiteral("a\r\n\r\nb\r\n")), QStringList({"a", "", "b"}));
    EXPECT_TRUE(SplitOutputLines(QString()).isEmpty());
}

TEST(DetailsParser, OneRoundTripGivesEveryDetail)
{
    const struct
    {
        const char* Fixture;
        TDeviceDetails Expected;
    } cases[] = {
        {"sim_details_crlf.txt", {true, "SimTab 10", "Simfarm", "9", 28, "3000000 / 26139256", "35"}},
        {"details_kitkat_lf.txt", {true, "GT-P5210", "samsung", "4.4.2", 19, "1.7G / 12.5G", "87"}},
    };
    for (const auto& c : cases) {
        const TDeviceDetails d = ParseDetailsAnswer(Fixture(c.Fixture));
        EXPECT_TRUE(d.Complete) << c.Fixture;
        EXPECT_EQ(QStringList({d.Model, d.Vendor, d.AndroidVer, QString::number(d.Sdk), d.Storage, d.Battery}),
                  QStringList({c.Expected.Model, c.Expected.Vendor, c.Expected.AndroidVer,
                               QString::number(c.Expected.Sdk), c.Expected.Storage, c.Expected.Battery}))
            << c.Fixture;
    }
    // The command asks exactly what the answer is read as.
    EXPECT_EQ(DetailsShellCommand().count(";echo @@kestro-details@@;"), 5);
    EXPECT_TRUE(DetailsShellCommand().startsWith("getprop ro.product.model;"));
}

TEST(DetailsParser, ACutOrFailedAnswerIsNoAnswerAndAFailedPartStaysUnknown)
{
    const QString whole = Fixture("sim_details_crlf.txt");
    // Cut before the battery: the round trip broke off.
    EXPECT_FALSE(ParseDetailsAnswer(whole.left(whole.lastIndexOf("@@kestro"))).Complete);
    EXPECT_FALSE(ParseDetailsAnswer("error: device offline").Complete);
    EXPECT_FALSE(ParseDetailsAnswer("").Complete);
    // A part that reports an error is unknown; the others are read.
    QString failedModel = whole;
    failedModel.replace("SimTab 10\r\n", "error: getprop failed\r\n");
    const TDeviceDetails d = ParseDetailsAnswer(failedModel);
    EXPECT_TRUE(d.Complete);
    EXPECT_EQ(d.Model, "");
    EXPECT_EQ(d.Vendor, "Simfarm");
}

TEST(StorageFreeParser, FreeBytesOfTheStoredUsedAndSize)
{
    // What ParseStorage keeps of real df answers: 1K blocks (toybox), sizes (toolbox).
    EXPECT_EQ(StorageFreeBytes(ParseStorage(Fixture("df_toybox_crlf.txt"))), (24801092LL - 5342160LL) * 1024);
    EXPECT_EQ(StorageFreeBytes(ParseStorage(Fixture("df_toolbox_kitkat.txt"))),
              qint64(12.5 * 1024 * 1024 * 1024 - 1.7 * 1024 * 1024 * 1024));
    for (const char* unknown : {" / ", "", "12 / x", "-1 / 5", "9 / 5", "1.2Q / 5G", "+3 / 5"})
        EXPECT_FALSE(StorageFreeBytes(QString::fromUtf8(unknown)).has_value()) << unknown;
}
