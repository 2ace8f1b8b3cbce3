#pragma once
// TAdbTestEnv: a private adb server and a farm of virtual tablets connected to
// it, for integration tests that run the real adb client against "tablets".
//
//   TAdbTestEnv env(3);                       // 3 tablets, fast timing
//   ASSERT_TRUE(env.Ok()) << env.Error();
//   const TAdbResult r = env.RunAdb({"-s", env.Serial(0), "shell", "getprop ro.product.model"});
//   EXPECT_EQ(r.Text(), "SimTab 10\r\n");
//   env.Tablet(1).SetFailing(true);           // every adb command on tablet 1 now fails
//   ASSERT_TRUE(env.Unplug(2));               // gone from `adb devices` when this returns
//
// What it does:
// - picks a free loopback port away from 5037 and 5555-5585 (adb's emulator
//   ports), and runs `adb -P PORT nodaemon server` as a child process of the test;
// - sets ANDROID_ADB_SERVER_PORT=PORT in this process's environment, so every
//   adb the code under test starts (through QProcess or the project's process
//   runner) talks to this server and never to another adb on the machine;
//   the previous value is restored by the destructor;
// - starts the tablets in-process (TSimFarm, on its own network thread, so the
//   test thread may block on adb meanwhile) and connects them, waiting until
//   the server lists each as "device" ("unauthorized" for tablets whose profile
//   says Authorized = false); the server's log goes to a file that Error() quotes
//   when the tablets could not be connected, and a server that ended meanwhile
//   (adb's fault, not the code's under test) is replaced once, with a warning;
// - in the destructor takes the tablets out of the server, stops them, sends
//   `adb -P PORT kill-server` and kills the server process (SIGKILL) if it lingers.
//   Only that server is ever ended.
//
// One TAdbTestEnv at a time per test process (the environment variable is
// process-wide); create it inside the test or a fixture's SetUp.
//
// Tablet serials look like "127.0.0.1:PORT". Each tablet's file tree is a
// temporary folder: Tablet(i).HostPath("/sdcard/x") is where /sdcard/x lives on
// this machine, Tablet(i).Files() lists what was pushed. Tablet(i).CommandLog()
// holds every request adb sent to it (e.g. "shell:mkdir '/sdcard/a b'"), which
// lets tests check exactly what the code under test ran. See SimTablet.h for
// the controls: SetTiming (latency per command, transfer rate), SetFailing,
// SetFailPattern, SetAuthorized, SetBatteryLevel, SetModel, SetScreenOn,
// SetPackages, and State().
#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "simfarm/SimFarm.h"

// A loopback port nobody listens on now, away from 5037 and 5555-5585 (adb's own
// ports); 0 when none was found.
quint16 PickFreePort();

inline TSimTabletProfile SmallScreenshots()
{
    TSimTabletProfile profile;
    profile.ScreenshotBytes = 0;
    return profile;
}

struct TAdbTestOptions
{
    int Tablets = 1;
    // For every tablet; with the small quick screenshots (ScreenshotBytes 0): tests
    // that want real screens' sizes ask for them.
    TSimTabletProfile Profile = SmallScreenshots();
    TSimTiming Timing = TSimTiming::Fast();  // zero latency, unlimited transfer
    // Adjusts the profile of tablet i before it starts (model, packages, Authorized...).
    std::function<void(int, TSimTabletProfile&)> Customize;
    // false: tablets listen but are not connected to the server (call Farm().ConnectAll).
    bool Connect = true;
    int ConnectTimeoutMs = 60000;
};

struct TAdbResult
{
    int ExitCode = -1;  // adb's exit code; -1 when it did not run or was killed
    bool TimedOut = false;
    QByteArray Output;  // stdout and stderr merged, as the program's process runner reads them
    QString Text() const { return QString::fromUtf8(Output); }
};

class TAdbTestEnv
{
public:
    explicit TAdbTestEnv(int nTablets = 1);
    explicit TAdbTestEnv(const TAdbTestOptions& options);
    ~TAdbTestEnv();
    TAdbTestEnv(const TAdbTestEnv&) = delete;
    TAdbTestEnv& operator=(const TAdbTestEnv&) = delete;

    // Whether the server runs and every tablet is listed; Error() says what failed.
    bool Ok() const { return m_strError.isEmpty(); }
    QString Error() const { return m_strError; }

    quint16 AdbPort() const { return m_nPort; }
    // The private server's process id (0 when none runs): benchmarks read its CPU time.
    qint64 ServerPid() const;
    // The adb binary the fixture uses ("adb" from PATH).
    static QString AdbProgram();

    TSimFarm& Farm() { return *m_pFarm; }
    int Count() const { return m_pFarm ? m_pFarm->Count() : 0; }
    TSimTablet& Tablet(int nIndex) { return *m_pFarm->Tablet(nIndex); }
    QString Serial(int nIndex) const { return m_pFarm->Tablet(nIndex)->Serial(); }
    QStringList Serials() const { return m_pFarm ? m_pFarm->Serials() : QStringList(); }

    // Runs the real adb client against this server: RunAdb({"-s", serial, "shell", "df"}).
    // Its standard input is empty, or strInput when given (e.g. lines for an interactive shell).
    TAdbResult RunAdb(const QStringList& args, int nTimeoutMs = 60000, const QByteArray& input = {}) const;
    // Shorthand: output of `adb -s SERIAL shell COMMAND` (COMMAND as one argument).
    QString Shell(int nIndex, const QString& strCommand) const;
    // `adb devices` parsed: serial -> state.
    QMap<QString, QString> Devices() const;

    // Unplug: gone from `adb devices` when it returns. Replug / PowerOn (after
    // "reboot -p"): listed again when it returns.
    bool Unplug(int nIndex);
    bool Replug(int nIndex);
    bool PowerOn(int nIndex);

    // Ends this env's adb server: `adb -P PORT kill-server`, then SIGKILL when the
    // server has not ended within 5 s (an adb client or server that hangs on the way
    // out is seen now and then on a loaded machine). True once the process has ended.
    bool StopServer();

private:
    void Init(const TAdbTestOptions& options);
    bool StartServer();
    bool ConnectFarm(const TAdbTestOptions& options);
    // Whether the server still runs, how it ended, and the last lines of its log.
    QString ServerReport() const;
    void RemoveServerFiles();

    quint16 m_nPort = 0;
    QString m_strError;
    QString m_strLogPath;
    std::unique_ptr<QProcess> m_pServer;
    std::unique_ptr<TSimFarm> m_pFarm;
    QByteArray m_OldPortEnv;
    bool m_bHadPortEnv = false;
};
