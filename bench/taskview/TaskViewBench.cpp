// How long the task view takes to load, and to refresh once a second, with
// thousands of tasks (the list is never trimmed by itself during a long run).
//
//   taskview_bench [row counts...]     default: 1000 5000 20000
//
// For each count: the first load (every row new), a refresh with nothing changed,
// a refresh after 1% of the tasks finished, a refresh after 100 new tasks, and a
// refresh after deleting the completed half (every row below the first deleted
// one changes). Times are the median of several runs, on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "foundation/Config.h"
#include "ui/FormTaskView.h"
#include "ProgramDirFixture.h"
#include "foundation/SrsLanguage.h"
#include "tasks/TaskList.h"
#include "ui/UiStyle.h"

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Median milliseconds of prepare() then load(), over nRuns runs.
double Time(int nRuns, const std::function<void()>& prepare, TFormTaskView& view)
{
    std::vector<double> times;
    for (int n = 0; n < nRuns; ++n) {
        prepare();
        QElapsedTimer clock;
        clock.start();
        view.ActionLoadTask();
        QCoreApplication::processEvents();  // drawing included
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return Median(times);
}

std::vector<TTaskHandle> Fill(int nCount)
{
    g_TaskList.Clear();
    std::vector<TTaskHandle> tasks;
    tasks.reserve(nCount);
    for (int n = 0; n < nCount; ++n) {
        TTaskHandle task = AddTask();
        SetTaskNames(
            task, QStringLiteral("app%1.apk").arg(n % 40),
            QStringLiteral("[%1] Install app: [app%2.apk] to device [Vendor-Model %1]").arg(n % 100).arg(n % 40));
        if (n % 2 == 0)
            FinishTask(task, n % 10 != 0,
                       n % 10 == 0 ? QStringLiteral("adb: failed to install: Failure [X]") : QString());
        tasks.push_back(task);
    }
    return tasks;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QDir::tempPath() + QStringLiteral("/kestro-bench-runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    QApplication app(argc, argv);
    ApplyAppStyle(app);
    TProgramDirFixture dir(QStringLiteral("EN"));
    if (!dir.Ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(dir.Error()));
        return 1;
    }
    g_Config = new TConfig(dir.Dir());
    g_SrsLanguage = new TSrsLanguage(dir.Dir());
    g_SrsLanguage->SetLanguage(QStringLiteral("EN"));
    ApplyTaskTexts();

    QList<int> counts;
    for (int n = 1; n < argc; ++n)
        counts << QString::fromLocal8Bit(argv[n]).toInt();
    if (counts.isEmpty())
        counts = {1000, 5000, 20000};

    std::printf("%8s %12s %12s %12s %12s %14s\n", "rows", "first ms", "same ms", "1% done ms", "+100 ms", "delete ms");
    for (int nCount : counts) {
        std::vector<TTaskHandle> tasks;
        std::vector<double> firsts;
        for (int nRun = 0; nRun < 3; ++nRun) {
            g_TaskList.Clear();
            TFormTaskView view;
            view.show();                              // loads the empty list
            view.RefreshTimer()->blockSignals(true);  // loads only when measured
            firsts.push_back(Time(
                1, [&] { tasks = Fill(nCount); }, view));
        }
        const double first = Median(firsts);
        TFormTaskView steady;
        steady.show();
        steady.RefreshTimer()->blockSignals(true);
        tasks = Fill(nCount);
        steady.ActionLoadTask();
        const double same = Time(
            9, [] {}, steady);
        int nNext = 1;
        const double finished = Time(
            9,
            [&] {
                for (int n = nNext; n < nCount; n += 100)
                    FinishTask(tasks[size_t(n)], true);
                nNext += 2;
            },
            steady);
        const double appended = Time(
            9,
            [&] {
                for (int n = 0; n < 100; ++n)
                    SetTaskNames(AddTask(), QStringLiteral("new.apk"), QStringLiteral("[1] Install new.apk"));
            },
            steady);
        const double deleted = Time(
            1, [] { ClearFinishedTasks(); }, steady);
        std::printf("%8d %12.1f %12.1f %12.1f %12.1f %14.1f\n", nCount, first, same, finished, appended, deleted);
        std::fflush(stdout);
    }
    g_TaskList.Clear();
    return 0;
}
