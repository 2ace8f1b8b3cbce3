// Tablets' answers through the real adb server: read whatever line ends the tablet's
// terminal gives (LF, CR LF, CR CR LF), judged complete by their end (the end marker,
// the shell protocol's exit packet) and never by the words inside them.
#include "device/AdbHost.h"
#include "AdbTestEnv.h"
#include "device/DeviceParsers.h"
#include "device/DeviceShell.h"
#include "DeviceTestUtil.h"

#include <gtest/gtest.h>

using namespace devicetest;

namespace {

// Two of the names contain "error". This checks that an answer is judged complete by how it ends
// and not by a word inside it.
const QStringList kPackages{"com.example.errorreporter", "org.error.tools", "com.example.notes"};

// Only names the line end for SCOPED_TRACE messages. The final return covers a value outside the
// three enumerators.
const char* LineEndName(TSimLineEnd lineEnd)
{
    switch (lineEnd) {
    case TSimLineEnd::CrLf:
        return "CR LF";
    case TSimLineEnd::CrCrLf:
        return "CR CR LF";
    case TSimLineEnd::Lf:
        return "LF";
    }
    return "";
}

// Keeps the order of the apps, so comparing with kPackages also checks that the list order
// survives the parsing.
QStringList Names(const QList<TAppInfo>& apps)
{
    QStringList names;
    for (const TAppInfo& app : apps)
        names << app.PackageName;
    return names;
}

}  // namespace

TEST(TabletAnswers, EveryQueryReadsEveryLineEndAlike)
{
    // Tablet i gets lineEnds[i]. Everything else in the profile is the same for all three, so any
    // difference in results comes from the line ends alone.
    const TSimLineEnd lineEnds[] = {TSimLineEnd::CrLf, TSimLineEnd::CrCrLf, TSimLineEnd::Lf};
    TAdbTestOptions options;
    options.Tablets = 3;
    options.Customize = [&](int i, TSimTabletProfile& profile) {
        profile.PtyLineEnd = lineEnds[i];
        profile.Model = QStringLiteral("OldTab 10");
        profile.Maker = QStringLiteral("OldMaker");
        profile.Release = QStringLiteral("4.0.4");
        profile.BatteryLevel = 45;
        profile.StorageUsedKb = 3000000;
        profile.Packages = kPackages;
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    // One refresh pass fills the registry, so reg.Info below holds the details from that pass
    // rather than from the single queries.
    reg.Refresh();
    const TAdbClient adb = reg.Device->Adb();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(LineEndName(lineEnds[i]));
        const QString serial = env.Serial(i);
        // GetAppList sets read to say the list was actually read. An empty result alone cannot
        // tell "no apps" from "no answer".
        bool read = false;
        const QStringList apps = Names(adb.GetAppList(serial, &read));
        EXPECT_TRUE(read);
        EXPECT_EQ(apps, kPackages);
        // The five single queries must give the same texts for CR LF, CR CR LF and LF endings.
        EXPECT_EQ(QStringList({adb.GetModel(serial), adb.GetVendor(serial), adb.GetAndroidVersion(serial),
                               adb.GetBattery(serial), adb.GetStorage(serial)}),
                  QStringList({"OldTab 10", "OldMaker", "4.0.4", "45", "3000000 / 26139256"}));
        // The details of the one round trip, with the maker in the name.
        const TDeviceInfo info = reg.Info(serial);
        // The registry's name joins maker and model with "-": "OldMaker" and "OldTab 10" give
        // "OldMaker-OldTab 10".
        EXPECT_EQ(QStringList({info.DeviceName, info.AndroidVer, info.Storage, info.Battery}),
                  QStringList({"OldMaker-OldTab 10", "4.0.4", "3000000 / 26139256", "45"}));
    }
}

