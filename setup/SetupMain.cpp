// Setup: installs the delivery it carries (Kestro, UnInstall, configuration,
// catalogues, licence, library database, tools archive).
//
//   Setup [s] [FOLDER]   window, or with "s" silently; FOLDER: at least 4 characters
//   Setup --version
//
// Silent mode shows nothing and needs no display: it reports on stderr and exits
// with 0 (installed), 2 (damaged package), 3 (missing packages), 4 (unusable
// folder), 5 (failed), 6 (interrupted).
#include "FormInstall.h"
#include "InstallWork.h"
#include "KestroVersion.h"
#include "Platform.h"
#include "SetupCommandLine.h"
#include "SetupSession.h"
#include "SilentRun.h"
#include "UiStyle.h"

#include <QApplication>
#include <QDir>

#include <atomic>
#include <cstdio>

namespace {

void PrintLine(const QString& text)
{
    std::fprintf(stderr, "Setup: %s\n", text.toLocal8Bit().constData());
}

int RunSilent(const TSetupOptions& options)
{
    TSetupSession session(QCoreApplication::applicationFilePath(), options.InstallDir);
    TInstallOutcome outcome;
    std::atomic<bool> stop{false};
    std::unique_ptr<TInstaller> installer;
    std::atomic<TInstaller*> running{nullptr};

    RunWatchingQuitRequests(
        [&] {
            QString error;
            if (!session.Unpack(&error)) {
                outcome.Status = TInstallStatus::PayloadDamaged;
                outcome.Detail = error;
                return;
            }
            session.ChangeLanguage(session.InitialLanguage());
            installer = std::make_unique<TInstaller>(session.Plan());
            running = installer.get();
            if (stop) {
                outcome.Status = TInstallStatus::Stopped;
                return;
            }
            outcome = installer->Run();
        },
        // Ctrl-C or the end of the session stops the installation at its next step, and
        // the temporary folder is still removed.
        [&] {
            stop = true;
            if (TInstaller* current = running.load())
                current->Stop();
        });

    if (outcome.Status == TInstallStatus::Stopped)
        PrintLine(QStringLiteral("interrupted"));
    else
        PrintLine(session.OutcomeText(outcome));
    for (const QString& warning : outcome.Warnings)
        PrintLine(QStringLiteral("warning: ") + warning);
    return ExitCodeOf(outcome.Status);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const TSetupOptions options = ParseSetupCommandLine(args, QDir::currentPath());
    if (options.ShowVersion) {
        std::printf("Setup %s\n", KESTRO_VERSION);
        return 0;
    }
    if (options.Silent) {
        // No window, so no display is needed.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Setup"));
        return RunSilent(options);
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Setup"));
    ApplyAppStyle(app);
    TFormInstall form(options, QCoreApplication::applicationFilePath());
    form.show();
    platform::WatchQuitRequests([&form] { form.close(); });
    app.exec();
    platform::StopWatchingQuitRequests();
    return form.ExitCode();
}
