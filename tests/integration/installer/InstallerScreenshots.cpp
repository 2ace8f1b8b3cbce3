// Renders the installer's and the uninstaller's windows in Chinese and in English,
// for people to look at (README, reviews):
//
//   installer_screenshots <folder> [--all]
//
// writes setup-cn.png, setup-en.png, uninstall-cn.png and uninstall-en.png; with
// --all also the installer with its path row, while installing, and the uninstaller
// while removing, and in both languages the question before a running Kestro is
// closed, both windows while they wait for it, and the uninstaller's notice of what it
// left. Runs against a private home; installs into a throw-away folder.
#include "InstallerTestEnv.h"

#include "foundation/Config.h"
#include "foundation/widgets/DialogLanguage.h"
#include "setup/FormInstall.h"
#include "uninstall/FormUninstall.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "TestSupport.h"
#include "ui/UiStyle.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

bool Save(QWidget* widget, const QString& file)
{
    const bool ok = widget->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

void Settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

// The message box a scripted request would have shown.
bool SaveBox(const TModalRequest& request, const QString& file)
{
    const std::unique_ptr<QMessageBox> box = MakeMsgBox(request.Text, request.Flags);
    box->show();
    Settle();
    const bool ok = Save(box.get(), file);
    box->hide();
    return ok;
}

// Both windows in language while a Kestro of dir (a stand-in that takes its time to
// close) is asked to close: the question, the waiting window, and the uninstaller's
// notice of the file it left.
bool SaveRunningStates(TInstallerTestEnv& env, const QString& dir, const QString& language, const QString& out)
{
    bool ok = true;
    const QString code = language.toLower();
    env.EndOwnKestros();
    TConfig(dir).SetLanguage(language);
    const QString mark = env.Root() + QStringLiteral("mark-") + code;
    if (TInstallerTestEnv::StartStandIn(dir, mark, 3, 4000) == 0)
        return false;
    {
        TSetupOptions options;
        options.InstallDir = dir;
        TFormInstall form(options, TInstallerTestEnv::SetupProgram());
        form.show();
        testsupport::WaitFor([&] { return form.State() == TFormInstall::TState::Ready; }, 60000);
        TModalScript script;
        script.AnswerMessage(idYes);
        form.InstallClick();
        testsupport::WaitFor([&] { return !script.Requests().isEmpty(); }, 60000);
        if (!script.Requests().isEmpty())
            ok &= SaveBox(script.Requests()[0], out + QStringLiteral("setup-%1-close-question.png").arg(code));
        const QString waiting = form.Session().Language().Language() == QLatin1String("EN")
                                    ? QStringLiteral("Waiting for")
                                    : QStringLiteral("正在等待");
        testsupport::WaitFor([&] { return form.PromptLabel()->text().startsWith(waiting); }, 60000);
        Settle();
        ok &= Save(&form, out + QStringLiteral("setup-%1-waiting.png").arg(code));
        testsupport::WaitFor([&] { return !form.isVisible(); }, 120000);
    }
    env.EndOwnKestros();
    if (TInstallerTestEnv::StartStandIn(dir, mark, 0, 4000) == 0)
        return false;
    testsupport::WriteAll(dir + QStringLiteral("notes.txt"), "mine");
    TFormUninstall form(dir);
    form.show();
    TModalScript script;
    script.AnswerMessage(idYes).AnswerMessage(idOk);
    form.StartClick();
    testsupport::WaitFor([&] { return script.Requests().size() >= 1; }, 60000);
    if (!script.Requests().isEmpty())
        ok &= SaveBox(script.Requests()[0], out + QStringLiteral("uninstall-%1-close-question.png").arg(code));
    testsupport::WaitFor([&] { return form.PromptLabel()->text().contains(QStringLiteral("...")); }, 60000);
    Settle();
    ok &= Save(&form, out + QStringLiteral("uninstall-%1-waiting.png").arg(code));
    testsupport::WaitFor([&] { return form.IsFinished(); }, 120000);
    if (script.Requests().size() >= 2)
        ok &= SaveBox(script.Requests()[1], out + QStringLiteral("uninstall-%1-left.png").arg(code));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: installer_screenshots <folder> [--all]\n");
        return 2;
    }
    const QString out = QDir(args[1]).absolutePath() + QLatin1Char('/');
    const bool all = args.contains(QStringLiteral("--all"));
    QDir().mkpath(out);
    ApplyAppStyle(app);
    bool ok = true;

    TInstallerTestEnv env;
    {
        TSetupOptions options;
        options.InstallDir = env.InstallDir(QStringLiteral("Kestro"));
        TFormInstall form(options, TInstallerTestEnv::SetupProgram());
        form.show();
        testsupport::WaitFor([&] { return form.State() == TFormInstall::TState::Ready; }, 60000);
        Settle();
        ok &= Save(&form, out + QStringLiteral("setup-cn.png"));
        form.ChangeLanguage(QStringLiteral("EN"));
        Settle();
        ok &= Save(&form, out + QStringLiteral("setup-en.png"));
        if (all) {
            form.ExpandClick();
            Settle();
            ok &= Save(&form, out + QStringLiteral("setup-en-expanded.png"));
            form.ExpandClick();
            form.ChangeLanguage(QStringLiteral("CN"));
            Settle();
            form.InstallClick();
            // The window as it is before the installation's end reaches it.
            ok &= Save(&form, out + QStringLiteral("setup-cn-installing.png"));
        }
        form.close();
    }

    const QString dir = env.InstallDir(QStringLiteral("Installed"));
    const TProgramRun run = env.Run(TInstallerTestEnv::SetupProgram(), {QStringLiteral("s"), dir});
    env.EndOwnKestros();
    if (run.ExitCode != 0) {
        std::fprintf(stderr, "installing failed: %s\n", qPrintable(run.Output));
        return 1;
    }
    for (const QString& language : {QStringLiteral("CN"), QStringLiteral("EN")}) {
        TConfig(dir).SetLanguage(language);
        UseStandardDialogLanguage(language);
        TFormUninstall form(dir);
        form.show();
        Settle();
        ok &= Save(&form, out + QStringLiteral("uninstall-%1.png").arg(language.toLower()));
        if (all && language == QLatin1String("EN")) {
            form.StartClick();
            ok &= Save(&form, out + QStringLiteral("uninstall-en-removing.png"));
            testsupport::WaitFor([&] { return form.IsFinished(); }, 60000);
        }
    }
    if (all) {
        for (const QString& language : {QStringLiteral("CN"), QStringLiteral("EN")}) {
            const QString states = env.InstallDir(QStringLiteral("States-") + language);
            if (env.Install(states).ExitCode != 0 || !env.WaitKestroStarted(states)) {
                std::fprintf(stderr, "installing %s failed\n", qPrintable(states));
                return 1;
            }
            UseStandardDialogLanguage(language);
            ok &= SaveRunningStates(env, states, language, out);
        }
    }
    return ok ? 0 : 1;
}
