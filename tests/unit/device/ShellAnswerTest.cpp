// Answers judged by the protocol's end, never by the words inside them: a plain shell
// answer counts with its end marker, a shell protocol answer with its exit packet.
// The stand-in server gives whole answers, answers cut short by a closed connection
// (as when the tablet or the server goes mid-answer), failed commands, and package
// names that say "error".
#include "device/AdbHost.h"
#include "device/Device.h"
#include "device/DeviceAdb.h"
#include "device/DeviceParsers.h"
#include "device/DeviceShell.h"
#include "ScriptedAdbServer.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using testsupport::DrainEvents;

const QByteArray kBattery = "Current Battery Service state:\r\n  AC powered: false\r\n  present: true\r\n"
                            "  level: 45\r\n  scale: 100\r\n  technology: Li-ion\r\n";
const QByteArray kDf = "Filesystem       1K-blocks    Used Available Use% Mounted on\r\n"
                       "/dev/block/dm-2   26139256 3000000  23139256  12% /data\r\n"
                       "/data/media       26139256 3000000  23139256  12% /storage/emulated\r\n";
const QByteArray kPackages = "package:com.example.errorreporter\r\npackage:org.error.tools\r\n"
                             "package:com.example.notes\r\n";

QByteArray Details()
{
    return testsupport::ReadAll(testsupport::SourceDir() + "/tests/fixtures/adb/sim_details_crlf.txt");
}

// Where an answer is cut: before its first byte, inside its data (right after
// "level: 4", "errorrep", ...), after all its data but before its end (the marker
// line or the exit packet), or not at all.
enum class TCut { Nothing, Start, InsideData, BeforeItsEnd };

struct TAnswerCase
{
    const char* Name;
    QString Command;
    QByteArray Answer;
    QByteArray CutAfter;  // the data is cut right after these bytes
};

QList<TAnswerCase> AnswerCases()
{
    return {
        {"battery", shellcmd::Battery(), kBattery, "level: 4"},
        {"details", DetailsShellCommand(), Details(), "@@kestro-details@@:0\r\nFilesystem"},
        {"package list", shellcmd::AppList(), kPackages, "package:com.example.errorrep"},
        {"storage", shellcmd::Storage(), kDf, "/dev/block/dm-2   26139256"},
    };
}

// Bytes of the stream kept for a cut: a shell protocol stream has a 5-byte packet
// header before the data.
int KeptBytes(const TAnswerCase& c, TCut cut, bool v2)
{
    const int header = v2 ? 5 : 0;
    switch (cut) {
    case TCut::Nothing:
        return -1;
    case TCut::Start:
        return 0;
    case TCut::InsideData:
        return header + int(c.Answer.indexOf(c.CutAfter) + c.CutAfter.size());
    case TCut::BeforeItsEnd:
        return header + int(c.Answer.size());
    }
    return -1;
}

const char* CutName(TCut cut)
{
    switch (cut) {
    case TCut::Nothing:
        return "whole";
    case TCut::Start:
        return "closed at once";
    case TCut::InsideData:
        return "cut inside the data";
    case TCut::BeforeItsEnd:
        return "cut before its end";
    }
    return "";
}

}  // namespace

TEST(ShellAnswers, AnAnswerCountsOnlyWithItsEnd)
{
    TScriptedAdbServer adb;
    ASSERT_TRUE(adb.Ok());
    adb.SetListing("T1\tdevice\n");
    TAdbHost host(adb.Port());
    for (const TAnswerCase& c : AnswerCases()) {
        ASSERT_GE(c.Answer.indexOf(c.CutAfter), 0) << c.Name;
        for (const bool v2 : {false, true}) {
            for (const TCut cut : {TCut::Nothing, TCut::Start, TCut::InsideData, TCut::BeforeItsEnd}) {
                SCOPED_TRACE(std::string(c.Name) + (v2 ? ", shell protocol, " : ", plain shell, ") + CutName(cut));
                adb.SetAnswer("T1", c.Command, c.Answer);
                adb.SetCut("T1", c.Command, KeptBytes(c, cut, v2));
                const TAdbReply reply =
                    host.Run(v2 ? TAdbRequest::ShellV2("T1", c.Command) : TAdbRequest::Shell("T1", c.Command));
                if (cut == TCut::Nothing) {
                    ASSERT_TRUE(reply.Ok()) << reply.ErrorText.toStdString();
                    EXPECT_TRUE(reply.Succeeded());
                    EXPECT_EQ(reply.Output, c.Answer);
                } else {
                    EXPECT_EQ(reply.Error, TAdbError::Incomplete) << reply.ErrorText.toStdString();
                    EXPECT_FALSE(reply.Succeeded());
                }
            }
        }
    }
    // The exit status comes with the answer, by either way.
    adb.SetAnswer("T1", "pm list packages -3", "Error: Could not access the Package Manager.\r\n", 1);
    adb.SetCut("T1", "pm list packages -3", -1);
    for (const TAdbRequest& request :
         {TAdbRequest::Shell("T1", "pm list packages -3"), TAdbRequest::ShellV2("T1", "pm list packages -3")}) {
        const TAdbReply reply = host.Run(request);
        EXPECT_TRUE(reply.Ok());
        EXPECT_EQ(reply.ExitCode, 1);
        EXPECT_FALSE(reply.Succeeded());
    }
    // What the stand-in saw is the command itself, the end marker taken off.
    EXPECT_TRUE(adb.Log().contains("T1 shell:dumpsys battery"));
}

