#include "app/ProgramRun.h"

#include "ui/FormMain.h"
#include "foundation/InstanceChannel.h"
#include "KestroVersion.h"
#include "foundation/Log.h"
#include "platform/Platform.h"
#include "app/ProgramContext.h"
#include "tasks/TaskList.h"
#include "ui/UiStyle.h"
#include "usb/UsbMonitor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLoggingCategory>
#include <QPointer>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace {

// How long a second start waits for the running Kestro to answer: it may itself be
// starting (a double click on the launcher starts two at once).
constexpr int kRaiseAnswerMs = 15000;

// Errors that nothing on the user-interface thread handled go to the diagnostics
// only; the operator is not bothered with them.
class TKestroApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            KestroTrace(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            KestroTrace(QStringLiteral("Unknown error"));
        }
        return false;
    }
};

// A second start for a folder and user that a Kestro already holds: that Kestro comes
// to the front and this one ends before it has touched anything.
int HandOverToRunningKestro(const QString& programDir, const TInstanceGuard& guard)
{
    if (instance::AskToRaise(programDir, kRaiseAnswerMs)) {
        KestroTrace(QStringLiteral("Kestro already runs from this folder: brought it to the front"));
        return 0;
    }
    const QString holder = guard.HolderPid() > 0 ? QStringLiteral(" (process %1)").arg(guard.HolderPid()) : QString();
    std::fprintf(stderr,
                 "Kestro: another Kestro%s runs from %s but does not answer. End it, or wait until it has "
                 "ended, then start Kestro again.\n",
                 qPrintable(holder), qPrintable(QDir::toNativeSeparators(programDir)));
    return int(TProgramExit::FolderHeld);
}

}  // namespace

int RunProgram(int argc, char** argv, const TProgramRun& run)
{
    // Before the application object: it needs a display, printing the version does not.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Kestro %s\n", KESTRO_VERSION);
            return 0;
        }
    }
    int result = 0;
    // Outlives the application object: the display may go away until the very end.
    std::unique_ptr<TProgramContext> program;
    {
        TKestroApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
        QCoreApplication::setApplicationVersion(QStringLiteral(KESTRO_VERSION));

        QCommandLineParser parser;
        parser.addHelpOption();
        parser.addVersionOption();
        const QCommandLineOption debugOption(QStringLiteral("debug"), QStringLiteral("Write diagnostics to stderr."));
        const QCommandLineOption sysfsOption(QStringLiteral("usb-sysfs"),
                                             QStringLiteral("Read the USB topology from DIR instead of the system's."),
                                             QStringLiteral("DIR"));
        parser.addOption(debugOption);
        parser.addOption(sysfsOption);
        parser.process(app);
        if (parser.isSet(debugOption))
            QLoggingCategory::setFilterRules(QStringLiteral("kestro.debug=true"));
        if (parser.isSet(sysfsOption))
            qputenv("KESTRO_USB_SYSFS", parser.value(sysfsOption).toLocal8Bit());

        // One Kestro per program folder and user, claimed before anything else starts:
        // two would both poll every tablet, start batches on the same tablets and sweep
        // each other's library work.
        const QString programDir =
            run.ProgramDir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/") : run.ProgramDir;
        TInstanceGuard instance(programDir);
        if (!instance.Claim())
            return HandOverToRunningKestro(programDir, instance);

        ApplyAppStyle(app);
        // Before any window: the USB monitor (the task list and the tablet numbers are
        // program-wide objects that exist from the start).
        CreateUsbMonitor();
        // A request to end from outside (the desktop session ending, Ctrl-C in a
        // terminal) closes Kestro as the operator would: every event loop ends and
        // the window's close waits, bounded, for the work still running.
        // (A request is seen only by an event loop, so the window exists by then.)
        QPointer<TFormMain> window;
        platform::WatchQuitRequests([&window] {
            KestroTrace(QStringLiteral("Quit requested from outside"));
            if (window)
                window->QuitOnRequest();
            else
                QCoreApplication::exit(0);
        });
        // The program-wide objects, started in order just before the window that
        // shows them, and ended by the window's close (or below).
        program = std::make_unique<TProgramContext>(programDir);
        // The display going away ends the process from inside the event loop; what the
        // close does without a window is done first.
        platform::WatchDisplayLoss([&program] {
            if (program)
                program->EndWithoutDisplay();
        });
        {
            program->Start();
            TFormMain formMain(*program);
            window = &formMain;
            instance.SetRunningSteps([] { return g_TaskList.ExecutingCount(); });
            QObject::connect(&instance, &TInstanceGuard::RaiseRequested, &formMain, &TFormMain::BringToFront);
            formMain.show();
            if (run.OnShown)
                run.OnShown(formMain);
            result = app.exec();
        }
        program->End();
        platform::StopWatchingQuitRequests();
        DestroyUsbMonitor();
    }
    // Only now: the application object's end may still meet a display that has gone.
    platform::StopWatchingDisplayLoss();
    program.reset();
    return result;
}
