// Two batches launched on one tablet from the main window: the tablet takes their
// steps one at a time, and it counts as busy (the tile, "Select idle", the pace of
// its screenshots) until the last batch's last step has ended.
#include "MainWindowTestUtil.h"

#include "tasks/BatchControl.h"
#include "device/DeviceReservation.h"
#include "ui/FormInstallApp.h"
#include "ui/FormSendFile.h"
#include "ui/MenuEntry.h"
#include "tasks/TabletTurn.h"

#include <QPushButton>

using namespace mainwindowtest;

namespace {

const QString kReader = QStringLiteral("com.example.reader");

int Screenshots(TSimTablet& tablet)
{
    int n = 0;
    for (const QString& c : tablet.CommandLog())
        n += c.contains(QLatin1String("screencap")) ? 1 : 0;
    return n;
}

// Link rates in bytes per second.
constexpr qint64 kCrawl = 200 * 1000;  // the tablet's screenshots still pass
constexpr qint64 kOneMegabyte = 1000 * 1000;
constexpr qint64 kFast = 50 * 1000 * 1000;

void SetRate(TSimTablet& tablet, qint64 bytesPerSec)
{
    TSimTiming timing = tablet.Timing();
    timing.TransferBytesPerSec = bytesPerSec;
    tablet.SetTiming(timing);
}

TTaskInfo RowOf(const QString& fileName)
{
    for (const TTaskInfo& row : TaskRows()) {
        if (row.FileName == fileName)
            return row;
    }
    return {};
}

// Whether the step is in the task list and running now (a step not yet listed is not).
bool IsRunning(const QString& fileName)
{
    const TTaskInfo row = RowOf(fileName);
    return !row.TaskName.isEmpty() && row.Running();
}

class TwoBatches : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pushes cross a link of 1 MB/s, so a file of n MB takes n seconds.
        TAdbTestOptions options;
        options.Timing.TransferBytesPerSec = 1000 * 1000;
        m_Env = std::make_unique<TMainWindowEnv>(QStringLiteral("EN"), 2, options);
        ASSERT_TRUE(m_Env->Ok()) << m_Env->Error();
        ASSERT_TRUE(StoreDeviceNumbers(m_Env->Dir().DbFile(), {{Serial(0), "1"}, {Serial(1), "2"}}));
        ASSERT_TRUE(m_Env->StartWithTablets());
        m_Env->Form().resize(1059, 664);
    }
    void TearDown() override { m_Env.reset(); }

    QString Serial(int i) const { return m_Env->Adb().Serial(i); }
    TSimTablet& Tablet(int i) { return m_Env->Adb().Tablet(i); }
    TFormMain& Form() { return m_Env->Form(); }
    void ClickMenu(int menu)
    {
        QTest::mouseClick(MenuEntryOf(Form(), menu), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    }
    void LibraryFile(const QString& name, int megabytes)
    {
        ASSERT_TRUE(testsupport::WriteAll(g_AppPaths.FileLibraryDir + name, QByteArray(megabytes * 1000 * 1000, 'f')));
        ASSERT_TRUE(AddFileRecord(name, QStringLiteral("%1 MB").arg(megabytes)));
    }
    void LaunchSend(const QStringList& names)
    {
        TModalAnswer<TFormSendFile> driver([&](TFormSendFile* dialog) {
            ASSERT_TRUE(WaitFor([&] { return dialog->FileList()->RowCount() == names.size(); }, 10000));
            for (int row = 0; row < dialog->FileList()->RowCount(); ++row)
                dialog->FileList()->SetRowChecked(row, true);
            QTest::mouseClick(dialog->CommandButton(), Qt::LeftButton);
        });
        ClickMenu(TFormMain::mnSendFile);
        ASSERT_TRUE(driver.Handled());
    }
    void LaunchInstall()
    {
        TModalAnswer<TFormInstallApp> driver([&](TFormInstallApp* dialog) {
            ASSERT_TRUE(WaitFor([&] { return dialog->AppList()->RowCount() == 1; }, 10000));
            dialog->AppList()->SetRowChecked(0, true);
            QTest::mouseClick(dialog->CommandButton(), Qt::LeftButton);
        });
        ClickMenu(TFormMain::mnInstallApp);
        ASSERT_TRUE(driver.Handled());
    }
    bool TileBusy(const QString& serial) const
    {
        const int row = m_Env->Model()->RowOf(serial);
        return row >= 0 && m_Env->Model()->Tile(row).Activity.Busy;
    }

    std::unique_ptr<TMainWindowEnv> m_Env;
    QTemporaryDir m_Build;
};

}  // namespace

