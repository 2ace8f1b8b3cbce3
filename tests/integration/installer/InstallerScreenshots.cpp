// Renders the installer's and the uninstaller's windows in Chinese and in English,
// for people to look at (README, reviews):
//
//   installer_screenshots <folder> [--all]
//
// writes setup-cn.png, setup-en.png, uninstall-cn.png and uninstall-en.png; with
// --all also the installer with its path row, while installing, and the uninstaller
// while removing. Runs against a private home; installs into a throw-away folder.
#include "InstallerTestEnv.h"

#include "Config.h"
#include "FormInstall.h"
#include "FormUninstall.h"
#include "TestSupport.h"
#include "UiStyle.h"

#include <QApplication>
#include <QDir>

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

} // namespace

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
    return ok ? 0 : 1;
}
