#pragma once
// A private desktop user for installer tests: HOME, XDG_DATA_HOME, XDG_CONFIG_HOME,
// TMPDIR and the desktop folder all lie below one temporary folder, so Setup and
// UnInstall (in this process or started from it) never touch the real home, menus
// or /opt. The variables are restored afterwards, and every Kestro started from a
// folder below the private root is ended.
//
//   TInstallerTestEnv env;
//   ASSERT_TRUE(env.Ok());
//   const auto run = env.Run(TInstallerTestEnv::SetupProgram(), {"s", env.InstallDir()});
#include "platform/DesktopShell.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

struct TProgramRun
{
    int ExitCode = -1;  // -1: did not end normally
    QString Output;     // stdout and stderr
};

class TInstallerTestEnv
{
public:
    TInstallerTestEnv();
    ~TInstallerTestEnv();
    TInstallerTestEnv(const TInstallerTestEnv&) = delete;
    TInstallerTestEnv& operator=(const TInstallerTestEnv&) = delete;

    bool Ok() const { return m_Root.isValid(); }

    // Folders, each ending in '/'.
    QString Root() const { return m_Root.path() + QLatin1Char('/'); }
    QString Home() const { return Root() + QStringLiteral("home/"); }
    QString DataHome() const { return Home() + QStringLiteral(".local/share/"); }
    QString ConfigHome() const { return Home() + QStringLiteral(".config/"); }
    QString TempDir() const { return Root() + QStringLiteral("tmp/"); }
    // The session's private runtime folder (mode 0700), where Kestro keeps its screenshots.
    QString RuntimeDir() const { return Root() + QStringLiteral("run/"); }
    QString DesktopDir() const { return Home() + QStringLiteral("Schreibtisch/"); }
    // A folder to install into (not created).
    QString InstallDir(const QString& name = QStringLiteral("inst")) const { return Root() + name + QLatin1Char('/'); }

    // The packaged installer (KESTRO_TEST_SETUP_PACKAGE names another one, e.g. an
    // older build's, to see a test fail there) and the built programs.
    static QString SetupProgram();
    static QString BuiltUninstall();

    // Runs program to its end in this environment (extra variables on top; workDir:
    // its working folder, else this one), with a generous limit.
    TProgramRun Run(const QString& program, const QStringList& args, const QMap<QString, QString>& extraEnv = {},
                    const QString& workDir = QString()) const;
    // Setup s into dir; asserts nothing.
    TProgramRun Install(const QString& dir) const;

    // The Kestro processes whose program is dir + "Kestro" (this user's).
    static QList<qint64> KestroRunningFrom(const QString& dir);
    // Waits until a Kestro runs from dir and has come as far as its main window
    // (it creates its per-user icon folder on the way); false at the deadline.
    bool WaitKestroStarted(const QString& dir) const;
    // Ends the Kestro processes of every folder below Root().
    void EndOwnKestros() const;

    // Entries left in TempDir() and RuntimeDir() (the latter's names start with "run/").
    QStringList TempEntries() const;
    // A folder holding links to the named system programs and nothing else, for a
    // PATH that lacks the others.
    QString PathWith(const QStringList& programs, const QString& name) const;
    // Writes an executable shell script.
    static bool WriteScript(const QString& file, const QByteArray& body);

    // The files of the launchers filed under name.
    QStringList LauncherFiles(const QString& name) const;
    // The record naming the installation folder dir (nullopt: none).
    static std::optional<platform::TUninstallRecord> RecordOf(const QString& dir);

    // Replaces dir's Kestro with a stand-in (kestro-fake-kestro) and starts it: it
    // answers steps as its running batch steps, notes in markFile what happens to it
    // ("started", "asked" on SIGTERM, "closed" when it ends itself), closes closeDelayMs
    // after being asked, or never with ignoreEnd. Its pid once it answers, else 0.
    static qint64 StartStandIn(const QString& dir, const QString& markFile, int steps, int closeDelayMs = 500,
                               bool ignoreEnd = false);

    // Every entry below dir with its content (a link: its target; a folder: empty), to
    // see that nothing changed. Caches that a running Kestro's libraries fill are left out.
    static QMap<QString, QByteArray> Snapshot(const QString& dir);
    // The entries that differ between two snapshots, one per line ("+" added, "-" gone,
    // "*" changed); empty when they are equal.
    static QString Changes(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after);

private:
    QTemporaryDir m_Root;
    QMap<QByteArray, QByteArray> m_Saved;
    QList<QByteArray> m_Unset;
};

// Whether desktop-file-validate accepts the file; its complaints in problems.
bool ValidDesktopFile(const QString& file, QString* problems);
