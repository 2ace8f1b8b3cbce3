// Pass times of the device monitor against virtual tablets that answer like real
// ones (TSimTiming::Realistic: screencap about 450 ms, shell commands tens of ms,
// 25 MB/s transfers), each tablet count with its own private adb server.
//
//   device_bench [counts...]     default: 1 10 50
//
// For each count: a first refresh pass (listing and five detail commands per
// tablet) and a thumbnail pass (screenshot, fetch, compose), once one tablet after
// another, on at most 10 threads (the default thread count) and on at most 100
// (the highest setting), each with a registry of its own.
#include "AdbTestEnv.h"
#include "Device.h"
#include "DeviceImage.h"
#include "DeviceModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct TPassTimes
{
    qint64 RefreshMs = 0;
    qint64 ImageMs = 0;
    int Records = 0;
    int Tiles = 0;
};

TPassTimes Measure(bool sequential, int threads)
{
    QTemporaryDir thumbs;
    TDevice device(thumbs.path());
    device.SetSequentialPasses(sequential);
    device.SetThreadCount(threads);
    device.SetDeviceDefaultImage(CreateDefaultDeviceImage(TTileLanguage::English));
    int images = 0;
    QObject::connect(&device, &TDevice::DeviceImageChanged, [&] { ++images; });

    TPassTimes t;
    QElapsedTimer clock;
    clock.start();
    device.RunRefreshPass();
    t.RefreshMs = clock.elapsed();
    QCoreApplication::processEvents();
    clock.restart();
    device.RunImagePass();
    t.ImageMs = clock.elapsed();
    QCoreApplication::processEvents();
    t.Records = device.DeviceCount();
    t.Tiles = images;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {1, 10, 50};

    std::printf("%-8s %-14s %12s %12s %8s %6s\n", "tablets", "mode", "refresh ms", "thumbs ms", "records", "tiles");
    for (int n : counts) {
        TAdbTestOptions options;
        options.Tablets = n;
        options.Timing = TSimTiming::Realistic();
        options.Customize = [](int i, TSimTabletProfile& profile) { profile.Model = QStringLiteral("Bench %1").arg(i); };
        TAdbTestEnv env(options);
        if (!env.Ok()) {
            std::fprintf(stderr, "virtual tablets failed: %s\n", qPrintable(env.Error()));
            return 1;
        }
        const struct
        {
            const char* name;
            bool sequential;
            int threads;
        } modes[] = {{"sequential", true, 3}, {"parallel 10", false, 10}, {"parallel 100", false, 100}};
        for (const auto& m : modes) {
            const TPassTimes t = Measure(m.sequential, m.threads);
            std::printf("%-8d %-14s %12lld %12lld %8d %6d\n", n, m.name, t.RefreshMs, t.ImageMs, t.Records, t.Tiles);
            std::fflush(stdout);
        }
    }
    return 0;
}
