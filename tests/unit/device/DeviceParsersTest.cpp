// Readers of adb output, on captured output of real adb and real tablets
// (tests/fixtures/adb: CR LF lines, daemon start lines, missing final newline), each
// also with every line end a tablet gives (LF, CR LF, CR CR LF).
#include "device/DeviceParsers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

#include <functional>

namespace {

QString Fixture(const char* name)
{
    const QString path = testsupport::SourceDir() + "/tests/fixtures/adb/" + name;
    EXPECT_TRUE(QFile::exists(path)) << name;
    return QString::fromUtf8(testsupport::ReadAll(path));
}

// The text with every line end made lineEnd.
QString WithLineEnds(const QString& text, const QString& lineEnd)
{
    QString out = NormalizeLineEnds(text);
    out.replace(QLatin1Char('\n'), lineEnd);
    return out;
}

QString DetailsText(const TDeviceDetails& d)
{
    return QStringList({d.Complete ? "complete" : "incomplete", d.Model, d.Vendor, d.AndroidVer, QString::number(d.Sdk),
                        d.Storage, d.Battery})
        .join(QLatin1Char('|'));
}

// A details answer with the exit status of part `part` (0-5) set to status.
QString WithPartStatus(const QString& answer, int part, int status)
{
    QString out;
    int seen = 0;
    for (const QString& line : answer.split(QLatin1Char('\n'))) {
        QString l = line;
        if (l.startsWith(QLatin1String("@@kestro-details@@:")) && seen++ == part)
            l = QStringLiteral("@@kestro-details@@:%1").arg(status) + (l.endsWith(QLatin1Char('\r')) ? "\r" : "");
        out += l + QLatin1Char('\n');
    }
    out.chop(1);
    return out;
}

}  // namespace

