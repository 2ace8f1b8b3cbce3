#pragma once
// The installation itself, without a window: checks the machine and the folder,
// lays out the unpacked delivery, links tools/ to the system's tools, writes the
// launchers and the uninstall record, and starts Kestro. Runs on any thread; the
// window and the silent mode both use it.
#include <QString>
#include <QStringList>

#include <atomic>

struct TInstallPlan
{
    QString SourceDir;      // the unpacked payload (Setup's private temporary folder), ending in '/'
    QString InstallDir;     // absolute, ending in '/'
    QString Language;       // "CN" / "EN": the language Kestro starts with
    QString Title;          // the product title (names the launchers and the record)
    QString UninstallName;  // the uninstall launcher's name ("Uninstall <title>")
    QString Version;        // the record's version
    bool StartProgram = true;
};

enum class TInstallStatus {
    Installed,        // everything laid out (Warnings may name launchers or links that failed)
    MissingPackages,  // the machine lacks what Kestro needs; nothing was laid out
    UnsafeFolder,     // "/", the home folder or one of its parents; nothing was laid out
    FolderInUse,      // a non-empty folder that holds no earlier installation; nothing laid out
    PathError,        // the folder cannot be created
    Failed,           // a file could not be written; Detail says which
    Stopped,          // Stop() was called; the installation ended where it was
    PayloadDamaged,   // (before the installer runs) the payload could not be unpacked
};

// The exit code of the silent mode for a status: 0 installed, 2 damaged payload,
// 3 missing packages, 4 unusable folder, 5 failed, 6 stopped.
int ExitCodeOf(TInstallStatus status);

struct TInstallOutcome
{
    TInstallStatus Status = TInstallStatus::Failed;
    QString Detail;          // the folder or the reason, for the notice
    QStringList Packages;    // MissingPackages: the Debian packages to install
    QStringList Warnings;    // Installed: what did not work but did not stop the installation
    qint64 ProgramPid = 0;   // Installed: Kestro's process (0 when not started)
};

// Checks a target folder before anything is written: UnsafeFolder, FolderInUse,
// or Installed when it may be used.
TInstallStatus CheckInstallFolder(const QString& installDir);
// Whether the folder holds an installation of Kestro (its two programs).
bool HoldsInstallation(const QString& installDir);

class TInstaller
{
public:
    explicit TInstaller(TInstallPlan plan);

    // The whole installation; returns when done, failed or stopped.
    TInstallOutcome Run();
    // From any thread: Run ends at its next step; a running archiver is ended.
    void Stop();
    bool IsStopped() const { return m_bStop.load(); }

private:
    bool CopyFromSource(const QString& name, const QString& dest, bool executable, QString* error);
    QStringList UnpackTools();
    QStringList LinkTools();
    QStringList WriteLaunchers();

    TInstallPlan m_Plan;
    std::atomic<bool> m_bStop{false};
    const QString m_strTar;  // found once, before any thread can ask to stop
};
