#pragma once
// The removal itself, without a window: checks that the folder is this
// installation's own, ends the Kestro running from it, removes the launchers and the
// uninstall record, and then the folder with everything in it (this program
// included: a running program's file can be removed on Linux, so nothing has to
// run after the uninstaller has ended). Runs on any thread.
#include "DesktopShell.h"

#include <QString>
#include <QStringList>

#include <atomic>

class TSrsLanguage;

enum class TUninstallRefusal {
    None,
    UnsafeFolder,     // "/", the home folder or a folder the home folder lies in
    NoProgram,        // the folder lacks Kestro or UnInstall (or does not exist)
    NoRecord,         // no uninstall record names this folder
    RecordElsewhere,  // the record of this title names another folder
};

struct TUninstallCheck
{
    TUninstallRefusal Refusal = TUninstallRefusal::None;
    QString Folder;  // the program folder with links resolved, ending in '/'
    QString Detail;  // the folder, title or other folder the refusal names
    platform::TUninstallRecord Record;  // the record naming this folder (when allowed)
    bool Allowed() const { return Refusal == TUninstallRefusal::None; }
};

// Whether programDir may be removed as an installation: it is not "/", the home
// folder or one of its parents, it holds Kestro and UnInstall, and an uninstall
// record names exactly it (the one filed under title, else any other: the title may
// have changed with the language since the installation).
TUninstallCheck CheckUninstall(const QString& programDir, const QString& title);

// The title the installation is filed under: the catalogue's title in the language
// configured in programDir's Config.ini.
QString InstalledTitle(const QString& programDir);

enum class TUninstallStatus {
    Removed,     // everything is gone
    Refused,     // nothing was touched (see Check)
    Incomplete,  // some files could not be removed (LeftBehind)
    Stopped,     // Stop() was called; the removal ended where it was
};

struct TUninstallOutcome
{
    TUninstallStatus Status = TUninstallStatus::Refused;
    TUninstallCheck Check;
    QStringList LeftBehind;
    int EndedPrograms = 0;
};

// Exit code of the silent mode: 0 removed, 2 refused, 3 incomplete, 6 stopped.
int ExitCodeOf(TUninstallStatus status);
// What the operator is told about an outcome.
QString OutcomeText(const TUninstallOutcome& outcome, const TSrsLanguage& lang);

class TUninstaller
{
public:
    TUninstaller(const QString& programDir, const QString& title);

    TUninstallOutcome Run();
    // From any thread: Run ends at its next step.
    void Stop() { m_bStop = true; }

private:
    QString m_strProgramDir;
    QString m_strTitle;
    std::atomic<bool> m_bStop{false};
};
