// The device layer in a room of virtual tablets that answer like real ones
// (realistic timing: screencap about 450 ms, shell commands tens of ms, 25 MB/s
// shared by the sixteen tablets of each hub), each tablet count with its own adb
// server and its own farm process, the registry's tiles shown in the main window's
// own view (TDeviceTileView, large tiles) in the room a 1920 x 1080 window gives it.
//
//   device_bench [--compact] [--budget KB] [counts...]     default: 1 10 50 100
//
// --compact shows compact tiles instead, and every 500 ms gives
// every tile a new batch step (as the main window does while a batch runs on all of
// them), so the stall figure includes drawing a hundred busy compact tiles.
// --budget sets each link's screenshot budget in KB/s (the setting; default 4000).
// The tablets' screenshots are real screens' size (about 1 MB PNGs at 800 x 1280),
// and the registry reads the farm's USB tree, so that the tablets of a hub share a link.
//
// For each count, one run of:
//   tiles ms      monitor start -> every tablet has its tile
//   details ms    monitor start -> every tablet has its name (details read)
//   round ms      screenshot round per tablet: median and slowest of the tablets'
//                 mean interval between two new screenshot tiles (watched until each
//                 had four, at most 90 s: a tablet with fewer than two counts 90000)
//   hung round    the same for the others while tablet 0 hangs
//   new tile ms   a tablet listed by adb (its USB arrival reported) -> its tile,
//                 and -> its first screenshot tile
//   stall ms      longest gap of a 5 ms timer of the user-interface thread while
//                 the tablets refresh
//   noise ms      the same for a thread of this process that does nothing but sleep
//                 5 ms at a time: what a busy machine takes away from any thread
//   RSS/peak MB   resident and peak memory of this process (the device layer, the
//                 view and Qt; the farm and adb run in processes of their own)
//   link MB/s     over the screenshot rounds: screenshot bytes received per second on
//                 the busiest link (every link's figure is printed below the table)
//   decode        time spent decoding and composing screenshots per second, in cores
//                 (wall time measured around each decode on the registry's pool,
//                 whose threads run at the lowest priority: an upper bound)
//   cpu           this process's CPU time per second (getrusage), in cores: decoding,
//                 the adb socket client, the tiles' drawing, everything
// Ratios against the one-tablet run are printed at the end. Figures only, no verdict:
// run it by hand on an otherwise quiet machine.
#include "AdbTestEnv.h"
#include "device/Device.h"
#include "device/DeviceImage.h"
#include "device/DeviceModel.h"
#include "ui/DeviceTileView.h"
#include "FarmProcess.h"
#include "foundation/Lifecycle.h"
#include "TestSupport.h"
#include "usb/UsbUtils.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using testsupport::WaitFor;

// Screenshot rounds are watched until every tablet has had this many, or for at most
// kWindowMs (a round that long is printed as the window).
constexpr int kShotsPerTablet = 4;
constexpr int kWindowMs = 90000;

// Resident and peak memory of this process in MB (Linux /proc; 0 elsewhere).
QPair<double, double> ProcessMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {0, 0};
    double rss = 0;
    double peak = 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 2 && words[0] == "VmRSS:")
            rss = words[1].toDouble() / 1024;
        if (words.size() >= 2 && words[0] == "VmHWM:")
            peak = words[1].toDouble() / 1024;
    }
    return {rss, peak};
}

struct TRun
{
    int Tablets = 0;
    qint64 TilesMs = -1;
    qint64 DetailsMs = -1;
    double RoundMedianMs = 0;
    double RoundWorstMs = 0;
    double HungRoundMedianMs = 0;
    qint64 NewTileMs = -1;
    qint64 NewShotMs = -1;
    qint64 StallMs = 0;
    qint64 NoiseMs = 0;
    double RssMb = 0;
    double PeakMb = 0;
    double BusiestLinkMbPerSec = 0;
    double DecodeCores = 0;
    double CpuCores = 0;
    QList<QPair<QString, double>> LinkMbPerSec;  // by link, busiest first
};

// This process's CPU time (user and system) in seconds.
double ProcessCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Screenshot tiles as they arrive, per tablet, with their times.
struct TShotLog
{
    QHash<QString, QList<qint64>> Times;
    QElapsedTimer Clock;
    void Clear() { Times.clear(); }
    bool AllHave(const QStringList& serials, int shots, const QString& skip = {}) const
    {
        for (const QString& serial : serials) {
            if (serial != skip && Times.value(serial).size() < shots)
                return false;
        }
        return true;
    }
    // Median and worst over the tablets of their mean interval; tablets listed in
    // skip are left out.
    QPair<double, double> Rounds(const QStringList& serials, const QString& skip = {}) const
    {
        QList<double> means;
        for (const QString& serial : serials) {
            if (serial == skip)
                continue;
            const QList<qint64> t = Times.value(serial);
            if (t.size() < 2) {
                means << double(kWindowMs);
                continue;
            }
            means << double(t.last() - t.first()) / double(t.size() - 1);
        }
        if (means.isEmpty())
            return {0, 0};
        std::sort(means.begin(), means.end());
        return {means[means.size() / 2], means.last()};
    }
};

