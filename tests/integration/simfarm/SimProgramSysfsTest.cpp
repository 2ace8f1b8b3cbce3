// kestro-simfarm --sysfs: the tablets' serials on hub ports of a USB tree that the
// program's USB code reads back, numbered 1 to N with the shipped port mapping.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "AdbTestEnv.h"
#include "simfarm/SysfsTreeWriter.h"
#include "usb/HubIndex.h"
#include "TestSupport.h"
#include "usb/UsbMapping.h"
#include "usb/UsbUtils.h"

namespace {

// The program's path comes from testsupport::BinDir(), and every test in this file starts it as a
// child process from there.
const QString kFarm = testsupport::BinDir() + QStringLiteral("/kestro-simfarm");

// The farm runs as its own process against the environment's adb server and writes a USB tree
// under a temporary folder. The test reads that tree back through the program's own USB code, then
// checks that each printed serial sits on a port node of its own and gets the index 1, 2 or 3 in
// the order printed.
TEST(SimProgramSysfs, TabletsSitOnDistinctHubPortsNumberedOneToN)
{
    TAdbTestOptions options;
    // No tablets here: the environment only supplies the adb server whose port the farm is given.
    options.Tablets = 0;  // only the private server
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    QTemporaryDir dir;
    // The test does not create this folder, unlike the next test, where the target folder already
    // holds a file.
    const QString sysfs = dir.filePath("sysfs");

    QProcess farm;
    farm.start(kFarm,
               {"--tablets", "3", "--timing", "fast", "--adb-port", QString::number(env.AdbPort()), "--sysfs", sysfs});
    ASSERT_TRUE(farm.waitForStarted(10000)) << farm.errorString().toStdString();
    // Three lines are awaited on the farm's stdout; if fewer come, the assertion shows the farm's
    // stderr as the reason.
    const QStringList serials = testsupport::ReadLines(farm, 3);
    ASSERT_EQ(serials.size(), 3) << farm.readAllStandardError().toStdString();

    const std::shared_ptr<const TUsbTree> tree = LoadUsbTree(sysfs);
    // The index is computed with the mapping from the shipped Config.ini, so a change to that
    // file's port mapping shows up here.
    const TUsbMapping shipped(testsupport::SourceDir() + "/resources/Config.ini");
    QSet<int> ports;
    for (int i = 0; i < serials.size(); ++i) {
        SCOPED_TRACE(serials[i].toStdString());
        // The serials are loopback host:port names, yet FindUsbPortNode must still find each one
        // in the tree.
        EXPECT_TRUE(serials[i].startsWith("127.0.0.1:"));
        const int node = FindUsbPortNode(*tree, serials[i]);
        ASSERT_GE(node, 0) << tree->Dump().toStdString();
        // Three distinct node ids in the set prove that no two tablets share a port.
        ports.insert(node);
        // The expected index is the print position plus one; for example, the second serial
        // printed must get index 2.
        EXPECT_EQ(ComputeDeviceIndex(*tree, serials[i], &shipped), i + 1) << tree->Dump().toStdString();
    }
    EXPECT_EQ(ports.size(), 3);

    // On Unix, terminate() sends SIGTERM, and exit code 0 shows the farm leaves cleanly on it.
    farm.terminate();
    ASSERT_TRUE(farm.waitForFinished(20000));
    EXPECT_EQ(farm.exitCode(), 0);
}

// An existing folder with other content is refused as a --sysfs target: the farm exits nonzero
// with a message prefixed by its name, and the folder keeps only its one file, unchanged.
TEST(SimProgramSysfs, AFolderOfSomethingElseIsLeftUntouched)
{
    QTemporaryDir dir;
    const QString precious = dir.filePath("notes.txt");
    ASSERT_TRUE(testsupport::WriteAll(precious, "keep me"));
    TAdbTestOptions options;
    options.Tablets = 0;
    TAdbTestEnv env(options);
    ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
    QProcess farm;
    farm.start(kFarm, {"--tablets", "1", "--timing", "fast", "--adb-port", QString::number(env.AdbPort()), "--sysfs",
                       dir.path()});
    ASSERT_TRUE(farm.waitForFinished(60000));
    EXPECT_NE(farm.exitCode(), 0);
    EXPECT_TRUE(farm.readAllStandardError().contains("kestro-simfarm:"));
    EXPECT_EQ(testsupport::ReadAll(precious), "keep me");
    // Hidden entries are listed too, so a dot file left behind would also fail this check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"notes.txt"});
    // No tablet of the failed run stays with the server.
    EXPECT_TRUE(env.Devices().isEmpty());
}

// The writer is called directly, without the farm or adb, for 20 tablets, and TabletCascadeHub(i)
// names the hub that holds tablet i.
TEST(SimProgramSysfs, CascadeHubIsTheHubOnTheTabletsRootPort)
{
    QTemporaryDir dir;
    QStringList serials;
    for (int i = 0; i < 20; ++i)
        serials << QStringLiteral("SER%1").arg(i);
    ASSERT_TRUE(TSysfsTreeWriter::WriteTabletCascade(dir.path(), serials));
    const QString devices = dir.filePath("bus/usb/devices/");
    for (int i : {0, 15, 16, 19}) {
        const QString hub = TSysfsTreeWriter::TabletCascadeHub(i);
        // The tablet's device sits two hubs below that one, and that one on a root port.
        const QString tablet = QStringLiteral("%1.%2.%3").arg(hub).arg((i / 4) % 4 + 1).arg(i % 4 + 1);
        EXPECT_EQ(testsupport::ReadAll(devices + tablet + "/serial").trimmed(), serials[i].toUtf8()) << i;
        // 09 is the USB hub device class.
        EXPECT_EQ(testsupport::ReadAll(devices + hub + "/bDeviceClass").trimmed(), QByteArray("09")) << i;
        // A name without a dot is a device directly on a root port of a bus.
        EXPECT_FALSE(hub.contains('.')) << hub.toStdString();
    }
}

// Only --help is passed, and the output must name the --sysfs option and KESTRO_USB_SYSFS.
TEST(SimProgramSysfs, HelpNamesTheOption)
{
    QProcess farm;
    farm.start(kFarm, {"--help"});
    ASSERT_TRUE(farm.waitForFinished(20000));
    const QByteArray help = farm.readAllStandardOutput();
    EXPECT_TRUE(help.contains("--sysfs <DIR>")) << help.toStdString();
    EXPECT_TRUE(help.contains("KESTRO_USB_SYSFS")) << help.toStdString();
}

}  // namespace
