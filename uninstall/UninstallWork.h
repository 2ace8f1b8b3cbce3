#pragma once
// The removal itself, without a window: checks that the folder is this user's
// installation, ends the Kestro running from it (asked to close first), removes what
// Setup's list names and the folders the program owns, then the launchers, this
// program and the list, the installation folder when Setup made it and nothing else
// is left in it, and the uninstall record last. What the operator put into the
// folder stays and is named. A removal that cannot take away one of the
// installation's entries stops before the launchers and keeps this program, the list
// and the record, so it can be run again. Never follows a link, never enters another
// file system mounted inside the folder. Runs on any thread.
#include "platform/DesktopShell.h"
#include "setup/RunningPrograms.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TSrsLanguage;

enum class TUninstallRefusal {
    None,
    UnsafeFolder,     // "/", the home folder or a folder the home folder lies in
    NoProgram,        // the folder holds no installation (or does not exist)
    NoRecord,         // no uninstall record names this folder
    RecordElsewhere,  // the record of this title names another folder
    ForAnotherUser,   // run as root on behalf of another user (Detail: that user)
};

struct TUninstallCheck
{
    TUninstallRefusal Refusal = TUninstallRefusal::None;
    QString Folder;                             // the program folder with links resolved, ending in '/'
    QString Detail;                             // the folder, title, other folder or user the refusal names
    QList<platform::TUninstallRecord> Records;  // the records naming this folder (when allowed)
    bool Allowed() const { return Refusal == TUninstallRefusal::None; }
};

// Whether programDir may be removed as an installation: not run by root for another
// user, not "/", the home folder or one of its parents, an installation (Setup's list,
// or both programs of an installation made before lists), and a record names exactly
// it. title names the record in the refusal when another folder's record has it.
TUninstallCheck CheckUninstall(const QString& programDir, const QString& title);

// The title the installation is filed under: the catalogue's title in the language
// configured in programDir's Config.ini.
QString InstalledTitle(const QString& programDir);

enum class TUninstallStatus {
    Removed,     // everything of the installation is gone (LeftOthers may name what stayed)
    Refused,     // nothing was touched (see Check)
    Incomplete,  // some of the installation's entries stayed (LeftBehind); run it again
    Stopped,     // Stop() was called; the removal ended where it was
    Busy,        // another UnInstall or Setup works on this folder; nothing was touched
};

// What the window and the silent mode are told while the removal runs.
enum class TUninstallPhase {
    Removing,
    WaitingForProgram,  // the running Kestro was asked to close; waiting for it
};

struct TUninstallOutcome
{
    TUninstallStatus Status = TUninstallStatus::Refused;
    TUninstallCheck Check;
    QStringList LeftBehind;  // the installation's entries that could not be removed
    QStringList LeftOthers;  // what the installer did not put there, left in the folder
    int EndedPrograms = 0;   // Kestro processes asked to close
    int KilledPrograms = 0;  // of them, ended at once because they did not close in time
};

// Exit code of the silent mode: 0 removed, 2 refused, 3 incomplete, 4 busy, 6 stopped.
int ExitCodeOf(TUninstallStatus status);
// What the operator is told about an outcome.
QString OutcomeText(const TUninstallOutcome& outcome, const TSrsLanguage& lang);

// What the window asks about before it removes.
struct TUninstallPreflight
{
    TUninstallCheck Check;
    bool Busy = false;
    TRunningProgram Running;
};
TUninstallPreflight PreflightUninstall(const QString& programDir, const QString& title);

class TUninstaller
{
public:
    // closeWaitMs: how long a running Kestro gets to close after being asked before it
    // is ended at once (its own close waits a bounded time for running steps).
    TUninstaller(const QString& programDir, const QString& title, int closeWaitMs = 30000);

    // Called (on the removal's thread) when the phase changes.
    void SetPhaseHandler(std::function<void(TUninstallPhase)> handler) { m_OnPhase = std::move(handler); }

    TUninstallOutcome Run();
    // From any thread: Run ends at its next step.
    void Stop() { m_bStop = true; }

private:
    QString m_strProgramDir;
    QString m_strTitle;
    int m_CloseWaitMs;
    std::function<void(TUninstallPhase)> m_OnPhase;
    std::atomic<bool> m_bStop{false};
};