// Longest gap between 5 ms sleeps of an idle thread: the machine's share of a stall.
struct TNoiseProbe
{
    std::atomic_bool Running{true};
    std::atomic<qint64> Longest{0};
    std::thread Thread{[this] {
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        while (Running) {
            QThread::msleep(5);
            const qint64 now = clock.elapsed();
            Longest = std::max<qint64>(Longest, now - last - 5);
            last = now;
        }
    }};
    ~TNoiseProbe()
    {
        Running = false;
        Thread.join();
    }
};

// Longest gap between ticks of a short timer of this thread.
struct TStallProbe
{
    QTimer Timer;
    QElapsedTimer Clock;
    qint64 Last = 0;
    qint64 Longest = 0;
    TStallProbe()
    {
        Timer.setInterval(5);
        Timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const qint64 now = Clock.elapsed();
            Longest = std::max(Longest, now - Last - 5);
            Last = now;
        });
    }
    void Start()
    {
        Clock.start();
        Last = 0;
        Longest = 0;
        Timer.start();
    }
};

bool g_bCompact = false;
int g_BudgetKb = 0;  // 0: the registry's default

bool Measure(int count, TRun& run)
{
    run.Tablets = count;
    TBenchRoom room;
    if (!room.Start(count))
        return false;
    TFarmProcess& farm = room.Farm;

    // The farm's hubs as the registry's links.
    g_UsbTree.SetSysfsRoot(room.SysfsPath());
    g_UsbTree.Reload();

    QTemporaryDir thumbs;
    auto* device = new TDevice(thumbs.path());
    device->SetDeviceDefaultImage(CreateDefaultDeviceImage(TTileLanguage::English));
    if (g_BudgetKb > 0)
        device->SetScreenshotBudgetPerLink(g_BudgetKb);
    // The main window's own view, in the room a 1920 x 1080 window gives it.
    TDeviceTileView view;
    view.SetCompact(g_bCompact);
    view.resize(1775, 956);
    view.setModel(device->ListModel());
    view.show();
    // A batch on every tablet: a new step twice a second.
    QTimer steps;
    int step = 0;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        QHash<QString, TTileActivity> activities;
        step = step % 5 + 1;
        for (const QString& serial : farm.Serials) {
            TTileActivity a;
            a.Busy = a.Running = true;
            a.StepNo = step;
            a.StepCount = 5;
            a.Finished = step - 1;
            a.StepText = QStringLiteral("Installing");
            activities.insert(serial, a);
        }
        device->ListModel()->SetActivities(activities);
    });
    if (g_bCompact)
        steps.start(500);

    TShotLog shots;
    shots.Clock.start();
    QHash<QString, qint64> added;
    QObject::connect(device, &TDevice::DeviceImageChanged, device,
                     [&](const QString& serial, const QImage&) { shots.Times[serial] << shots.Clock.elapsed(); });
    QObject::connect(device, &TDevice::DeviceAdded, device,
                     [&](const QString& serial) { added.insert(serial, shots.Clock.elapsed()); });
    auto allNamed = [&] {
        for (const QString& serial : farm.Serials) {
            if (TDeviceInfo::CopyOf(device->GetDeviceById(serial)).DeviceName.isEmpty())
                return false;
        }
        return true;
    };

    // The window's first showing (fonts, first paint) is over before anything is measured.
    WaitFor([] { return false; }, 500);
    TStallProbe stall;
    stall.Start();
    TNoiseProbe noise;
    QElapsedTimer clock;
    clock.start();
    device->StartMonitor();
    WaitFor([&] { return device->ListModel()->rowCount() == count; }, 300000);
    run.TilesMs = clock.elapsed();
    WaitFor(allNamed, 300000);
    run.DetailsMs = clock.elapsed();
    // Screenshot rounds once every tablet has its first screenshot.
    WaitFor([&] { return shots.Times.size() == count; }, 300000);
    shots.Clear();
    const TDevice::TScreenshotStats statsBefore = device->ScreenshotStats();
    const double cpuBefore = ProcessCpuSeconds();
    QElapsedTimer window;
    window.start();
    WaitFor([&] { return shots.AllHave(farm.Serials, kShotsPerTablet); }, kWindowMs);
    const double seconds = std::max<qint64>(1, window.elapsed()) / 1000.0;
    const TDevice::TScreenshotStats statsAfter = device->ScreenshotStats();
    run.CpuCores = (ProcessCpuSeconds() - cpuBefore) / seconds;
    run.DecodeCores = double(statsAfter.DecodeNs - statsBefore.DecodeNs) / 1e9 / seconds;
    for (auto it = statsAfter.BytesPerLink.cbegin(); it != statsAfter.BytesPerLink.cend(); ++it) {
        const double mb = double(it.value() - statsBefore.BytesPerLink.value(it.key())) / 1e6 / seconds;
        run.LinkMbPerSec.append({it.key(), mb});
    }
    std::sort(run.LinkMbPerSec.begin(), run.LinkMbPerSec.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    run.BusiestLinkMbPerSec = run.LinkMbPerSec.isEmpty() ? 0 : run.LinkMbPerSec.first().second;
    const auto rounds = shots.Rounds(farm.Serials);
    run.RoundMedianMs = rounds.first;
    run.RoundWorstMs = rounds.second;
    run.StallMs = stall.Longest;
    run.NoiseMs = noise.Longest;
    const auto memory = ProcessMemoryMb();
    run.RssMb = memory.first;
    run.PeakMb = memory.second;

    if (count > 1) {
        farm.Command("hang 0");
        WaitFor([] { return false; }, 3000);
        shots.Clear();
        WaitFor([&] { return shots.AllHave(farm.Serials, kShotsPerTablet, farm.Serials[0]); }, kWindowMs);
        run.HungRoundMedianMs = shots.Rounds(farm.Serials, farm.Serials[0]).first;
        farm.Command("resume 0");
    }

    // A tablet plugged in: the farm answers once adb lists it; its USB arrival is reported.
    const QString answer = farm.Command("add");
    const qint64 listedAt = shots.Clock.elapsed();
    const QString serial = answer.mid(3);
    device->DoUsbArrival();
    if (answer.startsWith(QStringLiteral("ok "))) {
        WaitFor([&] { return added.contains(serial); }, 120000);
        run.NewTileMs = added.value(serial, -1) - listedAt;
        WaitFor([&] { return !shots.Times.value(serial).isEmpty(); }, 120000);
        run.NewShotMs = shots.Times.value(serial).isEmpty() ? -1 : shots.Times.value(serial).first() - listedAt;
    }

    g_bClosing = true;
    device->StopMonitor();
    TRunningWorkers::WaitAll(std::chrono::seconds(60));
    view.setModel(nullptr);
    delete device;
    QCoreApplication::processEvents();
    g_bClosing = false;
    g_UsbTree.SetSysfsRoot(QString());
    g_UsbTree.Clear();
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--compact")
            g_bCompact = true;
        else if (QByteArray(argv[i]) == "--budget" && i + 1 < argc)
            g_BudgetKb = QString::fromLocal8Bit(argv[++i]).toInt();
        else
            counts << QString::fromLocal8Bit(argv[i]).toInt();
    }
    if (counts.isEmpty())
        counts = {1, 10, 50, 100};

    std::printf("%-7s %8s %9s %9s %9s %10s %8s %8s %8s %8s %7s %8s %9s %7s %7s\n", "tablets", "tiles", "details",
                "round", "worst", "hung-round", "new-tile", "new-shot", "stall", "noise", "RSS", "peak", "link",
                "decode", "cpu");
    std::printf("%-7s %8s %9s %9s %9s %10s %8s %8s %8s %8s %7s %8s %9s %7s %7s\n", "", "ms", "ms", "ms", "ms", "ms",
                "ms", "ms", "ms", "ms", "MB", "MB", "MB/s", "cores", "cores");
    QList<TRun> runs;
    for (int n : counts) {
        TRun run;
        if (!Measure(n, run))
            return 1;
        runs << run;
        std::printf("%-7d %8lld %9lld %9.0f %9.0f %10.0f %8lld %8lld %8lld %8lld %7.0f %8.0f %9.2f %7.2f %7.2f\n",
                    run.Tablets, run.TilesMs, run.DetailsMs, run.RoundMedianMs, run.RoundWorstMs, run.HungRoundMedianMs,
                    run.NewTileMs, run.NewShotMs, run.StallMs, run.NoiseMs, run.RssMb, run.PeakMb,
                    run.BusiestLinkMbPerSec, run.DecodeCores, run.CpuCores);
        std::fflush(stdout);
    }
    for (const TRun& r : runs) {
        std::printf("%d tablets, screenshot MB/s per link:", r.Tablets);
        for (const auto& link : r.LinkMbPerSec)
            std::printf(" %s %.2f", qPrintable(link.first), link.second);
        std::printf("\n");
    }
    if (runs.size() > 1 && runs.first().Tablets == 1) {
        const TRun& one = runs.first();
        for (const TRun& r : runs.mid(1)) {
            std::printf("%d vs 1: round %.2fx, details %.2fx", r.Tablets,
                        r.RoundMedianMs / std::max(1.0, one.RoundMedianMs),
                        double(r.DetailsMs) / std::max<qint64>(1, one.DetailsMs));
            if (r.HungRoundMedianMs > 0)
                std::printf(", round with one hung %.2fx of without",
                            r.HungRoundMedianMs / std::max(1.0, r.RoundMedianMs));
            std::printf("\n");
        }
    }
    return 0;
}
