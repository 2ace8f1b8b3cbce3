// Virtual tablets driven by the real adb client and server: listing, details,
// installs, power, unplugging, failures and authorization.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <future>

#include "AdbTestEnv.h"
#include "ApkFixture.h"
#include "simfarm/SimScreen.h"

namespace {

// Turns expected text into the CR LF endings that shell output arrives with; "a\nb\n" becomes
// "a\r\nb\r\n".
QString Crlf(const QString& lines)
{
    QString s = lines;
    return s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

}  // namespace

TEST(SimFarmTest, ListedAsDeviceAndAnswersDetailQueries)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    // Customized by index, tablet 1 gets model "Tab B" and battery level 41, which the checks
    // below expect.
    options.Customize = [](int i, TSimTabletProfile& s) {
        s.Model = i == 0 ? QStringLiteral("Tab A") : QStringLiteral("Tab B");
        s.Maker = QStringLiteral("Acme");
        s.Release = QStringLiteral("10");
        s.BatteryLevel = 40 + i;
        s.Packages = {QStringLiteral("com.example.one"), QStringLiteral("com.example.two")};
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();

    const QString devices = env.RunAdb({QStringLiteral("devices")}).Text();
    // Each serial is followed by a tab and its state on its own line.
    EXPECT_TRUE(devices.startsWith(QStringLiteral("List of devices attached\n"))) << devices.toStdString();
    for (const QString& serial : env.Serials()) {
        EXPECT_TRUE(serial.startsWith(QStringLiteral("127.0.0.1:")));
        EXPECT_TRUE(devices.contains(serial + QStringLiteral("\tdevice\n"))) << devices.toStdString();
    }

    // Each command runs on tablet 1 and must print exactly this text. An unknown property prints
    // just an empty line, not an error.
    const struct
    {
        const char* Command;
        QString Expected;
    } cases[] = {
        {"getprop ro.product.model", QStringLiteral("Tab B\r\n")},
        {"getprop ro.product.manufacturer", QStringLiteral("Acme\r\n")},
        {"getprop ro.build.version.release", QStringLiteral("10\r\n")},
        {"getprop no.such.property", QStringLiteral("\r\n")},
        {"pm list packages -3", Crlf(QStringLiteral("package:com.example.one\npackage:com.example.two\n"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            env.RunAdb({QStringLiteral("-s"), env.Serial(1), QStringLiteral("shell"), QString::fromUtf8(c.Command)})
                .Text(),
            c.Expected)
            << c.Command;

    const QString battery = env.Shell(1, QStringLiteral("dumpsys battery"));
    EXPECT_TRUE(battery.startsWith(QStringLiteral("Current Battery Service state:\r\n"))) << battery.toStdString();
    // The level is 40 + 1 for tablet 1. A bare LF anywhere, such as a blank line, would leave two
    // adjacent "\n", so their absence shows every line ends in CR LF.
    EXPECT_TRUE(battery.contains(QStringLiteral("\r\n  level: 41\r\n"))) << battery.toStdString();
    EXPECT_TRUE(battery.contains(QStringLiteral("\r\n  scale: 100\r\n")));
    EXPECT_FALSE(battery.contains(QStringLiteral("\n\n")));

    const QString df = env.Shell(0, QStringLiteral("df"));
    // SkipEmptyParts drops the empty piece after the final CR LF. Three rows means the header plus
    // at least two mounts.
    const QStringList rows = df.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 3) << df.toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Filesystem")));
    EXPECT_TRUE(rows[0].contains(QStringLiteral("1K-blocks")));
    bool storage = false;
    for (const QString& row : rows.mid(1)) {
        // simplified() collapses runs of blanks, so a row splits into six columns with the mount
        // point last.
        const QStringList cols = row.simplified().split(QLatin1Char(' '));
        ASSERT_EQ(cols.size(), 6) << row.toStdString();
        if (cols[5] == QLatin1String("/storage/emulated")) {
            storage = true;
            // The total must match the default profile's storage, and used plus available must add
            // up to it exactly.
            EXPECT_EQ(cols[1].toLongLong(), TSimTabletProfile().StorageTotalKb);
            EXPECT_EQ(cols[1].toLongLong(), cols[2].toLongLong() + cols[3].toLongLong());
        }
    }
    EXPECT_TRUE(storage) << df.toStdString();
}

TEST(SimFarmTest, UnknownCommandGetsTheShellsError)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    const TAdbResult r =
        env.RunAdb({QStringLiteral("-s"), env.Serial(0), QStringLiteral("shell"), QStringLiteral("frobnicate now")});
    // The error text is the only sign of failure; the exit code below stays 0.
    EXPECT_EQ(r.Text(), QStringLiteral("/system/bin/sh: frobnicate: inaccessible or not found\r\n"));
    // Without the shell protocol adb cannot know the remote exit code.
    EXPECT_EQ(r.ExitCode, 0);
}

// The two ways adb 1.0.41 installs: without features it pushes the APK to
// /data/local/tmp and runs pm; with "cmd" it streams it to cmd package.
class SimInstallTest : public ::testing::TestWithParam<QStringList>
{
};

TEST_P(SimInstallTest, InstallReadsThePackageAndUninstallRemovesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    testsupport::TApkRecipe apk;
    apk.Package = QStringLiteral("com.example.reader");
    // Blanks and Chinese in the local path reach adb as one argument.
    const QString apkPath = testsupport::BuildApk(apk, dir.path(), QStringLiteral("阅读 器.apk"), &error);
    ASSERT_FALSE(apkPath.isEmpty()) << error.toStdString();
    // Named like an APK but plain text, not a zip, so installing it must be rejected.
    const QString notApk = dir.filePath(QStringLiteral("broken.apk"));
    {
        QFile f(notApk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is no zip archive\n");
    }

    TAdbTestOptions options;
    // The parameter sets the tablet's feature list: empty for the push-and-pm path, "cmd" for the
    // streamed path.
    options.Profile.Features = GetParam();
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    const QString serial = env.Serial(0);

    const QString installed =
        env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("install"), QStringLiteral("-r"), apkPath}).Text();
    EXPECT_TRUE(installed.contains(QStringLiteral("Success"))) << installed.toStdString();
    EXPECT_TRUE(env.Tablet(0).HasPackage(QStringLiteral("com.example.reader")));
    EXPECT_EQ(env.Shell(0, QStringLiteral("pm list packages -3")), QStringLiteral("package:com.example.reader\r\n"));
    // Reinstalling with -r replaces; the package is listed once.
    EXPECT_TRUE(env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("install"), QStringLiteral("-r"), apkPath})
                    .Text()
                    .contains(QStringLiteral("Success")));
    // Only one entry after two installs: the second replaced the first.
    EXPECT_EQ(env.Tablet(0).Packages(), QStringList{QStringLiteral("com.example.reader")});

    const QString rejected =
        env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("install"), QStringLiteral("-r"), notApk}).Text();
    EXPECT_FALSE(rejected.contains(QStringLiteral("Success"))) << rejected.toStdString();
    // The rejection names the parse failure rather than any generic error.
    EXPECT_TRUE(rejected.contains(QStringLiteral("Failure [INSTALL_PARSE_FAILED_NOT_APK"))) << rejected.toStdString();

    // The push path cleans its copy away again.
    EXPECT_TRUE(env.Tablet(0).Files(QStringLiteral("/data/local/tmp")).isEmpty());
    const QStringList log = env.Tablet(0).CommandLog();
    // The two good installs and the rejected one all take the same path. So the chosen path is
    // logged 3 times and the other 0 times, with the arguments shown quoted.
    const bool streamed = GetParam().contains(QStringLiteral("cmd"));
    EXPECT_EQ(log.filter(QStringLiteral("exec:cmd package 'install' '-r' -S ")).size(), streamed ? 3 : 0)
        << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("shell:pm 'install' '-r' '/data/local/tmp/")).size(), streamed ? 0 : 3);

    const QString removed =
        env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("uninstall"), QStringLiteral("com.example.reader")})
            .Text();
    // The second uninstall finds no package and must report this failure text.
    EXPECT_EQ(removed.trimmed(), QStringLiteral("Success"));
    EXPECT_FALSE(env.Tablet(0).HasPackage(QStringLiteral("com.example.reader")));
    const QString again =
        env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("uninstall"), QStringLiteral("com.example.reader")})
            .Text();
    EXPECT_EQ(again.trimmed(), QStringLiteral("Failure [DELETE_FAILED_INTERNAL_ERROR]"));
}

