// The kestro-simfarm program: tablets from the command line and a JSON file,
// their serials on stdout, and a clean exit on SIGTERM.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "AdbTestEnv.h"
#include "TestSupport.h"

// Three tablets come from a JSON file: shared defaults, one entry with defaults only, one
// unauthorized, and one with its own model and a fail pattern. Each is checked through the private
// adb server, and after SIGTERM none is listed any more.
TEST(SimProgramTest, ConnectsTabletsPrintsSerialsAndLeavesOnSigterm)
{
    TAdbTestOptions options;
    // The farm has no tablets of its own here; its tablets connect to this server's port.
    options.Tablets = 0;  // only the private server
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();

    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("farm.json"));
    {
        QFile f(config);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Per-tablet entries override the "defaults" object. The failPattern uses the form of the
        // service request the tablet receives, such as "shell:df".
        f.write(R"({"count": 3, "timing": "fast",
                    "defaults": {"model": "Demo Tab", "battery": 55, "release": "9",
                                 "packages": ["com.example.a", "com.example.b"],
                                 "versionCodes": {"com.example.a": 7}},
                    "tablets": [{}, {"authorized": false}, {"model": "Other Tab", "failPattern": "^shell:df"}]})");
    }
    QProcess farm;
    farm.start(testsupport::BinDir() + QStringLiteral("/kestro-simfarm"),
               {QStringLiteral("--config"), config, QStringLiteral("--adb-port"), QString::number(env.AdbPort())});
    ASSERT_TRUE(farm.waitForStarted(10000)) << farm.errorString().toStdString();
    // The checks below rely on the serials coming in the order of the "tablets" array.
    const QStringList serials = testsupport::ReadLines(farm, 3);
    ASSERT_EQ(serials.size(), 3) << farm.readAllStandardError().toStdString();

    const QMap<QString, QString> devices = env.Devices();
    EXPECT_EQ(devices.value(serials[0]), QStringLiteral("device"));
    // The second entry's "authorized": false lists that tablet as unauthorized, while the other
    // two are usable devices.
    EXPECT_EQ(devices.value(serials[1]), QStringLiteral("unauthorized"));
    EXPECT_EQ(devices.value(serials[2]), QStringLiteral("device"));
    auto shell = [&](const QString& serial, const QString& cmd) {
        return env.RunAdb({QStringLiteral("-s"), serial, QStringLiteral("shell"), cmd}).Text();
    };
    EXPECT_EQ(shell(serials[0], QStringLiteral("getprop ro.product.model")), QStringLiteral("Demo Tab\r\n"));
    // The battery level comes from defaults.battery, which is 55.
    EXPECT_TRUE(shell(serials[0], QStringLiteral("dumpsys battery")).contains(QStringLiteral("level: 55\r\n")));
    // Preinstalled packages at the configured version code, else 1.
    EXPECT_EQ(shell(serials[0], QStringLiteral("pm list packages -3 --show-versioncode")),
              QStringLiteral("package:com.example.a versionCode:7\r\npackage:com.example.b versionCode:1\r\n"));
    // The third tablet's own model replaces "Demo Tab".
    EXPECT_EQ(shell(serials[2], QStringLiteral("getprop ro.product.model")), QStringLiteral("Other Tab\r\n"));
    // The request that matches failPattern answers with error text instead of df's table.
    EXPECT_TRUE(shell(serials[2], QStringLiteral("df")).contains(QStringLiteral("error")));

    farm.terminate();  // SIGTERM
    ASSERT_TRUE(farm.waitForFinished(20000));
    EXPECT_EQ(farm.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(farm.exitCode(), 0);
    // An empty listing shows the farm removed its tablets from the server before exiting.
    EXPECT_TRUE(env.Devices().isEmpty());
}

// Two cases share one check: no arguments (so no tablet count), and a config that is not JSON.
// Both must end with exit code 2 and a message on stderr prefixed by the program's name. No adb
// environment is set up for this test.
TEST(SimProgramTest, RejectsMissingCountAndBrokenConfig)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("--config"), broken}}) {
        QProcess farm;
        farm.start(testsupport::BinDir() + QStringLiteral("/kestro-simfarm"), args);
        ASSERT_TRUE(farm.waitForFinished(20000));
        EXPECT_EQ(farm.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(farm.readAllStandardError().contains("kestro-simfarm:"));
    }
}

// With --control, the farm takes one command per line on stdin and answers each with one line,
// either "ok <serial>" or text that starts with "error".
TEST(SimProgramTest, ControlCommandsHangResumeAndAddTablets)
{
    TAdbTestOptions options;
    options.Tablets = 0;
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    QProcess farm;
    farm.start(testsupport::BinDir() + QStringLiteral("/kestro-simfarm"),
               {QStringLiteral("--tablets"), QStringLiteral("1"), QStringLiteral("--timing"), QStringLiteral("fast"),
                QStringLiteral("--adb-port"), QString::number(env.AdbPort()), QStringLiteral("--control")});
    ASSERT_TRUE(farm.waitForStarted(10000)) << farm.errorString().toStdString();
    const QStringList serials = testsupport::ReadLines(farm, 1);
    ASSERT_EQ(serials.size(), 1) << farm.readAllStandardError().toStdString();
    // Reading the single reply before the next command is sent keeps each reply paired with its
    // command.
    auto command = [&](const QByteArray& line) {
        farm.write(line + "\n");
        return testsupport::ReadLines(farm, 1).value(0);
    };
    auto model = [&](const QString& serial, int timeoutMs) {
        return env.RunAdb(
            {QStringLiteral("-s"), serial, QStringLiteral("shell"), QStringLiteral("getprop ro.product.model")},
            timeoutMs);
    };

    EXPECT_EQ(command("hang 0"), QStringLiteral("ok ") + serials[0]);
    // While hung, the request gets no answer, so 3 s is enough to tell a hang from a slow reply.
    EXPECT_TRUE(model(serials[0], 3000).TimedOut);
    EXPECT_EQ(command("resume 0"), QStringLiteral("ok ") + serials[0]);
    EXPECT_EQ(model(serials[0], 60000).Text(), QStringLiteral("SimTab 10\r\n"));

    // "add" connects one more tablet and answers with its serial after "ok ".
    const QString added = command("add");
    ASSERT_TRUE(added.startsWith(QStringLiteral("ok 127.0.0.1:"))) << added.toStdString();
    // mid(3) drops the leading "ok " and leaves the serial.
    EXPECT_EQ(env.Devices().value(added.mid(3)), QStringLiteral("device"));
    // Only indexes 0 and 1 exist after the add, so index 7 is refused.
    EXPECT_TRUE(command("hang 7").startsWith(QStringLiteral("error")));

    farm.terminate();
    ASSERT_TRUE(farm.waitForFinished(20000));
    EXPECT_EQ(farm.exitCode(), 0);
    // The added tablet is removed on SIGTERM too, along with the first one.
    EXPECT_TRUE(env.Devices().isEmpty());
}
