#pragma once
// The installation itself, without a window: checks the machine and the folder,
// lays out the unpacked delivery, links tools/ to the system's tools, writes the
// launchers, the list of what it installed and the uninstall record, and starts
// Kestro. Everything it writes into the folder is journaled: an installation that
// fails or is stopped leaves the folder, the launchers and the records as it found
// them. Runs on any thread; the window and the silent mode both use it.
#include "setup/Installations.h"
#include "setup/RunningPrograms.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

struct TInstallPlan
{
    QString SourceDir;      // the unpacked payload (Setup's private temporary folder), ending in '/'
    QString InstallDir;     // absolute, ending in '/'
    QString Language;       // "CN" / "EN": the language Kestro starts with
    QString Title;          // the product title (names the launchers and the record)
    QString UninstallWord;  // the uninstall launcher's name before the title ("Uninstall")
    QString Version;        // the record's version
    bool StartProgram = true;
    // How long a Kestro running from the folder gets to close after being asked before
    // it is ended at once (its own close waits a bounded time for running steps).
    int CloseWaitMs = 30000;
};

enum class TInstallStatus {
    Installed,        // everything laid out (Warnings may name launchers or links that failed)
    MissingPackages,  // the machine lacks what Kestro needs; nothing was laid out
    UnsafeFolder,     // "/", the home folder or one of its parents; nothing was laid out
    FolderInUse,      // a non-empty folder that holds no earlier installation; nothing laid out
    PathError,        // the folder cannot be created
    Failed,           // something could not be written; Detail says what; all was taken back
    Stopped,          // Stop() was called; all was taken back
    PayloadDamaged,   // (before the installer runs) the payload could not be unpacked
    Busy,             // another Setup or UnInstall works on this folder; nothing was touched
};

// The exit code of the silent mode for a status: 0 installed, 2 damaged payload,
// 3 missing packages, 4 unusable folder, 5 failed, 6 stopped, 8 folder busy.
int ExitCodeOf(TInstallStatus status);

// What the installer is doing, for the window.
enum class TInstallPhase {
    Installing,
    WaitingForProgram,  // a Kestro running from the folder was asked to close; waiting for it
};

struct TInstallOutcome
{
    TInstallStatus Status = TInstallStatus::Failed;
    QString Detail;         // the folder or the reason, for the notice
    QStringList Packages;   // MissingPackages: the Debian packages to install
    QStringList Warnings;   // Installed: what did not work but did not stop the installation
    qint64 ProgramPid = 0;  // Installed: Kestro's process (0 when not started)
};

// Checks a target folder before anything is written: UnsafeFolder, FolderInUse,
// PathError, or Installed when it may be used. A non-empty folder may be used only
// when it holds an earlier installation (Installations.h).
TInstallStatus CheckInstallFolder(const QString& installDir);

// What the window asks the operator about before it installs into a folder.
struct TInstallPreflight
{
    TInstallStatus Folder = TInstallStatus::Installed;  // CheckInstallFolder
    bool Busy = false;                                  // another Setup or UnInstall works on the folder
    bool IsUpdate = false;                              // the folder holds an installation already
    QList<TInstallation> Others;                        // installations in other folders
    TRunningProgram Running;                            // the Kestro running from the folder
};
// Looks at installDir and this user's installations; asks a running Kestro (bounded).
TInstallPreflight PreflightInstall(const QString& installDir);

class TInstaller
{
public:
    explicit TInstaller(TInstallPlan plan);

    // Called (on the installer's thread) when the phase changes.
    void SetPhaseHandler(std::function<void(TInstallPhase)> handler) { m_OnPhase = std::move(handler); }

    // The whole installation; returns when done, failed or stopped.
    TInstallOutcome Run();
    // From any thread: Run ends at its next step and takes back what it wrote; a
    // running archiver is ended.
    void Stop();
    bool IsStopped() const { return m_bStop.load(); }

private:
    TInstallPlan m_Plan;
    std::function<void(TInstallPhase)> m_OnPhase;
    std::atomic<bool> m_bStop{false};
    const QString m_strTar;  // found once, before any thread can ask to stop
};
