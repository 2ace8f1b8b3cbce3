// The longest stall of the user-interface thread while the settings dialog imports a
// large folder (target: at most 50 ms), measured by an event-loop probe: a timer that
// should fire every 2 ms records how long each round of the loop actually took.
//
//   library_import_bench [--mb N] [--files N] [--dir FOLDER] [--ui-thread]
//
// --mb      size of the folder to import (default 2048 MB), made of --files files
//           (default 64; one in eight is eight times the size of the others, like a
//           folder of lessons with a few long videos)
// --dir     where to build the folder (default: a temporary folder); the library is
//           built beside it, on the same disk
// --ui-thread  also copy the same folder on the user-interface thread, as the
//           dialog did before the import moved to a worker, for comparison
//
// Prints the import's time and throughput and the probe's figures: the longest
// round, the 99th percentile and how many rounds took longer than 50 ms; then the
// same for the idle window over as long a time (the machine's own share: on a
// loaded machine a thread waits for a processor however little it does).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ui/AppPaths.h"
#include "ui/CheckListPanel.h"
#include "foundation/widgets/FileCopy.h"
#include "ui/FormSetting.h"
#include "foundation/widgets/ModalScript.h"
#include "ui/SettingPageFile.h"
#include "ui/SettingProgressDialog.h"
#include "WidgetTestEnv.h"

namespace {

constexpr int kProbeMs = 2;
constexpr double kTargetMs = 50;

// Rounds of the event loop, as seen by a timer due every kProbeMs.
class TLoopProbe
{
public:
    TLoopProbe()
    {
        m_Timer.setTimerType(Qt::PreciseTimer);
        m_Timer.setInterval(kProbeMs);
        QObject::connect(&m_Timer, &QTimer::timeout, [this] {
            const qint64 now = m_Clock.nsecsElapsed();
            m_Gaps.push_back((now - m_nLast) / 1e6);
            m_At.push_back(now / 1e6);
            m_nLast = now;
        });
    }
    void Start()
    {
        m_Gaps.clear();
        m_At.clear();
        m_Clock.start();
        m_nLast = 0;
        m_Timer.start();
    }
    void Stop() { m_Timer.stop(); }

    void Print(const char* what) const
    {
        std::vector<double> gaps = m_Gaps;
        std::sort(gaps.begin(), gaps.end());
        const double longest = gaps.empty() ? 0 : gaps.back();
        const double p99 = gaps.empty() ? 0 : gaps[std::min(gaps.size() - 1, size_t(gaps.size() * 0.99))];
        const auto over = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > kTargetMs; });
        std::printf("%-28s longest stall %8.1f ms   99%% %6.1f ms   rounds %7zu   over %.0f ms: %ld   (%s)\n", what,
                    longest, p99, gaps.size(), kTargetMs, long(over),
                    longest <= kTargetMs ? "within target" : "OVER TARGET");
        // When the longest rounds ended, to tell a stall of the program from one of the machine.
        std::vector<size_t> order(m_Gaps.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return m_Gaps[a] > m_Gaps[b]; });
        std::printf("%-28s longest rounds:", "");
        for (size_t i = 0; i < std::min<size_t>(5, order.size()); ++i)
            std::printf("  %.1f ms at %.2f s", m_Gaps[order[i]], m_At[order[i]] / 1000);
        std::printf("\n");
    }

private:
    QTimer m_Timer;
    QElapsedTimer m_Clock;
    qint64 m_nLast = 0;
    std::vector<double> m_Gaps;
    std::vector<double> m_At;  // ms since the start, at the end of each round
};

