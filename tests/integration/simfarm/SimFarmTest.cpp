// Virtual tablets driven by the real adb client and server: listing, details,
// installs, power, unplugging, failures and authorization.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <future>

#include "AdbTestEnv.h"
#include "ApkFixture.h"

namespace {

QString Crlf(const QString& lines)
{
    QString s = lines;
    return s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
}

} // namespace

TEST(SimFarmTest, ListedAsDeviceAndAnswersDetailQueries)
{
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Customize = [](int i, TSimTabletSpec& s) {
        s.Model = i == 0 ? QStringLiteral("Tab A") : QStringLiteral("Tab B");
        s.Maker = QStringLiteral("Acme");
        s.Release = QStringLiteral("10");
        s.BatteryLevel = 40 + i;
        s.Packages = {QStringLiteral("com.example.one"), QStringLiteral("com.example.two")};
    };
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();

    const QString devices = env.RunAdb({QStringLiteral("devices")}).Text();
    EXPECT_TRUE(devices.startsWith(QStringLiteral("List of devices attached\n"))) << devices.toStdString();
    for (const QString& serial : env.Serials()) {
        EXPECT_TRUE(serial.startsWith(QStringLiteral("127.0.0.1:")));
        EXPECT_TRUE(devices.contains(serial + QStringLiteral("\tdevice\n"))) << devices.toStdString();
    }

    const struct {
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
        EXPECT_EQ(env.RunAdb({QStringLiteral("-s"), env.Serial(1), QStringLiteral("shell"), QString::fromUtf8(c.Command)}).Text(),
                  c.Expected)
            << c.Command;

    const QString battery = env.Shell(1, QStringLiteral("dumpsys battery"));
    EXPECT_TRUE(battery.startsWith(QStringLiteral("Current Battery Service state:\r\n"))) << battery.toStdString();
    EXPECT_TRUE(battery.contains(QStringLiteral("\r\n  level: 41\r\n"))) << battery.toStdString();
    EXPECT_TRUE(battery.contains(QStringLiteral("\r\n  scale: 100\r\n")));
    EXPECT_FALSE(battery.contains(QStringLiteral("\n\n")));

    const QString df = env.Shell(0, QStringLiteral("df"));
    const QStringList rows = df.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 3) << df.toStdString();
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Filesystem")));
    EXPECT_TRUE(rows[0].contains(QStringLiteral("1K-blocks")));
    bool storage = false;
    for (const QString& row : rows.mid(1)) {
        const QStringList cols = row.simplified().split(QLatin1Char(' '));
        ASSERT_EQ(cols.size(), 6) << row.toStdString();
        if (cols[5] == QLatin1String("/storage/emulated")) {
            storage = true;
            EXPECT_EQ(cols[1].toLongLong(), TSimTabletSpec().StorageTotalKb);
            EXPECT_EQ(cols[1].toLongLong(), cols[2].toLongLong() + cols[3].toLongLong());
        }
    }
    EXPECT_TRUE(storage) << df.toStdString();
}

TEST(SimFarmTest, UnknownCommandGetsTheShellsError)
{
    TAdbTestEnv env(1);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    const TAdbResult r = env.RunAdb({QStringLiteral("-s"), env.Serial(0), QStringLiteral("shell"), QStringLiteral("frobnicate now")});
    EXPECT_EQ(r.Text(), QStringLiteral("/system/bin/sh: frobnicate: inaccessible or not found\r\n"));
    // Without the shell protocol adb cannot know the remote exit code.
    EXPECT_EQ(r.ExitCode, 0);
}