TEST(ShellAnswers, NothingOfAnAnswerCutShortIsKept)
{
    TScriptedAdbServer adb;
    ASSERT_TRUE(adb.Ok());
    adb.SetListing("T1\tdevice\n");
    QTemporaryDir folder;
    const TAdbClient client(folder.path(), QStringLiteral("syncfile"));
    for (const TAnswerCase& c : AnswerCases())
        adb.SetAnswer("T1", c.Command, c.Answer);
    adb.SetAnswer("T1", shellcmd::Model(), "SimTab 10\r\n");

    auto read = [&] {
        bool listRead = false;
        const QList<TAppInfo> apps = client.GetAppList("T1", &listRead);
        QStringList names;
        for (const TAppInfo& app : apps)
            names << app.PackageName;
        return QStringList{client.GetBattery("T1"), client.GetStorage("T1"), listRead ? "read" : "unread",
                           names.join(',')};
    };
    EXPECT_EQ(read(), QStringList({"45", "3000000 / 26139256", "read",
                                   "com.example.errorreporter,org.error.tools,com.example.notes"}));
    for (const TAnswerCase& c : AnswerCases())
        adb.SetCut("T1", c.Command, KeptBytes(c, TCut::InsideData, false));
    // A battery cut after "level: 4" is no 4 %; a package list cut inside a name is no list.
    EXPECT_EQ(read(), QStringList({"", "", "unread", ""}));
    for (const TAnswerCase& c : AnswerCases())
        adb.SetCut("T1", c.Command, KeptBytes(c, TCut::BeforeItsEnd, false));
    EXPECT_EQ(read(), QStringList({"", "", "unread", ""}));

    // The registry: details cut short leave the record unknown (asked again), a
    // battery cut short leaves the level it had.
    for (const TAnswerCase& c : AnswerCases())
        adb.SetCut("T1", c.Command, -1);
    adb.SetCut("T1", DetailsShellCommand(), KeptBytes(AnswerCases()[1], TCut::InsideData, false));
    {
        QTemporaryDir thumbs;
        TDevice device(thumbs.path());
        device.Host()->SetAdbProgram(thumbs.filePath("no-adb-here"));
        device.RunRefreshPass();
        DrainEvents();
        TDeviceInfo info = TDeviceInfo::CopyOf(device.GetDeviceById("T1"));
        EXPECT_EQ(QStringList({info.Model, info.DeviceName, info.Battery}), QStringList({"", "", ""}));
        adb.SetCut("T1", DetailsShellCommand(), -1);
        device.RunRefreshPass();
        DrainEvents();
        info = TDeviceInfo::CopyOf(device.GetDeviceById("T1"));
        EXPECT_EQ(QStringList({info.DeviceName, info.Battery}), QStringList({"Simfarm-SimTab 10", "35"}));
        adb.SetAnswer("T1", shellcmd::Battery(), "Current Battery Service state:\r\n  level: 12\r\n");
        adb.SetCut("T1", shellcmd::Battery(), int(QByteArray("Current Battery Service state:\r\n  level: 1").size()));
        device.RunRefreshPass();
        DrainEvents();
        EXPECT_EQ(TDeviceInfo::CopyOf(device.GetDeviceById("T1")).Battery, "35");
        adb.SetCut("T1", shellcmd::Battery(), -1);
        device.RunRefreshPass();
        DrainEvents();
        EXPECT_EQ(TDeviceInfo::CopyOf(device.GetDeviceById("T1")).Battery, "12");
    }
    testsupport::WaitWorkersEnded(60000);
}

TEST(ShellAnswers, TheCommandsExitStatusDecidesNotTheWordsItPrints)
{
    TScriptedAdbServer adb;
    ASSERT_TRUE(adb.Ok());
    adb.SetListing("T1\tdevice\n");
    QTemporaryDir folder;
    const TAdbClient client(folder.path(), QStringLiteral("syncfile"));
    const struct
    {
        const char* Answer;
        int Status;
        bool Read;
        const char* Names;
    } cases[] = {
        // Names that hold the word "error" are names.
        {"package:com.example.errorreporter\r\npackage:org.error.tools\r\n", 0, true,
         "com.example.errorreporter,org.error.tools"},
        {"package:com.example.error\n", 0, true, "com.example.error"},
        {"", 0, true, ""},
        // pm failed, whatever it printed.
        {"Error: Could not access the Package Manager.  Is the system running?\r\n", 1, false, ""},
        {"package:com.example.notes\r\n", 255, false, ""},
    };
    for (const auto& c : cases) {
        adb.SetAnswer("T1", shellcmd::AppList(), c.Answer, c.Status);
        bool read = false;
        QStringList names;
        for (const TAppInfo& app : client.GetAppList("T1", &read))
            names << app.PackageName;
        EXPECT_EQ(read, c.Read) << c.Answer;
        EXPECT_EQ(names.join(','), QString::fromUtf8(c.Names)) << c.Answer;
    }
    // A battery whose dumpsys failed is no battery; df's rows count when it could read
    // some mounts (exit 1), not when it did not run (127).
    adb.SetAnswer("T1", shellcmd::Battery(), "Can't find service: battery\r\n", 255);
    EXPECT_EQ(client.GetBattery("T1"), "");
    adb.SetAnswer("T1", shellcmd::Storage(), kDf + "df: /mnt/secure: Permission denied\r\n", 1);
    EXPECT_EQ(client.GetStorage("T1"), "3000000 / 26139256");
    adb.SetAnswer("T1", shellcmd::Storage(), "/system/bin/sh: df: not found\r\n", 127);
    EXPECT_EQ(client.GetStorage("T1"), "");
    adb.SetAnswer("T1", shellcmd::Model(), "Terror 8\r\n");
    EXPECT_EQ(client.GetModel("T1"), "Terror 8");
}
