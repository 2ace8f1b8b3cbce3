// simfarm_bench [--reps N] [--realistic]
// Runs every adb command line the program uses against one virtual tablet
// through the real adb client and server, N times each, and prints the median
// (and min/max) wall time per command; then `adb devices` with 1, 20 and 100
// tablets. Timing is "fast" (no simulated delays) unless --realistic is given,
// so the default figures are the cost of adb plus the simulator itself.
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "AdbTestEnv.h"
#include "ApkFixture.h"

namespace {

struct TStats
{
    double Median, Min, Max;
};

// Calls prepare(i) and then run(i) on each of reps runs, timing only run, so setup such as
// re-adding a package stays out of the figures. reps must be at least 1, since the sorted vector
// is indexed; main's qMax keeps it there.
TStats Measure(int reps, const std::function<void(int)>& run, const std::function<void(int)>& prepare = {})
{
    std::vector<double> ms;
    for (int i = 0; i < reps; ++i) {
        if (prepare)
            prepare(i);
        QElapsedTimer t;
        t.start();
        run(i);
        // Nanoseconds divided by 1e6 keep fractions: 1 234 567 ns is 1.234567 ms.
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // With the default 21 runs, index 10 is the true middle; with 4 runs, index 2 is the upper of
    // the two middle values, not their mean.
    return {ms[ms.size() / 2], ms.front(), ms.back()};
}

void Print(const char* name, const TStats& s)
{
    // The widths match the header in main: a 58-character name, then three 8-wide columns with one
    // decimal.
    std::printf("%-58s %8.1f %8.1f %8.1f\n", name, s.Median, s.Min, s.Max);
    // Flushing shows each row as soon as it is measured, even when stdout is a pipe.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets the application start without a display; a platform already set
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption repsOpt(QStringLiteral("reps"), QStringLiteral("Runs per command."), QStringLiteral("N"),
                                     QStringLiteral("21"));
    const QCommandLineOption realOpt(QStringLiteral("realistic"), QStringLiteral("Use the realistic tablet delays."));
    parser.addOptions({repsOpt, realOpt});
    parser.addHelpOption();
    parser.process(app);
    // toInt gives 0 for text that is no number, so qMax raises that and any negative count to one
    // run.
    const int reps = qMax(1, parser.value(repsOpt).toInt());

    QTemporaryDir dir;
    testsupport::TApkRecipe recipe;
    recipe.Package = QStringLiteral("com.example.bench");
    recipe.PaddingBytes = 1024 * 1024;
    QString error;
    // An empty path means the build failed, with the reason in error.
    const QString apk = testsupport::BuildApk(recipe, dir.path(), {}, &error);
    if (apk.isEmpty()) {
        std::fprintf(stderr, "cannot build the APK: %s\n", qPrintable(error));
        return 1;
    }
    // One megabyte of 'k' bytes, pushed by the push rows; the block closes the file before they
    // run.
    const QString file = dir.filePath(QStringLiteral("payload.bin"));
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(1024 * 1024, 'k'));
    }

    TAdbTestOptions options;
    options.Timing = parser.isSet(realOpt) ? TSimTiming::Realistic() : TSimTiming::Fast();
    std::printf("adb %s against virtual tablets, %s timing, %d runs each; wall time in ms\n\n",
                qPrintable(TAdbTestEnv::AdbProgram()), parser.isSet(realOpt) ? "realistic" : "fast", reps);
    std::printf("%-58s %8s %8s %8s\n", "command", "median", "min", "max");
    {
        // env lives in this block, so it is gone before the tablet-count runs below create their
        // own.
        TAdbTestEnv env(options);
        if (!env.Ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(env.Error()));
            return 1;
        }
        // Every single-tablet command targets the first tablet through -s.
        const QString s = env.Serial(0);
        auto adb = [&env](const QStringList& args) { return env.RunAdb(args); };
        auto shell = [&](const QString& cmd) { return adb({QStringLiteral("-s"), s, QStringLiteral("shell"), cmd}); };
        const QString shot = QStringLiteral("/sdcard/%1.png").arg(s);

