// Batches through the program's own runner, no window, in a room of virtual tablets
// of realistic timing on hubs of sixteen (25 MB/s each, as the farm's USB tree shows
// them to the device layer, which reads each tablet's link from it):
//   fixed      a tiny APK on one tablet: one step's fixed cost
//   install    a 40 MB APK on 1, 16 (one hub) and all tablets (seven hubs of 100)
//   again      the same install on all a second time (everything already there)
//   list order the install on all again, admitted in list order at the thread count
//              (every tablet on one line, as batches were admitted before links)
//   send       a folder of ten 5 MB files to all
// For each: elapsed time, the bound (the largest link's bytes divided by its
// bandwidth, plus one step's fixed cost), elapsed / bound, the CPU this process
// spent (cores), the busiest link's screenshot bytes per second and the cores spent
// decoding screenshots (the tablets' 1 MB pictures go on meanwhile), and failed steps. The last line sums it up:
//   batch_bench: install ratio R, send ratio R, again P %, list order ratio R
//
//   batch_bench [--tablets N] [--threads T] [--per-hub P]
#include "AdbTestEnv.h"
#include "ApkFixture.h"
#include "FarmProcess.h"
#include "TestSupport.h"
#include "device/Device.h"
#include "device/DeviceModel.h"
#include "foundation/LibraryNames.h"
#include "foundation/Lifecycle.h"
#include "foundation/SrsLanguage.h"
#include "usb/UsbUtils.h"
#include "simfarm/SimTablet.h"
#include "tasks/BatchPlans.h"
#include "tasks/TaskList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

using testsupport::WaitFor;

constexpr qint64 kMB = 1000 * 1000;

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TResult
{
    qint64 ElapsedMs = 0;
    double ShotMbPerSecond = 0;  // screenshot bytes of the busiest link, per second
    double DecodeCores = 0;      // time spent decoding them, per second
    int Steps = 0;
    int Failed = 0;
    int Skipped = 0;  // succeeded without sending (the tablet had it)
    double CpuPerSecond = 0;
};

// Runs the order on the tablets to its end. listOrder: every tablet on one line at
// the thread count, in list order (no link places).
TResult Run(const TBatchOrder& order, const TDeviceList& devices, const TAdbClient& adb, bool listOrder)
{
    g_TaskList.Clear();
    // Tablets numbered by their place, as a room numbers them along its hubs; in list
    // order every tablet stands on one line.
    const TBatchPlan made = PlanOf(order, devices, adb);
    const TBatchPlan plan = [made, listOrder](const TBatchControlPtr& batch) {
        QList<TTabletSteps> tablets = made(batch);
        for (qsizetype i = 0; i < tablets.size(); ++i) {
            auto numbered = std::make_shared<TDeviceInfo>(TDeviceInfo::CopyOf(tablets[i].Device));
            numbered->DeviceNo = int(i) + 1;
            tablets[i].Device = numbered;
            if (listOrder)
                tablets[i].Link = QStringLiteral("one line");
        }
        return tablets;
    };
    auto* runner = new TBatchRunner(devices, std::move(plan), order.Threads, listOrder ? order.Threads : order.PerLink);
    auto finished = std::make_shared<std::atomic_bool>(false);
    runner->SetFinished([finished](std::unique_ptr<TDeviceList>) { *finished = true; });
    const double cpuBefore = ProcessCpuSeconds();
    const TDevice::TScreenshotStats shotsBefore = g_Device->ScreenshotStats();
    QElapsedTimer clock;
    clock.start();
    runner->Start();
    WaitFor([&] { return finished->load(); }, 30 * 60 * 1000);
    TResult result;
    result.ElapsedMs = clock.elapsed();
    const double seconds = std::max(0.001, result.ElapsedMs / 1000.0);
    result.CpuPerSecond = (ProcessCpuSeconds() - cpuBefore) / seconds;
    const TDevice::TScreenshotStats shotsAfter = g_Device->ScreenshotStats();
    result.DecodeCores = double(shotsAfter.DecodeNs - shotsBefore.DecodeNs) / 1e9 / seconds;
    for (auto it = shotsAfter.BytesPerLink.cbegin(); it != shotsAfter.BytesPerLink.cend(); ++it) {
        const double mb = double(it.value() - shotsBefore.BytesPerLink.value(it.key())) / 1e6 / seconds;
        result.ShotMbPerSecond = std::max(result.ShotMbPerSecond, mb);
    }
    for (const TTaskInfo& row : TaskRows()) {
        ++result.Steps;
        if (row.Failed())
            ++result.Failed;
        if (row.Succeeded && row.ReasonCode == TFailureReason::AlreadyInstalled)
            ++result.Skipped;
    }
    return result;
}