INSTANTIATE_TEST_SUITE_P(Features, SimInstallTest, ::testing::Values(QStringList{}, QStringList{QStringLiteral("cmd")}),
                         [](const ::testing::TestParamInfo<QStringList>& info) {
                             // Names each instance by its parameter, so test output shows
                             // PushAndPm or StreamedCmd instead of an index.
                             return info.param.isEmpty() ? std::string("PushAndPm") : std::string("StreamedCmd");
                         });

TEST(SimFarmTest, TwentyConcurrentInstallsAllSucceed)
{
    QTemporaryDir dir;
    testsupport::TApkRecipe recipe;
    recipe.Package = QStringLiteral("com.example.bulk");
    // Padding makes each APK more than half a megabyte, so each of the twenty installs carries a
    // sizable upload.
    recipe.PaddingBytes = 512 * 1024;
    QString error;
    const QString apk = testsupport::BuildApk(recipe, dir.path(), {}, &error);
    ASSERT_FALSE(apk.isEmpty()) << error.toStdString();

    TAdbTestEnv env(20);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    std::vector<std::future<TAdbResult>> runs;
    // Each install runs its own adb client on its own thread. env and apk are captured by
    // reference; that holds because every future is collected below before they go out of scope.
    for (int i = 0; i < 20; ++i)
        runs.push_back(std::async(std::launch::async, [&env, &apk, i] {
            return env.RunAdb(
                {QStringLiteral("-s"), env.Serial(i), QStringLiteral("install"), QStringLiteral("-r"), apk});
        }));
    for (int i = 0; i < 20; ++i) {
        // get() blocks until that install ends. Results are checked in index order, whatever order
        // they finished in.
        const TAdbResult r = runs[i].get();
        EXPECT_TRUE(r.Text().contains(QStringLiteral("Success"))) << i << ": " << r.Text().toStdString();
        EXPECT_TRUE(env.Tablet(i).HasPackage(QStringLiteral("com.example.bulk"))) << i;
    }
}

