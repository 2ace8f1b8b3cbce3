#pragma once
// The adb operations on one tablet, each run to its end on the calling thread.
// Queries (details, the app list, the power key) are requests to the adb server's
// socket (TAdbHost); the operations of batches (install, push, uninstall, mkdir,
// rm, shutdown) run the adb client program (RunCommand), which knows adb's own
// ways of installing and pushing. A TAdbClient is a small value: the adb program,
// the program folder, the resource folder name and the adb host, copied from the
// registry's settings when an operation starts, so a batch may keep one as long
// as it likes.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "foundation/AppInfo.h"

class TAdbHost;

class TAdbClient
{
public:
    TAdbClient() = default;
    // programDir: the program folder (adb is its tools/adb when that exists, else
    // adb from PATH); resPathName: PATH_NAME, the resource folder name; host: the adb
    // host the queries go to (none: the host of this process's server port).
    TAdbClient(const QString& programDir, const QString& resPathName, std::shared_ptr<TAdbHost> host = {});

    const QString& AdbProgram() const { return m_strAdb; }
    const QString& ProgramDir() const { return m_strProgramDir; }
    const QString& ResPathName() const { return m_strResPathName; }
    // programDir/PATH_NAME/file/: the file library, whose files PushFile distributes.
    QString FileLibraryDir() const;
    // The screen-mirroring tool: programDir/tools/scrcpy, else scrcpy from PATH; empty when neither exists.
    QString RemoteControlProgram() const;

    // The operations that batches record as tasks also hand out, when pOutput is
    // given, what adb printed, or a short reason when nothing ran.

    // mkdir /sdcard/<strPath>: true when the output is empty or says "File exists".
    bool CreatePath(const QString& strDeviceId, const QString& strPath, QString* pOutput = nullptr) const;
    bool InstallApp(const QString& strDeviceId, const QString& strFileName, QString* pOutput = nullptr) const;
    // False without running anything when the package name breaks Android's grammar.
    bool UninstallApp(const QString& strDeviceId, const QString& strPackageName, QString* pOutput = nullptr) const;
    // Pushes a file of the file library to the same relative place below
    // /sdcard/<PATH_NAME>/; false without running anything for a file outside it.
    bool PushFile(const QString& strDeviceId, const QString& strFileName, QString* pOutput = nullptr) const;
    // rm -rf of strFileName ("*": everything) inside /sdcard/<PATH_NAME>/: true when
    // rm's exit status came back and is 0. pOutput: what rm and adb printed (rm's own
    // words when it failed), without the end marker; ended: whether rm's exit status
    // came back at all (false: adb could not run it, or the link went while it ran).
    bool DelFile(const QString& strDeviceId, const QString& strFileName, QString* pOutput = nullptr,
                 bool* ended = nullptr) const;
    bool Shutdown(const QString& strDeviceId, QString* pOutput = nullptr) const;
    bool LightScreen(const QString& strDeviceId) const;
    // Starts the screen-mirroring tool for the tablet and returns without waiting;
    // false when the tool is missing or could not be started.
    bool RemoteControl(const QString& strDeviceId) const;
    // pbRead (when given) tells an empty list of a tablet without apps from a list
    // that could not be read (the request failed, the answer was cut short, pm failed).
    QList<TAppInfo> GetAppList(const QString& strDeviceId, bool* pbRead = nullptr) const;
    // package -> version code of the installed ones among packages; nullopt when the
    // tablet did not answer (the caller then installs as if nothing were known). One
    // request where the release lists version codes (Android 9 and later), else one
    // `dumpsys package` per asked package.
    std::optional<QHash<QString, qint64>> InstalledVersionCodes(const QString& serial,
                                                                const QStringList& packages) const;

    // Details; empty text when the request failed, its answer was cut short or the
    // command failed.
    QString GetModel(const QString& Id) const;
    QString GetVendor(const QString& Id) const;
    QString GetAndroidVersion(const QString& Id) const;
    QString GetBattery(const QString& Id) const;
    QString GetStorage(const QString& Id) const;

    // What a shell command prints (stdout and stderr as the tablet's terminal mixes
    // them), through the adb server's socket; a failed request reads "error: " and
    // the reason, as the adb client would print it.
    QString ShellQuery(const QString& strDeviceId, const QString& command) const;
    // Ends the adb server of this process's port (AdbServerPort()): `adb kill-server`
    // (cut short when the server does not answer), then, when the adb program that
    // listened on that port still does a short while later, that process at once. A
    // program of another name listening there is left alone. Returns what kill-server printed.
    QString KillServer() const;
    // The refresh command's restart of adb: every adb child this program's process
    // runner is running (a hung install, a listing) ended at once, then KillServer.
    // adb servers of other ports and adb processes of other programs are left alone.
    void RestartAdb() const;

    // Runs adb with args (for callers that need a command of their own).
    QString RunAdb(const QStringList& args, int timeoutMs) const;

    // The adb host the queries go to.
    std::shared_ptr<TAdbHost> Host() const;

private:
    QString m_strAdb = QStringLiteral("adb");
    QString m_strProgramDir;
    QString m_strResPathName = QStringLiteral("syncfile");
    std::shared_ptr<TAdbHost> m_Host;
};

// adb below programDir/tools when that exists, else "adb" (found on PATH).
QString AdbProgramFor(const QString& programDir);

// The port of the adb server the adb client of this process talks to:
// ANDROID_ADB_SERVER_PORT when it holds a port number, else 5037.
quint16 AdbServerPort();
