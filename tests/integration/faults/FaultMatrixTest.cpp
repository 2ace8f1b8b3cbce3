// The fault matrix: what the room does to a batch, with the real adb server and
// client against virtual tablets. For every fault the step it hits ends with its
// reason, the other steps and tablets carry on, every tablet is idle again, and the
// user-interface thread's loop keeps turning (the task list stays readable) while
// the fault holds a step.
#include "BatchTestUtil.h"

#include "device/DeviceParsers.h"
#include "platform/Platform.h"
#include "tasks/BatchPlans.h"

#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

using namespace batchtest;

namespace {

// The task view's part on the user-interface thread: a timer reads the task list
// every 20 ms. Beats() counts the reads; a read that waited for a tool would stop it.
class THeartbeat
{
public:
    THeartbeat()
    {
        m_Timer.setInterval(20);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            TaskRows();
            ++m_nBeats;
        });
        m_Timer.start();
    }
    int Beats() const { return m_nBeats; }
    // While cond holds, the loop goes on beating (checked over ten beats).
    bool BeatsWhile(const std::function<bool()>& cond)
    {
        const int from = m_nBeats;
        return WaitFor([&] { return m_nBeats >= from + 10; }) && cond();
    }

private:
    QTimer m_Timer;
    int m_nBeats = 0;
};

struct FaultMatrix : BatchFixture
{
    static constexpr int kNoProgressMs = 1500;

    void SetUp() override
    {
        BatchFixture::SetUp();
        SetStepNoProgressLimitMs(kNoProgressMs);
    }

    // Every row finished with a result; the failed ones say why.
    static void ExpectAllRecorded()
    {
        for (const TTaskInfo& row : TaskRows()) {
            SCOPED_TRACE(row.TaskName.toStdString());
            EXPECT_TRUE(row.Finished);
            EXPECT_FALSE(row.Result.isEmpty());
            if (!row.Succeeded) {
                EXPECT_FALSE(row.Reason.isEmpty());
                // adb said nothing at all only when the link went.
                if (row.FailureDetail == "(no output)") {
                    EXPECT_EQ(row.ReasonCode, TFailureReason::ConnectionLost);
                }
            }
        }
    }
};

}  // namespace