TEST(TabletAnswers, PackageNamesSayingErrorAreAListWithOrWithoutTheShellProtocol)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Profile.Packages = kPackages;
    // Only tablet 1 offers shell_v2, so each transport is checked once with the same packages.
    options.Customize = [](int i, TSimTabletProfile& profile) {
        if (i == 1)
            profile.Features << QStringLiteral("shell_v2");
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TTestRegistry reg;
    const TAdbClient adb = reg.Device->Adb();
    // TAdbHost speaks to the adb server on the test port directly. Its raw output is parsed with
    // ParseAppList, which checks the parser apart from TAdbClient.
    TAdbHost host(env.AdbPort());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 1 ? "shell protocol" : "plain shell");
        bool read = false;
        EXPECT_EQ(Names(adb.GetAppList(env.Serial(i), &read)), kPackages);
        EXPECT_TRUE(read);
        // A plain shell request goes to tablet 0 and a shell protocol request to tablet 1,
        // matching each tablet's features.
        const TAdbReply reply = host.Run(i == 1 ? TAdbRequest::ShellV2(env.Serial(i), shellcmd::AppList())
                                                : TAdbRequest::Shell(env.Serial(i), shellcmd::AppList()));
        EXPECT_TRUE(reply.Succeeded()) << reply.ErrorText.toStdString();
        EXPECT_EQ(ParseAppList(QString::fromUtf8(reply.Output)), kPackages);
    }
}

TEST(TabletAnswers, AnAnswerTheTabletCutsShortIsNoAnswer)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Profile.Packages = kPackages;
    options.Profile.BatteryLevel = 45;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        if (i == 1)
            profile.Features << QStringLiteral("shell_v2");
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TAdbHost host(env.AdbPort());
    // Pattern selects which of the tablet's service requests is cut. After chooses the byte offset
    // of the cut within the complete answer.
    const struct
    {
        const char* Name;
        QString Command;
        QString Pattern;   // the service requests of the command
        QByteArray After;  // the tablet closes the stream right after these bytes (empty: before any)
    } cases[] = {
        // Cut inside the data: the battery after "level: 4", the list inside a name.
        {"battery", shellcmd::Battery(), "dumpsys battery", "level: 4"},
        {"details", DetailsShellCommand(), "getprop ro.product.model", "@@kestro-details@@:0\nFilesystem"},
        {"package list", shellcmd::AppList(), "pm list packages", "package:com.example.errorrep"},
        {"storage", shellcmd::Storage(), ":df", "/dev/block"},
        // Closed before a byte.
        {"battery", shellcmd::Battery(), "dumpsys battery", ""},
    };
    for (int i = 0; i < 2; ++i) {
        const bool v2 = i == 1;
        const QString serial = env.Serial(i);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (v2 ? ", shell protocol, " : ", plain shell, ") + c.After.constData());
            // The cut is cleared first, so this run gives the complete answer whose bytes locate
            // the cut point.
            env.Tablet(i).SetCutPattern(QString(), 0);
            const TAdbRequest request =
                v2 ? TAdbRequest::ShellV2(serial, c.Command) : TAdbRequest::Shell(serial, c.Command);
            const TAdbReply whole = host.Run(request);
            ASSERT_TRUE(whole.Succeeded()) << whole.ErrorText.toStdString();
            // Lines as this tablet's terminal ends them; the shell protocol's packet header first.
            const QByteArray after = v2 ? c.After : QByteArray(c.After).replace("\n", "\r\n");
            const qsizetype at = whole.Output.indexOf(after);
            ASSERT_GE(at, 0) << whole.Output.constData();
            // For example, with After "level: 4" (8 bytes) found at 100, the stream closes after
            // 108 bytes over the plain shell and after 5 + 100 + 8 = 113 over the shell protocol.
            // An empty After gives 0, a close before any byte.
            env.Tablet(i).SetCutPattern(c.Pattern, c.After.isEmpty() ? 0 : int((v2 ? 5 : 0) + at + after.size()));
            const TAdbReply cut = host.Run(request);
            // Every cut must come back as Incomplete, never as a shorter answer that passes for a
            // whole one.
            EXPECT_EQ(cut.Error, TAdbError::Incomplete) << cut.ErrorText.toStdString() << " " << cut.Output.constData();
        }
        // What the program reads of them: nothing (plain shell: the adb client's queries).
        env.Tablet(i).SetCutPattern("dumpsys battery|pm list packages|:df", 40);
        TTestRegistry reg;
        const TAdbClient adb = reg.Device->Adb();
        // read starts true, so the false below shows that GetAppList set it.
        bool read = true;
        EXPECT_TRUE(adb.GetAppList(serial, &read).isEmpty());
        EXPECT_FALSE(read);
        EXPECT_EQ(adb.GetBattery(serial), "");
        EXPECT_EQ(adb.GetStorage(serial), "");
        env.Tablet(i).SetCutPattern(QString(), 0);
        // With the cut removed the same client reads "45" again, so the empty results above came
        // from the cut alone.
        EXPECT_EQ(adb.GetBattery(serial), "45");
    }
}