TEST(SimFarmTest, HundredTabletsListed)
{
    TAdbTestEnv env(100);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    // Devices() maps each serial to its state; all 100 must be listed as "device".
    const QMap<QString, QString> devices = env.Devices();
    EXPECT_EQ(devices.size(), 100);
    for (const QString& serial : env.Serials())
        EXPECT_EQ(devices.value(serial), QStringLiteral("device")) << serial.toStdString();
}

TEST(SimFarmTest, UnplugIsImmediateAndReplugBringsTheSameTabletBack)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    // The folder made before unplugging lets the check after replugging show the tablet kept its
    // storage.
    ASSERT_EQ(env.Shell(0, QStringLiteral("mkdir /sdcard/kept")), QString());

    ASSERT_TRUE(env.Unplug(0));
    // Checked right after Unplug with no wait: the tablet must already be gone from the list.
    QMap<QString, QString> devices = env.Devices();
    EXPECT_FALSE(devices.contains(env.Serial(0)));
    EXPECT_EQ(devices.value(env.Serial(1)), QStringLiteral("device"));
    EXPECT_FALSE(env.Tablet(0).State().Plugged);
    // A shell to the unplugged tablet returns adb's error text.
    const QString gone = env.Shell(0, QStringLiteral("getprop ro.product.model"));
    EXPECT_TRUE(gone.contains(QStringLiteral("error"))) << gone.toStdString();

    ASSERT_TRUE(env.Replug(0));
    EXPECT_EQ(env.Devices().value(env.Serial(0)), QStringLiteral("device"));
    // Its storage survived the trip.
    EXPECT_EQ(env.Shell(0, QStringLiteral("ls /sdcard")), QStringLiteral("kept\r\n"));
}

