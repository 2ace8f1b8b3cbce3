// UnInstall: removes the installation it lies in: what Setup put into the folder, the
// folders the program owns (data, library), the launchers and the uninstall record.
// Files the operator put into the folder and per-user data (icon cache,
// screenshots) stay.
//
//   UnInstall        the window
//   UnInstall s      no window: reports on stderr; exit 0 (removed), 2 (refused:
//                    nothing touched), 3 (some of the installation stayed: run it
//                    again), 4 (another removal of the folder runs), 6 (interrupted)
//   UnInstall --version
#include "foundation/Config.h"
#include "uninstall/FormUninstall.h"
#include "KestroVersion.h"
#include "platform/Platform.h"
#include "setup/SilentRun.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"
#include "uninstall/UninstallWork.h"

#include <QApplication>

#include <cstdio>

namespace {

QString ProgramDir()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

int RunSilent()
{
    const QString dir = ProgramDir();
    TSrsLanguage lang(dir);
    lang.SetLanguage(TConfig(dir).Language());
    TUninstaller uninstaller(dir, lang.SystemTitle());
    uninstaller.SetPhaseHandler([&lang](TUninstallPhase phase) {
        if (phase == TUninstallPhase::WaitingForProgram) {
            const QString text = FormatText(lang.UninstallPromptWaitingClose(), lang.SystemTitle());
            std::fprintf(stderr, "UnInstall: %s\n", text.toLocal8Bit().constData());
        }
    });
    TUninstallOutcome outcome;
    RunWatchingQuitRequests([&] { outcome = uninstaller.Run(); }, [&] { uninstaller.Stop(); });
    const QString text =
        outcome.Status == TUninstallStatus::Stopped ? QStringLiteral("interrupted") : OutcomeText(outcome, lang);
    std::fprintf(stderr, "UnInstall: %s\n", text.toLocal8Bit().constData());
    return ExitCodeOf(outcome.Status);
}

}  // namespace

int main(int argc, char** argv)
{
    bool silent = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--version")) {
            std::printf("UnInstall %s\n", KESTRO_VERSION);
            return 0;
        }
        if (arg.compare(QLatin1String("s"), Qt::CaseInsensitive) == 0)
            silent = true;
    }
    if (silent) {
        QCoreApplication app(argc, argv);
        return RunSilent();
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("UnInstall"));
    ApplyAppStyle(app);
    TFormUninstall form(ProgramDir());
    form.show();
    platform::WatchQuitRequests([&form] { form.close(); });
    app.exec();
    platform::StopWatchingQuitRequests();
    return form.ExitCode();
}