TEST_F(FaultMatrix, ATabletUnpluggedInTheMiddleOfAStepSaysTheStepMayHaveCompleted)
{
    // The tablets take three seconds over the step (within the no-progress limit of
    // this test); the first is unplugged once the step has reached it.
    SetStepNoProgressLimitMs(6000);
    struct TCase
    {
        const char* Name;
        QString Item;     // FileName of the step
        QString Service;  // what the tablet logs once the step reached it (push: a file begun)
        std::function<void(TSimTabletProfile&, TSimTiming&)> Tablet;
        std::function<void(FaultMatrix&, const TDeviceList&)> Start;
    };
    const TCase cases[] = {
        {"install, streamed", "Notes.apk", "install",
         [](TSimTabletProfile&, TSimTiming& t) { t.CommandLatencyMs.insert("install", 3000); },
         [](FaultMatrix& f, const TDeviceList& d) {
             f.StartInstall(d, {f.LibraryApk("com.example.notes", "Notes.apk")}, 2);
         }},
        {"install, Android 4 (push, then pm)", "Notes.apk", "pm",
         [](TSimTabletProfile& p, TSimTiming& t) {
             p.Features = {};
             p.Exec = false;
             t.CommandLatencyMs.insert("install", 3000);
         },
         [](FaultMatrix& f, const TDeviceList& d) {
             f.StartInstall(d, {f.LibraryApk("com.example.notes", "Notes.apk")}, 2);
         }},
        {"push", "video.bin", "sync:", [](TSimTabletProfile&, TSimTiming& t) { t.TransferBytesPerSec = 300 * 1000; },
         [](FaultMatrix& f, const TDeviceList& d) {
             f.LibraryFile("video.bin", QByteArray(900 * 1000, 'v'));
             f.StartPush(d, {"video.bin"}, 2);
         }},
        {"uninstall", "com.example.notes", "uninstall",
         [](TSimTabletProfile& p, TSimTiming& t) {
             p.Packages = {"com.example.notes"};
             t.CommandLatencyMs.insert("uninstall", 3000);
         },
         [](FaultMatrix& f, const TDeviceList& d) {
             (CreateBatch(TBatchOrder(TStepKind::Uninstall, {"com.example.notes"}, 2), d, f.Adb()))->Start();
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        g_TaskList.Clear();
        TAdbTestOptions options;
        options.Tablets = 2;
        c.Tablet(options.Profile, options.Timing);
        StartTablets(options);
        const TDeviceList devices = Devices();
        THeartbeat heartbeat;
        c.Start(*this, devices);
        // Under way on the first tablet: the file begun (push), or the command taken
        // a second ago, well inside the three seconds the tablet takes over it (adb
        // has had its answer that the command was taken).
        const QString pushed = Env->Tablet(0).HostPath("/sdcard/syncfile/" + c.Item);
        QElapsedTimer taken;
        ASSERT_TRUE(WaitFor([&] {
            if (!Running(1, c.Item) || Env->Tablet(0).CommandLog().filter(c.Service).isEmpty())
                return false;
            if (c.Service == "sync:")
                return QFileInfo(pushed).size() > 0;
            if (!taken.isValid())
                taken.start();
            return taken.hasExpired(1000);
        }));
        ASSERT_TRUE(Env->Unplug(0));
        EXPECT_TRUE(heartbeat.BeatsWhile([&] { return true; }));
        ASSERT_TRUE(WaitWorkersEnded());

        const TTaskInfo gone = RowFor(1, c.Item);
        EXPECT_EQ(gone.Result, "Failed");
        EXPECT_TRUE(gone.Reason == "connection lost, the step may have completed on the tablet"
                    || gone.DetailText().contains("connection lost, the step may have completed on the tablet"))
            << gone.Reason.toStdString() << ": " << gone.FailureDetail.toStdString();
        EXPECT_EQ(RowFor(2, c.Item).Result, "Successed") << RowFor(2, c.Item).FailureDetail.toStdString();
        ExpectAllRecorded();
        Env.reset();
    }
}

TEST_F(FaultMatrix, TheAdbServerKilledInTheMiddleOfABatchEndsEveryStepWithItsReason)
{
    // The steps after the kill wait, silent, while adb starts a server again: on a busy
    // machine that takes longer than the short limit the other rows use.
    SetStepNoProgressLimitMs(10000);
    TAdbTestOptions options;
    options.Tablets = 2;
    options.Timing.CommandLatencyMs.insert("install", 3000);
    StartTablets(options);
    const QStringList apks = {LibraryApk("com.example.one", "One.apk"), LibraryApk("com.example.two", "Two.apk")};
    const TDeviceList devices = Devices();
    THandlerProbe probe;
    THeartbeat heartbeat;
    StartInstall(devices, apks, 2, &probe);
    ASSERT_TRUE(WaitFor([&] {
        return Running(1, "One.apk") && Running(2, "One.apk")
               && !Env->Tablet(0).CommandLog().filter("install").isEmpty()
               && !Env->Tablet(1).CommandLog().filter("install").isEmpty();
    }));
    const QList<platform::TProcessEntry> servers = platform::ListProcessesListeningOnLoopbackPort(Env->AdbPort());
    ASSERT_FALSE(servers.isEmpty());
    for (const platform::TProcessEntry& server : servers)
        ASSERT_TRUE(platform::KillProcess(server.Pid));
    EXPECT_TRUE(heartbeat.BeatsWhile([&] { return true; }));
    ASSERT_TRUE(WaitWorkersEnded());

    // The installs under way may have happened; the next ones found no tablet at the
    // new server adb started for them. None stays executing, none passes for done.
    for (int no : {1, 2}) {
        SCOPED_TRACE(no);
        const TTaskInfo first = RowFor(no, "One.apk");
        EXPECT_EQ(first.Result, "Failed");
        EXPECT_EQ(first.Reason, "connection lost, the step may have completed on the tablet")
            << first.FailureDetail.toStdString();
        const TTaskInfo second = RowFor(no, "Two.apk");
        EXPECT_EQ(second.Result, "Failed");
        EXPECT_EQ(second.Reason, "tablet not connected, the step was not carried out")
            << second.FailureDetail.toStdString();
    }
    ExpectAllRecorded();
    EXPECT_TRUE(AllIdle(devices));
    EXPECT_EQ(probe.CallCount(), 1);
}

TEST_F(FaultMatrix, ATabletThatHangsInTheMiddleOfABatchFailsAsNotRespondingAndTheOthersFinish)
{
    StartTablets(3);
    const QStringList apks = {LibraryApk("com.example.one", "One.apk"), LibraryApk("com.example.two", "Two.apk"),
                              LibraryApk("com.example.three", "Three.apk")};
    // The first tablet hangs once its first install is done.
    Env->Tablet(0).SetTiming(Slow("install", 1000));
    const TDeviceList devices = Devices();
    THeartbeat heartbeat;
    StartInstall(devices, apks, 3);
    ASSERT_TRUE(WaitFor([&] { return RowFor(1, "One.apk").Finished; }));
    Env->Tablet(0).SetHanging(true);
    ASSERT_TRUE(WaitFor([&] { return Running(1, "Two.apk"); }));
    EXPECT_TRUE(heartbeat.BeatsWhile([&] { return true; }));
    ASSERT_TRUE(WaitWorkersEnded());

    EXPECT_EQ(RowFor(1, "One.apk").Result, "Successed");
    for (const QString& apk : {QStringLiteral("Two.apk"), QStringLiteral("Three.apk")}) {
        const TTaskInfo hung = RowFor(1, apk);
        EXPECT_EQ(hung.Result, "Failed") << apk.toStdString();
        EXPECT_EQ(hung.Reason, "tablet not responding") << hung.FailureDetail.toStdString();
    }
    for (int no : {2, 3}) {
        for (const QString& apk : apks)
            EXPECT_EQ(RowFor(no, apk).Result, "Successed") << no << " " << apk.toStdString();
    }
    ExpectAllRecorded();
    EXPECT_TRUE(AllIdle(devices));
}

TEST_F(FaultMatrix, AFiftyMegabyteAnswerFromAToolIsRecordedWithItsVerdict)
{
    // A tool that answers an install with 50 MB before its verdict, in the place of
    // adb below the program folder.
    const QString tool = ProgramDir.filePath("tools/adb");
    ASSERT_TRUE(testsupport::WriteAll(
        tool, "#!/bin/sh\n"
              "awk 'BEGIN { for (i = 0; i < 5000000; i++) printf \"%09d\\n\", i }'\n"
              "echo 'adb: failed to install x.apk: Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]'\n"));
    ASSERT_TRUE(QFile::setPermissions(tool, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    ASSERT_TRUE(testsupport::WriteAll(AppLibrary() + MakeStoreFileName("x.apk"), "apk"));
    TDeviceList devices;
    auto info = std::make_shared<TDeviceInfo>();
    info->DeviceId = QStringLiteral("emulator-5554");
    info->DeviceNo = 1;
    info->DeviceState = dsBusy;
    devices.append(info);
    THeartbeat heartbeat;
    StartInstall(devices, {"x.apk"}, 1);
    ASSERT_TRUE(WaitFor([&] { return Running(1, "x.apk"); }));
    EXPECT_TRUE(heartbeat.BeatsWhile([&] { return true; }));
    ASSERT_TRUE(WaitWorkersEnded());

    const TTaskInfo row = RowFor(1, "x.apk");
    EXPECT_EQ(row.Result, "Failed");
    EXPECT_TRUE(row.FailureDetail.startsWith("000000000\n000000001\n")) << row.FailureDetail.toStdString();
    EXPECT_TRUE(row.FailureDetail.endsWith("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"))
        << row.FailureDetail.toStdString();
    EXPECT_TRUE(AllIdle(devices));
}

TEST(FaultMatrixOutput, MalformedListingsAndBatteryAnswersAreReadWithoutHarm)
{
    // Cut, garbled or binary answers: a listing without its header says nothing
    // (nothing is removed), a cut-off line names no tablet, the battery level is found
    // amid noise, and nothing reads out of bounds (sanitizer build).
    const QString binary = QString::fromUtf8(QByteArray("\x00\x01\xff\xfe\x80level:\x00\r\r\n\xc3", 13));
    struct TCase
    {
        const char* Name;
        QString Listing;
        std::optional<QStringList> Ready;  // nullopt: no usable listing
    } listings[] = {
        {"empty", "", std::nullopt},
        {"binary", binary, std::nullopt},
        {"daemon noise only", "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n",
         std::nullopt},
        {"cut after the header", "List of devices attached\n127.0.0.1:4", QStringList()},
        {"cut inside the state", "List of devices attached\n127.0.0.1:40001\tdev", QStringList()},
        {"CR only, noise first", "* daemon started successfully\rList of devices attached\r127.0.0.1:40001\tdevice\r",
         QStringList({"127.0.0.1:40001"})},
        {"a megabyte line", "List of devices attached\n" + QString(1 << 20, 'x') + "\n127.0.0.1:40002\tdevice\n",
         QStringList({"127.0.0.1:40002"})},
        {"binary after the header", "List of devices attached\n" + binary + "\n127.0.0.1:40003\toffline\n",
         QStringList()},
    };
    for (const TCase& c : listings) {
        SCOPED_TRACE(c.Name);
        const auto parsed = ParseDeviceList(c.Listing);
        ASSERT_EQ(parsed.has_value(), c.Ready.has_value());
        if (parsed) {
            EXPECT_EQ(ReadySerials(*parsed), *c.Ready);
        }
    }

    const struct
    {
        const char* Name;
        QString Answer;
        QString Level;
    } batteries[] = {
        {"level amid noise", "Current Battery Service state:\r\n\x01\x02garbage\r\n  level: 57\r\n  scale: 100\r\n",
         "57"},
        {"cut after level:", "  AC powered: false\r\n  level:", ""},
        {"empty", "", ""},
    };
    for (const auto& c : batteries)
        EXPECT_EQ(ParseBattery(c.Answer), c.Level) << c.Name;
    // Whatever a binary or huge answer gives, it is one line at most and no crash.
    for (const QString& answer : {binary, QString(4 << 20, 'l'), QStringLiteral("level:") + binary})
        EXPECT_FALSE(ParseBattery(answer).contains('\n'));
}