TEST(SimFarmTest, FailingTabletPrintsErrorsAndInstallsFail)
{
    QTemporaryDir dir;
    QString error;
    const QString apk = testsupport::BuildApk({}, dir.path(), {}, &error);
    ASSERT_FALSE(apk.isEmpty()) << error.toStdString();
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();

    // While failing, every request to tablet 0 errors, including installs.
    env.Tablet(0).SetFailing(true);
    for (const QString& command : {QStringLiteral("getprop ro.product.model"), QStringLiteral("dumpsys battery"),
                                   QStringLiteral("df"), QStringLiteral("pm list packages -3")}) {
        const QString out = env.Shell(0, command);
        EXPECT_TRUE(out.contains(QStringLiteral("error"))) << command.toStdString() << ": " << out.toStdString();
    }
    const QString install =
        env.RunAdb({QStringLiteral("-s"), env.Serial(0), QStringLiteral("install"), QStringLiteral("-r"), apk}).Text();
    EXPECT_FALSE(install.contains(QStringLiteral("Success"))) << install.toStdString();
    EXPECT_TRUE(env.Tablet(0).Packages().isEmpty());
    // The other tablet is not affected, and the failing one recovers.
    EXPECT_EQ(env.Shell(1, QStringLiteral("getprop ro.product.model")), QStringLiteral("SimTab 10\r\n"));
    env.Tablet(0).SetFailing(false);
    EXPECT_EQ(env.Shell(0, QStringLiteral("getprop ro.product.model")), QStringLiteral("SimTab 10\r\n"));

    // Selective failure: only the matching requests fail.
    env.Tablet(0).SetFailPattern(QStringLiteral("^shell:getprop"));
    EXPECT_TRUE(env.Shell(0, QStringLiteral("getprop ro.product.model")).contains(QStringLiteral("error")));
    EXPECT_TRUE(env.Shell(0, QStringLiteral("dumpsys battery")).contains(QStringLiteral("level: 87")));
}

TEST(SimFarmTest, UnauthorizedTabletIsListedSoUntilTheKeyIsAccepted)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    // Only tablet 1 is left unauthorized.
    options.Customize = [](int i, TSimTabletProfile& s) { s.Authorized = i != 1; };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();

    const QString devices = env.RunAdb({QStringLiteral("devices")}).Text();
    EXPECT_TRUE(devices.contains(env.Serial(0) + QStringLiteral("\tdevice\n"))) << devices.toStdString();
    EXPECT_TRUE(devices.contains(env.Serial(1) + QStringLiteral("\tunauthorized\n"))) << devices.toStdString();
    const QString refused = env.Shell(1, QStringLiteral("getprop ro.product.model"));
    EXPECT_TRUE(refused.contains(QStringLiteral("error"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("unauthorized"))) << refused.toStdString();
    // An empty command log shows the refused request never reached the tablet.
    EXPECT_TRUE(env.Tablet(1).CommandLog().isEmpty());

    env.Tablet(1).SetAuthorized(true);
    QString error;
    // The state change after authorizing is not instant, so this waits up to 20000 ms for "device"
    // before using the tablet.
    ASSERT_TRUE(env.Farm().WaitForState(env.Serial(1), {QStringLiteral("device")}, 20000, &error))
        << error.toStdString();
    EXPECT_EQ(env.Shell(1, QStringLiteral("getprop ro.product.model")), QStringLiteral("SimTab 10\r\n"));
}

