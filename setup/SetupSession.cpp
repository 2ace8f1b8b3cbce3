/*
 * TSetupSession owns a private temporary folder created at construction; the TConfig and
 * TSrsLanguage built on it read the files that Unpack later writes there. The order used in the
 * silent run is: construct, Unpack, ChangeLanguage(InitialLanguage()), hand Plan() to a
 * TInstaller, then OutcomeText for the result. An empty installDir is replaced by
 * DefaultInstallDir at construction. The destructor removes the temporary folder.
 */
#include "setup/SetupSession.h"

#include "platform/DesktopShell.h"
#include "setup/InstallLayout.h"
#include "setup/Installations.h"
#include "KestroVersion.h"
#include "foundation/SrsLanguage.h"

#include <QDir>
#include <QFileInfo>

TSetupSession::TSetupSession(const QString& payloadFile, const QString& installDir)
    : m_strPayloadFile(payloadFile), m_strInstallDir(installDir.isEmpty() ? DefaultInstallDir() : installDir)
{
    // A fresh name created with mode 0700, never a fixed one in the shared folder.
    m_TempDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kestro-setup-XXXXXX"));
    // Empty when the temporary folder could not be created; Unpack reports that case.
    const QString temp = TempDir();
    m_Config = std::make_unique<TConfig>(temp);
    m_Language = std::make_unique<TSrsLanguage>(temp);
    // The file does not exist yet: the configuration's default ("CN").
    m_Language->SetLanguage(m_Config->Language());
}

TSetupSession::~TSetupSession()
{
    RemoveTempDir();
}

QString TSetupSession::TempDir() const
{
    // Callers test for an empty result rather than checking the QTemporaryDir themselves.
    if (!m_TempDir || !m_TempDir->isValid())
        return QString();
    return m_TempDir->path() + QLatin1Char('/');
}

void TSetupSession::RemoveTempDir()
{
    if (m_TempDir && m_TempDir->isValid())
        m_TempDir->remove();
}

bool TSetupSession::Unpack(QString* error)
{
    const QString temp = TempDir();
    if (temp.isEmpty()) {
        if (error)
            *error = QStringLiteral("cannot create a temporary folder in %1").arg(QDir::tempPath());
        return false;
    }
    // The payload is opened only once; a second Unpack reuses it and extracts every member again.
    if (!m_Payload.IsOpen() && !m_Payload.Open(m_strPayloadFile, error))
        return false;
    for (const QString& name : m_Payload.Names()) {
        // Only the Kestro and UnInstall programs are extracted with the executable flag.
        const bool program = name == layout::KestroProgram() || name == layout::UninstallProgram();
        if (!m_Payload.Extract(name, temp + name, program, error))
            return false;
    }
    return true;
}

QString TSetupSession::ChangeLanguage(const QString& code)
{
    // The code is read back after storing, so the catalogue and the return value follow what the
    // configuration holds, not the argument.
    m_Config->SetLanguage(code);
    const QString stored = m_Config->Language();
    m_Language->SetLanguage(stored);
    return stored;
}

QString TSetupSession::InitialLanguage() const
{
    // An earlier installation's configuration file wins, read through a separate TConfig on that
    // folder; for "/opt/Kestro/" the file checked is "/opt/Kestro/" + ConfigFile().
    const QString installed = m_strInstallDir + layout::ConfigFile();
    if (QFileInfo::exists(installed))
        return TConfig(m_strInstallDir).Language();
    return m_Config->Language();
}

void TSetupSession::SetInstallDir(const QString& dir)
{
    // Unlike the constructor, an empty dir stays empty here and no default is chosen.
    m_strInstallDir = dir;
    if (!m_strInstallDir.isEmpty() && !m_strInstallDir.endsWith(QLatin1Char('/')))
        m_strInstallDir += QLatin1Char('/');
}

QString TSetupSession::DefaultInstallDir()
{
    // An update in place of the latest installation rather than a second copy.
    const QList<TInstallation> installed = FindInstallations();
    // The first installation FindInstallations returns is the one updated.
    if (!installed.isEmpty())
        return installed.first().Folder;
    // Every result ends in '/', whichever branch is taken.
    const QString system = platform::SystemProgramsDir() + layout::ProductFolder() + QLatin1Char('/');
    if (platform::CanCreateIn(system))
        return system;
    return platform::UserProgramsDir() + layout::ProductFolder() + QLatin1Char('/');
}

QString TSetupSession::Title() const
{
    return m_Language->SystemTitle();
}

TInstallPlan TSetupSession::Plan() const
{
    TInstallPlan plan;
    plan.SourceDir = TempDir();
    plan.InstallDir = m_strInstallDir;
    // The language comes from the catalogue, as set by ChangeLanguage.
    plan.Language = m_Language->Language();
    plan.Title = Title();
    plan.UninstallWord = m_Language->SetupPromptUninstall();
    plan.Version = QStringLiteral(KESTRO_VERSION);
    return plan;
}

QString TSetupSession::OutcomeText(const TInstallOutcome& outcome) const
{
    const TSrsLanguage& lang = *m_Language;
    switch (outcome.Status) {
    case TInstallStatus::Installed:
        if (!outcome.Warnings.isEmpty())
            return FormatText(lang.SetupPromptInstalledWarnings(), outcome.Detail,
                              outcome.Warnings.join(QLatin1Char('\n')));
        return FormatText(lang.SetupPromptInstalled(), outcome.Detail);
    case TInstallStatus::Busy:
        return FormatText(lang.SetupPromptFolderBusy(), outcome.Detail);
    case TInstallStatus::MissingPackages:
        // The package list is passed twice: one per line for reading, and blank-separated for the
        // install command.
        return FormatText(lang.SetupPromptMissingPackages(), outcome.Packages.join(QLatin1Char('\n')),
                          outcome.Packages.join(QLatin1Char(' ')));
    case TInstallStatus::UnsafeFolder:
        return FormatText(lang.SetupPromptFolderUnsafe(), outcome.Detail);
    case TInstallStatus::FolderInUse:
        return FormatText(lang.SetupPromptFolderInUse(), outcome.Detail);
    case TInstallStatus::PathError:
        // This text has no placeholder, so Detail goes on a line of its own.
        return lang.SetupPromptPathError() + QLatin1Char('\n') + outcome.Detail;
    case TInstallStatus::Failed:
        return FormatText(lang.SetupPromptInstallFailed(), outcome.Detail);
    case TInstallStatus::PayloadDamaged:
        return FormatText(lang.SetupPromptPayloadDamaged(), outcome.Detail);
    // Stopped gives an empty text; the silent run prints "interrupted" itself.
    case TInstallStatus::Stopped:
        break;
    }
    return QString();
}