TEST(DeviceListParser, KeepsEveryStateOfTheCapturedListings)
{
    struct Case
    {
        const char* fixture;
        QList<TDeviceListEntry> entries;
        QStringList ready;
    };
    const QString noPermissions =
        QStringLiteral("no permissions (user in plugdev group; are your udev rules wrong?); see "
                       "[http://developer.android.com/tools/device.html]");
    const Case cases[] = {
        {"devices_mixed_states_crlf.txt",
         {{"R52N50ABCDE", "device"},
          {"0123456789ABCDEF", "unauthorized"},
          {"192.168.1.23:5555", "offline"},
          {"HT7A1B201234", "device"}},
         {"R52N50ABCDE", "HT7A1B201234"}},
        {"devices_no_final_newline.txt",
         {{"R52N50ABCDE", "device"}, {"ZX1G22KLMN", "device"}},
         {"R52N50ABCDE", "ZX1G22KLMN"}},
        {"devices_no_permissions.txt", {{"0123456789ABCDEF", noPermissions}}, {}},
        {"sim_devices.txt",
         {{"127.0.0.1:38605", "device"}, {"127.0.0.1:46399", "device"}},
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
    const auto parsed = ParseDeviceList(
        QStringLiteral("List of devices attached\n127.0.0.1:40001\tdevice\n  emulator-5554   DEVICE  \nlonely\n\n"));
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

TEST(OutputLines, EveryLineEndOfATablet)
{
    EXPECT_EQ(SplitOutputLines(QStringLiteral("a\r\nb\nc\rd")), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(SplitOutputLines(QStringLiteral("a\r\n\r\nb\r\n")), QStringList({"a", "", "b"}));
    // An old release's terminal: CR CR LF is one line end, not a line and an empty one.
    EXPECT_EQ(SplitOutputLines(QStringLiteral("a\r\r\nb\r\r\n\r\r\nc\r\r\n")), QStringList({"a", "b", "", "c"}));
    EXPECT_TRUE(SplitOutputLines(QString()).isEmpty());
    const std::pair<const char*, const char*> cases[] = {
        {"a\r\r\nb", "a\nb"}, {"a\r\nb", "a\nb"},   {"a\nb", "a\nb"}, {"a\rb", "a\nb"},   {"a\r\rb", "a\n\nb"},
        {"a\n\nb", "a\n\nb"}, {"a\r\r\r\n", "a\n"}, {"", ""},         {"x\ty ", "x\ty "},
    };
    for (const auto& [text, normal] : cases)
        EXPECT_EQ(NormalizeLineEnds(QString::fromUtf8(text)), QString::fromUtf8(normal)) << text;
}

TEST(LineEnds, EveryParserReadsLfCrLfAndCrCrLfAlike)
{
    auto joined = [](const QStringList& list) { return list.join(QLatin1Char(',')); };
    auto listing = [](const QString& text) {
        QStringList out;
        for (const TDeviceListEntry& e : ParseDeviceList(text).value_or(QList<TDeviceListEntry>()))
            out << e.Serial + " " + e.State;
        return out.join(QLatin1Char(','));
    };
    const struct
    {
        const char* Fixture;
        std::function<QString(const QString&)> Parse;
        const char* Expected;
    } cases[] = {
        {"devices_mixed_states_crlf.txt", listing,
         "R52N50ABCDE device,0123456789ABCDEF unauthorized,192.168.1.23:5555 offline,HT7A1B201234 device"},
        {"getprop_model_padded.txt", [](const QString& t) { return ParseFirstLine(t, true); }, "Lenovo TB-X606F"},
        {"getprop_release_crlf.txt", [](const QString& t) { return ParseFirstLine(t, false); }, "9"},
        {"sim_getprop_manufacturer.txt", [](const QString& t) { return ParseFirstLine(t, true); }, "Simfarm"},
        {"dumpsys_battery_crlf.txt", ParseBattery, "87"},
        {"dumpsys_battery_no_level.txt", ParseBattery, "Current Battery Service state:"},
        {"df_toybox_crlf.txt", ParseStorage, "5342160 / 24801092"},
        {"df_toolbox_kitkat.txt", ParseStorage, "1.7G / 12.5G"},
        {"pm_list_packages_crlf.txt", [&](const QString& t) { return joined(ParseAppList(t)); },
         "com.tencent.mm,com.example.notes,org.videolan.vlc"},
        {"sim_details_crlf.txt", [](const QString& t) { return DetailsText(ParseDetailsAnswer(t)); },
         "complete|SimTab 10|Simfarm|9|28|3000000 / 26139256|35"},
        {"sim_details_crcrlf.txt", [](const QString& t) { return DetailsText(ParseDetailsAnswer(t)); },
         "complete|OldTab 10|OldMaker|4.0.4|15|3000000 / 26139256|45"},
        {"details_kitkat_lf.txt", [](const QString& t) { return DetailsText(ParseDetailsAnswer(t)); },
         "complete|GT-P5210|samsung|4.4.2|19|1.7G / 12.5G|87"},
    };
    for (const auto& c : cases) {
        const QString captured = Fixture(c.Fixture);
        // As captured, then with each line end.
        EXPECT_EQ(c.Parse(captured), QString::fromUtf8(c.Expected)) << c.Fixture;
        for (const char* lineEnd : {"\n", "\r\n", "\r\r\n"})
            EXPECT_EQ(c.Parse(WithLineEnds(captured, QString::fromLatin1(lineEnd))), QString::fromUtf8(c.Expected))
                << c.Fixture << " with " << QByteArray(lineEnd).toPercentEncoding().constData();
    }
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
    // The command asks exactly what the answer is read as: six commands, each
    // followed by the marker with its exit status.
    EXPECT_EQ(DetailsShellCommand().count(";echo @@kestro-details@@:$?"), 6);
    EXPECT_TRUE(DetailsShellCommand().startsWith("getprop ro.product.model;"));
    EXPECT_TRUE(DetailsShellCommand().endsWith("dumpsys battery;echo @@kestro-details@@:$?"));
}

TEST(DetailsParser, ACutAnswerIsNoAnswerAndAFailedCommandsPartStaysUnknown)
{
    const QString whole = Fixture("sim_details_crlf.txt");
    // Cut before the battery's status or inside the battery: the round trip broke off.
    EXPECT_FALSE(ParseDetailsAnswer(whole.left(whole.lastIndexOf("@@kestro"))).Complete);
    EXPECT_FALSE(ParseDetailsAnswer(whole.left(whole.indexOf("level: 3") + 8)).Complete);
    EXPECT_FALSE(ParseDetailsAnswer("error: device offline").Complete);
    EXPECT_FALSE(ParseDetailsAnswer("").Complete);
    // A marker without a status is no end of a part.
    QString noStatus = whole;
    noStatus.replace("@@kestro-details@@:0\r\nCurrent", "@@kestro-details@@\r\nCurrent");
    EXPECT_FALSE(ParseDetailsAnswer(noStatus).Complete);

    // Each part judged by its own command's exit status, never by its words.
    const struct
    {
        int Part;
        int Status;
        const char* Expected;
    } cases[] = {
        {0, 1, "complete||Simfarm|9|28|3000000 / 26139256|35"},
        {1, 127, "complete|SimTab 10||9|28|3000000 / 26139256|35"},
        {2, 1, "complete|SimTab 10|Simfarm||28|3000000 / 26139256|35"},
        {3, 1, "complete|SimTab 10|Simfarm|9|0|3000000 / 26139256|35"},
        // df lists what it could read and exits 1 when a mount was refused to it.
        {4, 1, "complete|SimTab 10|Simfarm|9|28|3000000 / 26139256|35"},
        {4, 127, "complete|SimTab 10|Simfarm|9|28||35"},
        {5, 20, "complete|SimTab 10|Simfarm|9|28|3000000 / 26139256|"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetailsText(ParseDetailsAnswer(WithPartStatus(whole, c.Part, c.Status))),
                  QString::fromUtf8(c.Expected))
            << c.Part << ":" << c.Status;
    // Words that say "error" are a model's name like any other.
    QString terror = whole;
    terror.replace("SimTab 10\r\n", "Terror error 8\r\n");
    EXPECT_EQ(ParseDetailsAnswer(terror).Model, "Terror error 8");
    // An answer without a final line end before its marker.
    QString glued = whole;
    glued.replace("SimTab 10\r\n@@", "SimTab 10@@");
    EXPECT_EQ(DetailsText(ParseDetailsAnswer(glued)), "complete|SimTab 10|Simfarm|9|28|3000000 / 26139256|35");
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