        Print("devices", Measure(reps, [&](int) { adb({QStringLiteral("devices")}); }));
        for (const char* c : {"getprop ro.product.model", "getprop ro.product.manufacturer",
                              "getprop ro.build.version.release", "dumpsys battery", "df", "pm list packages -3"}) {
            Print((QStringLiteral("shell ") + QLatin1String(c)).toUtf8().constData(),
                  Measure(reps, [&](int) { shell(QString::fromLatin1(c)); }));
        }
        Print("install -r (1 MB APK, streamed)", Measure(reps, [&](int) {
                  adb({QStringLiteral("-s"), s, QStringLiteral("install"), QStringLiteral("-r"), apk});
              }));
        // prepare re-adds the package on the simulated tablet, so every timed uninstall finds it
        // installed.
        Print("uninstall PKG (installed)",
              Measure(
                  reps,
                  [&](int) {
                      adb({QStringLiteral("-s"), s, QStringLiteral("uninstall"), recipe.Package});
                  },
                  [&](int) { env.Tablet(0).AddPackage(recipe.Package); }));
        // prepare removes the folder, so each timed mkdir creates it anew.
        Print("shell mkdir '/sdcard/<Chinese name>' (new)",
              Measure(
                  reps, [&](int) { shell(QStringLiteral("mkdir '/sdcard/管理文件'")); },
                  [&](int) { shell(QStringLiteral("rm -rf '/sdcard/管理文件'")); }));
        // No prepare: the previous row's last run left the folder in place.
        Print("shell mkdir '/sdcard/<Chinese name>' (exists)",
              Measure(reps, [&](int) { shell(QStringLiteral("mkdir '/sdcard/管理文件'")); }));
        Print("push 1 MB file '/sdcard/<Chinese name>/sub/file'", Measure(reps, [&](int) {
                  adb({QStringLiteral("-s"), s, QStringLiteral("push"), file,
                       QStringLiteral("/sdcard/管理文件/sub/file")});
              }));
        // prepare pushes the file back, so each timed rm has something to delete, and the push is
        // not timed.
        Print("shell rm '/sdcard/<Chinese name>/'* -rf",
              Measure(
                  reps, [&](int) { shell(QStringLiteral("rm '/sdcard/管理文件/'* -rf")); },
                  [&](int) {
                      adb({QStringLiteral("-s"), s, QStringLiteral("push"), file,
                           QStringLiteral("/sdcard/管理文件/sub/file")});
                  }));
        Print("shell input keyevent KEYCODE_POWER",
              Measure(reps, [&](int) { shell(QStringLiteral("input keyevent KEYCODE_POWER")); }));
        // The screen is set on after the power-key runs, so the screencap row starts from a known
        // state.
        env.Tablet(0).SetScreenOn(true);
        Print("shell \"screencap -p '/sdcard/SERIAL.png'\"",
              Measure(reps, [&](int) { shell(QStringLiteral("screencap -p '%1'").arg(shot)); }));
        // Pulls the screenshot the previous row wrote to shot.
        Print("pull /sdcard/SERIAL.png", Measure(reps, [&](int) {
                  adb({QStringLiteral("-s"), s, QStringLiteral("pull"), shot, dir.filePath(QStringLiteral("s.png"))});
              }));
        // At most five runs; if the last run left the tablet off, prepare waits on the farm for
        // its serial with a 10000 ms limit and then powers it on.
        Print("shell reboot -p (until the command returns)",
              Measure(
                  qMin(reps, 5), [&](int) { shell(QStringLiteral("reboot -p")); },
                  [&](int) {
                      if (!env.Tablet(0).IsPoweredOn()) {
                          env.Farm().WaitForState(s, {}, 10000);
                          env.PowerOn(0);
                      }
                  }));
    }
    std::printf("\n");
    for (int n : {1, 20, 100}) {
        // Each count copies options, so the timing mode matches the rows above.
        TAdbTestOptions o = options;
        o.Tablets = n;
        TAdbTestEnv env(o);
        if (!env.Ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(env.Error()));
            return 1;
        }
        // Kept in a QByteArray so the pointer passed to Print stays valid during the call.
        const QByteArray name = QStringLiteral("devices with %1 tablets").arg(n).toUtf8();
        Print(name.constData(), Measure(reps, [&](int) { env.RunAdb({QStringLiteral("devices")}); }));
    }
    return 0;
}