bool MakeFolder(const QString& root, qint64 nBytes, int nFiles)
{
    // Eight shares for the big files, one for each small one.
    const int nBig = std::max(1, nFiles / 8);
    const int nSmall = nFiles - nBig;
    const qint64 share = nBytes / (nBig * 8 + nSmall);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char((i * 131) ^ (i >> 9));
    for (int n = 0; n < nFiles; ++n) {
        const bool big = n < nBig;
        const QString path =
            big ? QStringLiteral("%1/videos/lesson %2.mp4").arg(root).arg(n + 1, 2, 10, QLatin1Char('0'))
                : QStringLiteral("%1/sheets/unit %2/page %3.pdf").arg(root).arg(n % 7).arg(n);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        for (qint64 left = big ? share * 8 : share; left > 0; left -= chunk.size()) {
            if (file.write(chunk.constData(), std::min<qint64>(left, chunk.size())) < 0)
                return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qint64 nMb = 2048;
    int nFiles = 64;
    QString base;
    bool bUiThread = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--mb") && i + 1 < argc)
            nMb = QByteArray(argv[++i]).toLongLong();
        else if (!std::strcmp(argv[i], "--files") && i + 1 < argc)
            nFiles = QByteArray(argv[++i]).toInt();
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc)
            base = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--ui-thread"))
            bUiThread = true;
        else {
            std::fprintf(stderr, "usage: library_import_bench [--mb N] [--files N] [--dir FOLDER] [--ui-thread]\n");
            return 2;
        }
    }
    QTemporaryDir scratch(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/library-bench-XXXXXX")
                                         : base + QStringLiteral("/library-bench-XXXXXX"));
    const QString source = scratch.path() + QStringLiteral("/Term 2 lessons");
    std::printf("building %lld MB in %d files ...\n", nMb, nFiles);
    std::fflush(stdout);
    if (!scratch.isValid() || !MakeFolder(source, nMb << 20, nFiles)) {
        std::fprintf(stderr, "cannot build the folder to import\n");
        return 1;
    }

    TWidgetTestEnv env(QStringLiteral("EN"));
    if (!env.Ok()) {
        std::fprintf(stderr, "cannot set up: %s\n", qPrintable(env.Error()));
        return 1;
    }
    EnsureAppStyle();
    TFormSetting form;
    form.m_strAppIconPath = env.AppIconPath();
    form.show();
    form.ActionFileManageExecute();
    QCoreApplication::processEvents();

    TLoopProbe probe;
    TModalScript script;
    script.AnswerFolder(source);
    QElapsedTimer clock;
    probe.Start();
    clock.start();
    // A plain event loop, as the dialog's own exec() runs it (no polling, no sleeps).
    QEventLoop loop;
    QObject::connect(form.PageFile()->Runner(), &TSettingJobRunner::Finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    form.PageFile()->ActionImportPathExecute();
    if (form.IsBusy())
        loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    probe.Stop();
    const bool ok = form.PageFile()->FileList()->RowCount() == 1;
    std::printf("import on the worker: %s, %.1f s, %.0f MB/s\n", ok ? "done" : "FAILED", seconds, nMb / seconds);
    probe.Print("import on the worker:");
    // The same probe as long with nothing running: on a busy machine the system's own
    // scheduling shows here, and the import's figures read against it.
    {
        probe.Start();
        QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        probe.Stop();
        probe.Print("idle window, as long:");
    }

    {
        // What one update of the progress window costs the user-interface thread.
        TSettingProgressDialog dialog(QStringLiteral("Importing a folder"), &form);
        dialog.show();
        QCoreApplication::processEvents();
        TLibraryProgress p;
        p.Phase = TLibraryProgress::Working;
        p.FilesTotal = nFiles;
        p.BytesTotal = nMb << 20;
        p.Current = QStringLiteral("lesson 07.mp4");
        std::vector<double> times;
        for (int n = 0; n < 200; ++n) {
            p.FilesDone = n * nFiles / 200;
            p.BytesDone = (nMb << 20) / 200 * n;
            QElapsedTimer update;
            update.start();
            dialog.ShowProgress(p);
            dialog.repaint();
            times.push_back(update.nsecsElapsed() / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("progress window update:      median %.2f ms   longest %.2f ms\n", times[times.size() / 2],
                    times.back());
    }

    if (bUiThread) {
        // The same copy where it used to run: on the user-interface thread.
        const QString target = g_AppPaths.FileLibraryDir + QStringLiteral("ui-thread/");
        probe.Start();
        clock.restart();
        QTimer::singleShot(0, [&] {
            ShellCopy(&form, {source}, target);
            QTimer::singleShot(0, &loop, &QEventLoop::quit);  // one more round after the copy
        });
        loop.exec();
        probe.Stop();
        std::printf("copy on the UI thread: %.1f s\n", clock.nsecsElapsed() / 1e9);
        probe.Print("copy on the UI thread:");
    }
    return ok ? 0 : 1;
}