// The most bytes one link carries when each tablet gets bytesEach.
qint64 LargestLinkBytes(const TDeviceList& devices, qint64 bytesEach)
{
    QHash<QString, int> perLink;
    int most = 0;
    for (const TDeviceInfoPtr& device : devices)
        most = std::max(most, ++perLink[LinkOf(TDeviceInfo::CopyOf(device))]);
    return qint64(most) * bytesEach;
}

void Print(const char* name, int tablets, const TResult& r, double boundMs)
{
    std::printf("%-12s %7d %9.1f %9.1f %7.2f %6.2f %7.2f %6.2f %6d %6d %7d\n", name, tablets, r.ElapsedMs / 1000.0,
                boundMs / 1000.0, boundMs > 0 ? r.ElapsedMs / boundMs : 0.0, r.CpuPerSecond, r.ShotMbPerSecond,
                r.DecodeCores, r.Steps, r.Failed, r.Skipped);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    int count = 100;
    int threads = 10;  // the thread-count setting's default
    int perHub = kDefaultTransfersPerLink;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray option(argv[i]);
        const int value = QByteArray(argv[i + 1]).toInt();
        if (option == "--tablets")
            count = value;
        else if (option == "--threads")
            threads = value;
        else if (option == "--per-hub")
            perHub = value;
    }
    count = std::max(count, 17);

    TSrsLanguage language(testsupport::SourceDir() + "/resources/");
    language.SetLanguage("EN");
    g_SrsLanguage = &language;
    ApplyTaskTexts();

    // The libraries: a tiny APK, a 40 MB one, a folder of ten 5 MB files.
    QTemporaryDir programDir;
    const QString app = programDir.filePath("syncfile/app/");
    const QString files = programDir.filePath("syncfile/file/");
    QDir().mkpath(app);
    QDir().mkpath(files + "lesson");
    testsupport::TApkRecipe tiny;
    tiny.Package = "com.example.tiny";
    testsupport::TApkRecipe big;
    big.Package = "com.example.big";
    big.PaddingBytes = 40 * kMB;
    if (testsupport::BuildApk(tiny, app, MakeStoreFileName("Tiny.apk")).isEmpty()
        || testsupport::BuildApk(big, app, MakeStoreFileName("Big.apk")).isEmpty()) {
        std::fprintf(stderr, "the APKs could not be built\n");
        return 1;
    }
    const qint64 apkBytes = QFileInfo(app + MakeStoreFileName("Big.apk")).size();
    QByteArray chunk(5 * kMB, Qt::Uninitialized);
    for (int i = 0; i < 10; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        testsupport::WriteAll(files + QStringLiteral("lesson/part%1.bin").arg(i), chunk);
    }
    const qint64 folderBytes = 10 * 5 * kMB;

    TBenchRoom room;
    if (!room.Start(count))
        return 1;
    g_UsbTree.SetSysfsRoot(room.SysfsPath());
    g_UsbTree.Reload();
    QTemporaryDir thumbs;
    auto* device = new TDevice(thumbs.path());
    g_Device = device;
    device->StartMonitor();
    const QStringList serials = room.Farm.Serials;
    const auto ready = [&] {
        for (const QString& serial : serials) {
            const TDeviceInfo info = TDeviceInfo::CopyOf(device->GetDeviceById(serial));
            if (info.DeviceId.isEmpty() || !info.CanTakeBatch() || info.Link.isEmpty())
                return false;
        }
        return true;
    };
    if (!WaitFor(ready, 300000)) {
        std::fprintf(stderr, "the tablets did not all become ready with a known link\n");
        return 1;
    }
    TDeviceList all;
    for (const QString& serial : serials)
        all.append(device->GetDeviceById(serial));
    const TDeviceList one = all.mid(0, 1);
    const TDeviceList hub = all.mid(0, 16);
    const TAdbClient adb(programDir.path() + QLatin1Char('/'), QStringLiteral("syncfile"));
    const double bytesPerSecond = double(TSimTiming::Realistic().TransferBytesPerSec);

    TBatchOrder order;
    order.ProgramDir = programDir.path() + QLatin1Char('/');
    order.Threads = threads;
    order.PerLink = perHub;
    order.Kind = TStepKind::Install;

    std::printf("batch_bench: %d tablets, %d threads, %d transfers per hub, hubs of 16 at %.0f MB/s, APK %.1f MB\n",
                count, threads, perHub, bytesPerSecond / kMB, double(apkBytes) / kMB);
    std::printf("%-12s %7s %9s %9s %7s %6s %7s %6s %6s %6s %7s\n", "run", "tablets", "elapsed", "bound", "ratio", "cpu",
                "shots", "decode", "steps", "failed", "skipped");
    std::printf("%-12s %7s %9s %9s %7s %6s %7s %6s %6s %6s %7s\n", "", "", "s", "s", "", "cores", "MB/s", "cores", "",
                "", "");

    order.Items = {"Tiny.apk"};
    const TResult fixed = Run(order, one, adb, false);
    Print("fixed", 1, fixed, 0);
    const double fixedMs = double(fixed.ElapsedMs);
    const auto bound = [&](const TDeviceList& devices, qint64 bytesEach) {
        return double(LargestLinkBytes(devices, bytesEach)) * 1000.0 / bytesPerSecond + fixedMs;
    };

    order.Items = {"Big.apk"};
    const TResult installAll = Run(order, all, adb, false);
    Print("install", count, installAll, bound(all, apkBytes));
    const TResult again = Run(order, all, adb, false);
    Print("again", count, again, 0);

    order.InstallAgain = true;
    const TResult listOrder = Run(order, all, adb, true);
    Print("list order", count, listOrder, bound(all, apkBytes));
    const TResult installOne = Run(order, one, adb, false);
    Print("install", 1, installOne, bound(one, apkBytes));
    const TResult installHub = Run(order, hub, adb, false);
    Print("install", 16, installHub, bound(hub, apkBytes));
    order.InstallAgain = false;

    order.Kind = TStepKind::Push;
    order.Items = {"lesson"};
    const TResult send = Run(order, all, adb, false);
    Print("send", count, send, bound(all, folderBytes));

    std::printf("batch_bench: install ratio %.2f, send ratio %.2f, again %.0f %%, list order ratio %.2f\n",
                installAll.ElapsedMs / bound(all, apkBytes), send.ElapsedMs / bound(all, folderBytes),
                100.0 * double(again.ElapsedMs) / double(std::max<qint64>(1, installAll.ElapsedMs)),
                listOrder.ElapsedMs / bound(all, apkBytes));
    std::fflush(stdout);

    g_bClosing = true;
    device->StopMonitor();
    TRunningWorkers::WaitAll(std::chrono::seconds(60));
    g_Device = nullptr;
    delete device;
    g_UsbTree.SetSysfsRoot(QString());
    g_UsbTree.Clear();
    QCoreApplication::processEvents();
    return 0;
}