TEST_F(TwoBatches, TheTabletStaysBusyUntilTheLastBatchsLastStepAndTakesOneStepAtATime)
{
    // A send of a short and a long file (sent in the order of their names), and an
    // install launched while the short one is on its way: the install waits for it,
    // then the long one follows.
    ASSERT_NO_FATAL_FAILURE(LibraryFile(QStringLiteral("a-short.bin"), 3));
    ASSERT_NO_FATAL_FAILURE(LibraryFile(QStringLiteral("b-long.bin"), 24));
    testsupport::TApkRecipe reader;
    reader.Package = kReader;
    ASSERT_EQ(ImportApk(reader, QStringLiteral("reader.apk"), m_Build.path()), QString());
    // The link is slowed down while the test needs a step to go on, so that a loaded
    // machine cannot let it end before the test has looked.
    SetRate(Tablet(0), kCrawl);
    m_Env->ClickTile(Serial(0));
    ASSERT_NO_FATAL_FAILURE(LaunchSend({QStringLiteral("a-short.bin"), QStringLiteral("b-long.bin")}));
    ASSERT_TRUE(WaitFor([] { return IsRunning("a-short.bin"); }, 60000));
    ASSERT_TRUE(m_Env->IsTicked(Serial(0)));
    ASSERT_NO_FATAL_FAILURE(LaunchInstall());

    // The install's step waits for the send's step on the tablet.
    ASSERT_TRUE(WaitFor([&] { return TTabletTurn::InLine(Serial(0)) == 2; }, 60000));
    EXPECT_TRUE(IsRunning("a-short.bin"));
    EXPECT_TRUE(RowOf("reader.apk").Waiting);
    SetRate(Tablet(0), kOneMegabyte);
    ASSERT_TRUE(WaitFor([] { return RowOf("reader.apk").Finished; }, 60000));
    SetRate(Tablet(0), kCrawl);
    const TTaskInfo install = RowOf("reader.apk");
    EXPECT_EQ(install.Result, g_strTaskResultSuccessed) << install.FailureDetail;
    EXPECT_GE(install.StartTime, RowOf("a-short.bin").EndTime);

    // The install's batch has ended; the send's still works on the tablet.
    ASSERT_TRUE(IsRunning("b-long.bin") || RowOf("b-long.bin").Waiting);
    EXPECT_EQ(g_Device->GetDeviceById(Serial(0))->DeviceState, dsBusy);
    ASSERT_TRUE(WaitFor([&] { return TileBusy(Serial(0)); }, 5000));
    QTest::mouseClick(Part<QPushButton>(Form(), "selectIdleButton"), Qt::LeftButton);
    EXPECT_FALSE(m_Env->IsTicked(Serial(0)));
    EXPECT_TRUE(m_Env->IsTicked(Serial(1)));
    // Its screenshots keep the pace of a busy tablet (one every 10 s) while the idle
    // one's come about every second.
    Tablet(0).ClearCommandLog();
    Tablet(1).ClearCommandLog();
    QElapsedTimer window;
    window.start();
    ASSERT_TRUE(WaitFor([&] { return window.hasExpired(16000); }, 30000));
    const bool stillSending = IsRunning("b-long.bin");
    const int busyShots = Screenshots(Tablet(0));
    const int idleShots = Screenshots(Tablet(1));
    ASSERT_TRUE(stillSending);
    EXPECT_LE(busyShots, 2) << "idle tablet: " << idleShots;
    EXPECT_TRUE(TileBusy(Serial(0)));

    // Once the send is done too, the tablet is idle.
    SetRate(Tablet(0), kFast);
    ASSERT_TRUE(WaitFor([] { return RunningBatchIds().isEmpty() && RowOf("b-long.bin").Finished; }, 120000));
    EXPECT_EQ(RowOf("b-long.bin").Result, g_strTaskResultSuccessed);
    EXPECT_GE(RowOf("b-long.bin").StartTime, install.EndTime);
    EXPECT_EQ(g_DeviceReservations.Holds(Serial(0)), 0);
    EXPECT_EQ(g_Device->GetDeviceById(Serial(0))->DeviceState, dsIdle);
    ASSERT_TRUE(WaitFor([&] { return !TileBusy(Serial(0)); }, 5000));
    QTest::mouseClick(Part<QPushButton>(Form(), "selectIdleButton"), Qt::LeftButton);
    EXPECT_TRUE(m_Env->IsTicked(Serial(0)));
}