TEST(SimFarmTest, PowerKeyTogglesTheScreenThatScreencapCaptures)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    QTemporaryDir dir;
    const QString serial = env.Serial(0);
    // The remote file is named after the serial.
    const QString remote = QStringLiteral("/sdcard/%1.png").arg(serial);
    // Runs screencap into a remote file, pulls it to the local folder and loads it. Empty
    // screencap output means it succeeded.
    auto capture = [&](const QString& name) {
        EXPECT_EQ(env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("shell"),
                              QStringLiteral("screencap -p '%1'").arg(remote)})
                      .Text(),
                  QString());
        const QString local = dir.filePath(name);
        const QString pulled = env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("pull"), remote, local}).Text();
        EXPECT_TRUE(pulled.contains(QStringLiteral("1 file pulled"))) << pulled.toStdString();
        return QImage(local);
    };
    // Samples every 16th pixel in each direction and counts those with grey above 10. An 800 x
    // 1280 image gives 50 x 80 = 4000 samples, so more than 1000 means over a quarter are lit.
    auto inked = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); y += 16)
            for (int x = 0; x < img.width(); x += 16)
                n += qGray(img.pixel(x, y)) > 10;
        return n;
    };

    const QImage on = capture(QStringLiteral("on.png"));
    ASSERT_FALSE(on.isNull());
    EXPECT_EQ(on.size(), QSize(800, 1280));
    EXPECT_GT(inked(on), 1000);

    // The power key turns the lit screen off, and the capture is then fully dark.
    EXPECT_EQ(env.Shell(0, QStringLiteral("input keyevent KEYCODE_POWER")), QString());
    EXPECT_FALSE(env.Tablet(0).IsScreenOn());
    const QImage off = capture(QStringLiteral("off.png"));
    ASSERT_FALSE(off.isNull());
    EXPECT_EQ(inked(off), 0);

    // The numeric key code 26 toggles the screen back on just as the named key did.
    env.Shell(0, QStringLiteral("input keyevent 26"));
    EXPECT_TRUE(env.Tablet(0).IsScreenOn());
}

TEST(SimFarmTest, ScreenChangesOverTime)
{
    TSimScreenInfo info;
    info.TimeMs = 1000000;
    // Rendering depends on the info given. Moving the time 5000 ms forward must change the image.
    const QImage a = RenderSimScreen(info);
    info.TimeMs += 5000;
    const QImage b = RenderSimScreen(info);
    EXPECT_EQ(a.size(), QSize(800, 1280));
    EXPECT_NE(a, b);
}

TEST(SimFarmTest, ShutdownTakesTheTabletAwayUntilPoweredOn)
{
    TAdbTestEnv env(2);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    EXPECT_EQ(env.Shell(0, QStringLiteral("reboot -p")), QString());
    QString error;
    // The wait takes an empty state list. Once it returns, tablet 0 must report powered off while
    // tablet 1 stays listed.
    ASSERT_TRUE(env.Farm().WaitForState(env.Serial(0), {}, 20000, &error)) << error.toStdString();
    EXPECT_FALSE(env.Tablet(0).IsPoweredOn());
    EXPECT_EQ(env.Devices().value(env.Serial(1)), QStringLiteral("device"));

    ASSERT_TRUE(env.PowerOn(0));
    EXPECT_EQ(env.Shell(0, QStringLiteral("getprop ro.product.model")), QStringLiteral("SimTab 10\r\n"));
}

TEST(SimFarmTest, RebootLeavesAndComesBackOnANewConnection)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    TSimTiming timing;
    // Shortening the reboot to 200 ms lets it finish well within the polling deadline below.
    timing.RebootMs = 200;
    env.Tablet(0).SetTiming(timing);
    // Takes the text from "transport_id:" to the end of that line in the long listing; with one
    // tablet this is its id. It is empty while nothing is listed.
    auto transport = [&env] {
        const QString listing = env.RunAdb({QStringLiteral("devices"), QStringLiteral("-l")}).Text();
        const qsizetype at = listing.indexOf(QStringLiteral("transport_id:"));
        return at < 0 ? QString() : listing.mid(at).section(QLatin1Char('\n'), 0, 0);
    };
    const QString before = transport();
    ASSERT_FALSE(before.isEmpty());

    EXPECT_EQ(env.Shell(0, QStringLiteral("reboot")), QString());
    QString after;
    const QDeadlineTimer deadline(30000);
    // Polls every 20 ms for up to 30 s until a non-empty id differs from the one before the
    // reboot. An empty result means the tablet is still away.
    while (!deadline.hasExpired()) {
        after = transport();
        if (!after.isEmpty() && after != before)
            break;
        QThread::msleep(20);
    }
    EXPECT_NE(after, before);
    ASSERT_TRUE(env.Farm().WaitForState(env.Serial(0), {QStringLiteral("device")}, 20000));
    EXPECT_TRUE(env.Tablet(0).IsPoweredOn());
    // The property reads 1 once the tablet is back up.
    EXPECT_EQ(env.Shell(0, QStringLiteral("getprop sys.boot_completed")), QStringLiteral("1\r\n"));
}

