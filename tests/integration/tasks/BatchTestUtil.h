#pragma once
// Helpers of the batch tests: virtual tablets behind a private adb server, a
// program folder with the two libraries, the English catalogue, tablet records
// as the registry would hand them over, and waiting for batches to end.
#include "AdbTestEnv.h"
#include "ApkFixture.h"
#include "tasks/BatchThread.h"
#include "device/DeviceReservation.h"
#include "tasks/BatchPlans.h"
#include "foundation/LibraryNames.h"
#include "foundation/Lifecycle.h"
#include "foundation/SrsLanguage.h"
#include "tasks/TaskList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace batchtest {

using testsupport::WaitFor;
using testsupport::WaitWorkersEnded;

// Rows of the tablet with this number, in list order.
inline QList<TTaskInfo> RowsOf(const QList<TTaskInfo>& rows, int deviceNo)
{
    QList<TTaskInfo> mine;
    const QString prefix = QStringLiteral("[%1] ").arg(deviceNo);
    for (const TTaskInfo& row : rows) {
        if (row.TaskName.startsWith(prefix))
            mine.append(row);
    }
    return mine;
}

// What a finished handler received, and on which thread.
struct THandlerProbe
{
    QMutex Mutex;
    int Calls = 0;
    TDeviceList Devices;
    QThread* Thread = nullptr;
    QList<TTaskInfo> RowsAtCall;

    TBatchFinished Handler()
    {
        return [this](std::unique_ptr<TDeviceList> list) {
            QMutexLocker lock(&Mutex);
            ++Calls;
            Thread = QThread::currentThread();
            RowsAtCall = TaskRows();
            if (list)
                Devices = *list;
        };
    }
    int CallCount()
    {
        QMutexLocker lock(&Mutex);
        return Calls;
    }
};

struct BatchFixture : ::testing::Test
{
    static constexpr int kDefaultNoProgressMs = 60 * 1000;
    static constexpr int kDefaultInstallLimitMs = 10 * 60 * 1000;

    QTemporaryDir ProgramDir;
    std::unique_ptr<TAdbTestEnv> Env;
    std::unique_ptr<TSrsLanguage> Language;
    TSrsLanguage* SavedLanguage = nullptr;

    // Starts nTablets virtual tablets (options adjusted by the caller first).
    void StartTablets(TAdbTestOptions options)
    {
        Env = std::make_unique<TAdbTestEnv>(options);
        ASSERT_TRUE(Env->Ok()) << Env->Error().toStdString();
    }
    void StartTablets(int nTablets)
    {
        TAdbTestOptions options;
        options.Tablets = nTablets;
        StartTablets(options);
    }

    void SetUp() override
    {
        ASSERT_TRUE(ProgramDir.isValid());
        ASSERT_TRUE(QDir().mkpath(ProgramDir.filePath("syncfile/app")));
        ASSERT_TRUE(QDir().mkpath(ProgramDir.filePath("syncfile/file")));
        Language = std::make_unique<TSrsLanguage>(testsupport::SourceDir() + "/resources/");
        Language->SetLanguage("EN");
        SavedLanguage = g_SrsLanguage;
        g_SrsLanguage = Language.get();
        ApplyTaskTexts();
        g_TaskList.Clear();
        g_bClosing = false;
        SetStepNoProgressLimitMs(kDefaultNoProgressMs);
        SetInstallPhaseLimitMs(kDefaultInstallLimitMs);
    }
    void TearDown() override
    {
        SetStepNoProgressLimitMs(kDefaultNoProgressMs);
        SetInstallPhaseLimitMs(kDefaultInstallLimitMs);
        // Whatever a test left running ends before the tablets and the catalogue go.
        EXPECT_TRUE(WaitWorkersEnded());
        g_bClosing = false;
        g_SrsLanguage = SavedLanguage;
        g_TaskList.Clear();
        Env.reset();
    }

    QString Path() const { return ProgramDir.path() + QLatin1Char('/'); }
    TAdbClient Adb() const { return TAdbClient(Path(), QStringLiteral("syncfile")); }
    QString FileLibrary() const { return ProgramDir.filePath("syncfile/file/"); }
    QString AppLibrary() const { return ProgramDir.filePath("syncfile/app/"); }

    // Records as the registry hands them to a batch, numbered 1..n; the batch holds
    // them (busy) from its creation.
    TDeviceList Devices()
    {
        TDeviceList list;
        for (int i = 0; i < Env->Count(); ++i) {
            auto info = std::make_shared<TDeviceInfo>();
            info->DeviceId = Env->Serial(i);
            info->DeviceNo = i + 1;
            info->DeviceName = QStringLiteral("Simfarm-SimTab %1").arg(i + 1);
            list.append(info);
        }
        return list;
    }
    // No batch holds the tablets any more.
    static bool AllIdle(const TDeviceList& list)
    {
        for (const TDeviceInfoPtr& info : list) {
            if (info->DeviceState != dsIdle || g_DeviceReservations.Holds(info->DeviceId) != 0)
                return false;
        }
        return true;
    }
    static QString Install(const QString& apk, const TDeviceInfo& d)
    {
        return QStringLiteral("[%1] Install App: [%2] to devices: [%3]").arg(d.DeviceNo).arg(apk, d.DeviceName);
    }

    // The row of a tablet's step on an item (an empty row when there is none), and
    // whether that step runs now.
    static TTaskInfo RowFor(int deviceNo, const QString& fileName)
    {
        for (const TTaskInfo& row : RowsOf(TaskRows(), deviceNo)) {
            if (row.FileName == fileName)
                return row;
        }
        return {};
    }
    static bool Running(int deviceNo, const QString& fileName)
    {
        const TTaskInfo row = RowFor(deviceNo, fileName);
        return !row.TaskName.isEmpty() && row.Running();
    }

    // An APK in the app library under its store name; returns the library name.
    QString LibraryApk(const QString& package, const QString& name)
    {
        testsupport::TApkRecipe recipe;
        recipe.Package = package;
        recipe.Label = name;
        const QString apk = testsupport::BuildApk(recipe, AppLibrary(), MakeStoreFileName(name));
        EXPECT_FALSE(apk.isEmpty());
        return name;
    }
    void LibraryFile(const QString& relative, const QByteArray& content)
    {
        ASSERT_TRUE(testsupport::WriteAll(FileLibrary() + relative, content));
    }
    static TSimTiming Slow(const QString& key, int ms)
    {
        TSimTiming timing = TSimTiming::Fast();
        timing.CommandLatencyMs.insert(key, ms);
        return timing;
    }
    // Batches as the main window starts them; each returns the batch's id.
    int StartInstall(const TDeviceList& devices, const QStringList& apks, int threads, THandlerProbe* probe = nullptr)
    {
        auto* batch = CreateBatch(TBatchOrder(TStepKind::Install, apks, threads, Path()), devices, Adb());
        if (probe)
            batch->SetFinished(probe->Handler());
        const int id = batch->BatchId();
        batch->Start();
        return id;
    }
    int StartPush(const TDeviceList& devices, const QStringList& items, int threads, THandlerProbe* probe = nullptr)
    {
        auto* batch = CreateBatch(TBatchOrder(TStepKind::Push, items, threads, Path()), devices, Adb());
        if (probe)
            batch->SetFinished(probe->Handler());
        const int id = batch->BatchId();
        batch->Start();
        return id;
    }
};

}  // namespace batchtest
