// Setup: installs the delivery it carries (Kestro, UnInstall, configuration,
// catalogues, licence, library database, tools archive) for the user who runs it.
//
//   Setup [s] [FOLDER]   window, or with "s" silently (SetupCommandLine.h)
//   Setup --help | --version
//
// Silent mode shows nothing and needs no display: it reports on stderr and exits
// with 0 (installed), 2 (damaged package), 3 (missing packages), 4 (unusable
// folder), 5 (failed), 6 (interrupted), 8 (folder busy). In both modes a wrong
// command line exits with 7 and a folder named there that cannot be used with 4,
// before anything is unpacked, and a run as root for another user with 9.
#include "setup/FormInstall.h"
#include "setup/InstallWork.h"
#include "KestroVersion.h"
#include "foundation/widgets/MessageBox.h"
#include "platform/Platform.h"
#include "setup/SetupCommandLine.h"
#include "setup/SetupSession.h"
#include "setup/SilentRun.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

#include <QApplication>
#include <QDir>

#include <atomic>
#include <cstdio>

namespace {

// Exit codes of the command line's own refusals (the installation's are ExitCodeOf).
constexpr int kExitUsage = 7;
constexpr int kExitForAnotherUser = 9;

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
            installer->SetPhaseHandler([&session](TInstallPhase phase) {
                if (phase == TInstallPhase::WaitingForProgram)
                    PrintLine(FormatText(session.Language().SetupPromptWaitingClose(), session.Title()));
            });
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

    // The outcome's text names what did not work (warnings included).
    if (outcome.Status == TInstallStatus::Stopped)
        PrintLine(QStringLiteral("interrupted"));
    else
        PrintLine(session.OutcomeText(outcome));
    return ExitCodeOf(outcome.Status);
}

// Launchers, record, settings and library belong to one user: run by root for
// another user they would all land in root's home. The text, or empty when fine.
QString ForAnotherUserText()
{
    const std::optional<qint64> user = platform::AdministratorActingFor();
    if (!user)
        return QString();
    // Nothing unpacked yet: the session's catalogue gives the built-in texts of the
    // language Setup starts with.
    TSetupSession session(QString(), QStringLiteral("/"));
    return FormatText(session.Language().SetupPromptRunAsUser(), platform::UserName(*user));
}

}  // namespace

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
    if (options.ShowHelp) {
        std::printf("%s", SetupUsage().toLocal8Bit().constData());
        return 0;
    }
    if (!options.Error.isEmpty()) {
        PrintLine(options.Error);
        std::fprintf(stderr, "%s", SetupUsage().toLocal8Bit().constData());
        return kExitUsage;
    }
    if (const QString refusal = ForAnotherUserText(); !refusal.isEmpty()) {
        PrintLine(refusal);
        if (!options.Silent) {
            QApplication app(argc, argv);
            ApplyAppStyle(app);
            ShowMsgBox(refusal, mbOk | mbIconWarning);
        }
        return kExitForAnotherUser;
    }
    if (!options.InstallDir.isEmpty()) {
        // A folder named on the command line that cannot be used ends Setup before it
        // unpacks or shows anything.
        const TInstallStatus folder = CheckInstallFolder(options.InstallDir);
        if (folder != TInstallStatus::Installed) {
            TSetupSession session(QString(), options.InstallDir);
            TInstallOutcome refused;
            refused.Status = folder;
            refused.Detail = options.InstallDir;
            PrintLine(session.OutcomeText(refused));
            std::fprintf(stderr, "%s", SetupUsage().toLocal8Bit().constData());
            return ExitCodeOf(folder);
        }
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