TEST(SimFarmTest, InteractiveShellEchoesAndKeepsItsFolder)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    // The commands arrive on standard input. The prompt echoed before each one shows the folder
    // change taking effect.
    const TAdbResult r = env.RunAdb({QStringLiteral("-s"), env.Serial(0), QStringLiteral("shell")}, 30000,
                                    "cd /sdcard\nmkdir made\nls\nexit\n");
    EXPECT_EQ(r.Text(),
              QStringLiteral("simtab10:/ $ cd /sdcard\r\nsimtab10:/sdcard $ mkdir made\r\nsimtab10:/sdcard $ ls\r\n"
                             "made\r\nsimtab10:/sdcard $ exit\r\n"));
    // HostPath maps the tablet path to its folder on the host, so the new folder must exist on the
    // host disk.
    EXPECT_TRUE(QFileInfo(env.Tablet(0).HostPath(QStringLiteral("/sdcard/made"))).isDir());
}

// Screenshots of a real screen's size: about the profile's bytes at its resolution,
// content that compresses like a screen (far below the raw pixels, with text-like
// detail and a photo), made once and shared; through adb as the tablet sends them.
TEST(SimFarmTest, RealisticScreenshotsHaveTheProfilesSizeAndAreMadeOnce)
{
    const struct
    {
        QSize Size;
        qint64 Bytes;
    } cases[] = {{{800, 1280}, 1000 * 1000}, {{1200, 1920}, 2500 * 1000}, {{1280, 800}, 500 * 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes);
        const QByteArray png = RealisticScreenPng(c.Size, c.Bytes, 0);
        // The size must fall within 25% of the target; for 1000000 bytes that is between 750000
        // and 1250000.
        EXPECT_GT(png.size(), c.Bytes * 3 / 4);
        EXPECT_LT(png.size(), c.Bytes * 5 / 4);
        const QImage image = QImage::fromData(png, "PNG");
        ASSERT_EQ(image.size(), c.Size);
        // Far below its raw pixels: not noise.
        EXPECT_LT(png.size(), qint64(c.Size.width()) * c.Size.height());
        // Dark strokes of text and the colours of a photo, not one flat colour.
        int dark = 0;
        QSet<QRgb> colours;
        // Samples every third pixel; grey below 80 counts as a dark stroke, and distinct values
        // count as colours.
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3) {
                const QRgb pixel = image.pixel(x, y);
                dark += qGray(pixel) < 80;
                colours.insert(pixel);
            }
        }
        EXPECT_GT(dark, 200);
        EXPECT_GT(colours.size(), 1000);
        // Made once: the same bytes again, not made anew; another variant differs.
        EXPECT_EQ(RealisticScreenPng(c.Size, c.Bytes, 0).constData(), png.constData());
        EXPECT_NE(RealisticScreenPng(c.Size, c.Bytes, 1), png);
    }

    TAdbTestOptions options;
    options.Profile.ScreenshotBytes = 1000 * 1000;
    options.Profile.ScreenSize = QSize(1200, 1920);
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    // exec-out passes screencap's bytes through unchanged. The PNG must arrive intact, within 25%
    // of the 1000000-byte profile size, and decode at the profile's resolution.
    const TAdbResult shot = env.RunAdb({QStringLiteral("-s"), env.Serial(0), QStringLiteral("exec-out"),
                                        QStringLiteral("screencap"), QStringLiteral("-p")});
    EXPECT_GT(shot.Output.size(), 750 * 1000);
    EXPECT_LT(shot.Output.size(), 1250 * 1000);
    EXPECT_EQ(QImage::fromData(shot.Output, "PNG").size(), QSize(1200, 1920));
}
