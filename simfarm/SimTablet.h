#pragma once
// One virtual tablet: its identity, state, file tree and the loopback port on
// which it speaks the device side of adb's transport protocol.
//
// The object lives on the farm's network thread; every public method may be
// called from any thread.
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>

#include "simfarm/SimFileSystem.h"

class QTcpServer;
class TSimConnection;
class TSimFarm;

// What the tablet's pseudo-terminal makes of a line end in "shell:" output.
enum class TSimLineEnd {
    CrLf,    // most tablets
    CrCrLf,  // seen on old releases: a CR added to a line end the terminal already made CR LF
    Lf,      // output passed as it is
};
QByteArray LineEndBytes(TSimLineEnd lineEnd);

// What a tablet is: set before it starts; most fields may change later.
struct TSimTabletProfile
{
    QString Model = QStringLiteral("SimTab 10");
    QString Maker = QStringLiteral("Simfarm");
    QString Product = QStringLiteral("simtab10");
    QString Device = QStringLiteral("simtab10");
    QString Release = QStringLiteral("9");
    int BatteryLevel = 87;
    qint64 StorageTotalKb = 26139256;
    qint64 StorageUsedKb = 4015920;
    QStringList Packages;  // third-party packages installed from the start
    // Version codes of packages installed from the start; a package not named here is
    // at version 1.
    QHash<QString, qint64> VersionCodes;
    QSize ScreenSize = QSize(800, 1280);
    // About how many bytes a screenshot (`screencap -p`) has, as a real tablet's full
    // resolution PNG (0.5-3 MB); see RealisticScreenPng. 0: the small picture with the
    // time and the tablet's name on it (about 60 KB), quick for tests.
    qint64 ScreenshotBytes = 1000 * 1000;
    // adb features the tablet announces. Empty: adb installs by pushing the
    // APK and running pm; "cmd": adb streams the APK to "cmd package install".
    // "shell_v2": the tablet also takes "shell,v2:" (separate stderr, exit code).
    QStringList Features = {QStringLiteral("cmd")};
    bool Authorized = true;
    // false: an Android 4 tablet, whose adbd refuses the "exec:" service.
    bool Exec = true;
    // Line ends of "shell:" output (and of an interactive shell).
    TSimLineEnd PtyLineEnd = TSimLineEnd::CrLf;
    // Tablets naming the same hub share its transfer rate, as tablets on one USB 2.0
    // hub share its bandwidth; empty: the tablet has a link of its own.
    QString Hub;
    // How long the tablet takes to install an APK once it has all of it (a large app,
    // a slow tablet optimising its code): the answer to "pm install" or "cmd package
    // install" comes that long after the last byte arrived, and nothing crosses the
    // link meanwhile. 0: as the timing's "install" latency says.
    int InstallMs = 0;
};

// The USB link a tablet's transfers cross: its own, or its hub's, which every
// tablet on that hub shares. Thread-safe.
class TSimLink
{
public:
    // Milliseconds to wait before nBytes more have crossed the link at nBytesPerSec,
    // after everything reserved before them.
    int Reserve(qint64 nBytes, qint64 nBytesPerSec);

private:
    QMutex m_Mutex;
    qint64 m_nFreeAtUs = 0;
};

// How long things take. Zero everywhere makes tests fast; Realistic() looks
// like real tablets on USB 2.0 hubs, for benchmarks and the demo.
struct TSimTiming
{
    int DefaultLatencyMs = 0;
    // Latency by command: "screencap", "getprop", "dumpsys", "df", "install",
    // "uninstall", "sync" (start of a push or pull), ... (see TSimShell::LatencyKey).
    QHash<QString, int> CommandLatencyMs;
    qint64 TransferBytesPerSec = 0;  // push, pull and streamed installs; 0 = unlimited
    int RebootMs = 3000;             // how long "reboot" keeps the tablet away
    // How often the picture on the screen changes. A farm of a hundred draws its
    // screens on this PC's cores, where real tablets use their own: a slower pace
    // keeps the farm from taking the cores that the program under test needs.
    int ScreenChangeMs = 1000;

    static TSimTiming Fast();
    static TSimTiming Realistic();
    int LatencyFor(const QString& strKey) const;
};

// A copy of a tablet's state for tests and the program's status output.
struct TSimTabletState
{
    QString Serial;
    bool Plugged = true;
    bool PoweredOn = true;
    bool ScreenOn = true;
    bool Authorized = true;
    bool Failing = false;
    bool Hanging = false;
    QString Hub;
    int BatteryLevel = 0;
    QStringList Packages;
    int Connections = 0;
};

class TSimTablet : public QObject
{
    Q_OBJECT
public:
    TSimTablet(TSimFarm& farm, int nIndex, const TSimTabletProfile& profile, const TSimTiming& timing,
               const QString& strHostRoot);
    ~TSimTablet() override;

    // ---- identity ----
    int Index() const { return m_nIndex; }
    quint16 Port() const { return m_nPort; }
    // "127.0.0.1:PORT", as adb lists a tablet reached over TCP.
    QString Serial() const;
    TSimTabletProfile Profile() const;
    QString Banner() const;

    // ---- controls (thread-safe) ----
    void SetTiming(const TSimTiming& timing);
    TSimTiming Timing() const;
    void SetBatteryLevel(int nLevel);
    void SetModel(const QString& strModel);
    // Every service fails (adb prints "error: closed"; installs fail).
    void SetFailing(bool bFailing);
    // Only services whose request matches the pattern fail ("shell:getprop.*");
    // an empty pattern fails none.
    void SetFailPattern(const QString& strRegex);
    // An unauthorized tablet answers adb's connection with an RSA challenge it
    // never accepts; adb lists it as "unauthorized". Authorizing it later lets
    // the waiting connection through, as the tablet's user accepting the key.
    void SetAuthorized(bool bAuthorized);
    // A hanging tablet takes every service it is asked for and never answers, as a
    // tablet whose system hangs: the request stays open until the host gives up.
    // Requests taken while it hung stay unanswered after it recovers.
    void SetHanging(bool bHanging);
    // Only services whose request matches the pattern hang ("exec:screencap.*");
    // an empty pattern hangs none.
    void SetHangPattern(const QString& strRegex);
    // Services whose request matches the pattern send only the first bytes of their
    // answer, then close the stream, as a tablet whose shell dies mid-answer: a shell
    // protocol answer loses its exit status, a plain one its last lines. An empty
    // pattern cuts none.
    void SetCutPattern(const QString& regex, int bytes);
    // Writes and removals at or below the tablet path fail with reason ("Permission
    // denied", "Read-only file system"); an empty reason lifts it (TSimFileSystem::SetFault).
    void SetStorageFault(const QString& tabletPath, const QString& reason);
    void SetScreenOn(bool bOn);
    // The installed third-party packages, at the given version codes (1 for the others).
    void SetPackages(const QStringList& packages, const QHash<QString, qint64>& versionCodes = {});
    // Installs from now on take this long once the APK is there (TSimTabletProfile::InstallMs).
    void SetInstallMs(int installMs);

    // ---- state (thread-safe) ----
    TSimTabletState State() const;
    bool IsScreenOn() const;
    bool IsPoweredOn() const;
    bool IsPlugged() const;
    bool IsAuthorized() const;
    QStringList Packages() const;
    bool HasPackage(const QString& strPackage) const;
    // The version code of an installed third-party package; nullopt when it is not installed.
    std::optional<qint64> VersionCodeOf(const QString& package) const;
    // Requests the tablet received ("shell:getprop ro.product.model", "sync:", ...), oldest first.
    QStringList CommandLog() const;
    void ClearCommandLog();
    // Host folder of the tablet's file tree and the host path of a tablet path
    // ("/sdcard/x" -> ".../sdcard/x"); empty for paths outside the mapped folders.
    QString HostRoot() const;
    QString HostPath(const QString& strTabletPath) const;
    // Every file (not folder) below a tablet folder, as tablet paths, sorted.
    QStringList Files(const QString& strTabletDir = QStringLiteral("/sdcard")) const;
    // What screencap would capture now (the picture of the current screen period).
    QImage Screen() const;

    // ---- used by the shell and the connections ----
    TSimFileSystem& FileSystem() { return m_FileSystem; }
    QString Prop(const QString& strKey) const;
    QMap<QString, QString> Props() const;
    int BatteryLevel() const;
    qint64 StorageTotalKb() const;
    qint64 StorageUsedKb() const;
    // Installs the package at versionCode (a package there already takes the new code);
    // false when it was there already.
    bool AddPackage(const QString& strPackage, qint64 versionCode = 1);
    bool RemovePackage(const QString& strPackage);
    void PressKey(int nKeyCode);
    QByteArray ScreenshotPng() const;
    QString AaptPath() const;
    bool ServiceFails(const QString& strService) const;
    bool ServiceHangs(const QString& strService) const;
    // How many bytes of its answer the service sends before its stream closes; -1: all.
    int ServiceCutBytes(const QString& service) const;
    // Whether the tablet's adbd knows the service ("exec:" on Android 4 does not,
    // "shell,v2:" only with the shell_v2 feature).
    bool KnowsService(const QString& strService) const;
    void LogCommand(const QString& strService);
    // Milliseconds to wait before moving nBytes more, shared by all transfers of the
    // tablet, and of every tablet on its hub.
    int ReserveTransfer(qint64 nBytes);
    // The link the tablet's transfers cross (set by the farm from the profile's hub).
    void SetLink(std::shared_ptr<TSimLink> pLink);
    int NextStreamId() { return ++m_nNextStreamId; }

    // ---- network side, farm thread only ----
    bool Listen(QString* pError);
    void SetPlugged(bool bPlugged);  // unplugged: connections dropped, new ones refused
    void PowerOff();                 // from "reboot -p"
    void PowerOffForReboot();        // from "reboot": back after TSimTiming::RebootMs
    void PowerOn();
    void DropConnections();
    void ConnectionGone(TSimConnection* pConn);

signals:
    // The tablet went off by itself ("reboot -p", "reboot"); the farm takes it out of adb.
    void PoweredOff(int nIndex, bool bReboot);

private:
    void OnNewConnection();
    void SwitchOff(bool bReboot);

    TSimFarm& m_Farm;
    const int m_nIndex;
    quint16 m_nPort = 0;
    TSimFileSystem m_FileSystem;

    mutable QMutex m_Mutex;
    TSimTabletProfile m_Profile;
    TSimTiming m_Timing;
    bool m_bPlugged = true;
    bool m_bPoweredOn = true;
    bool m_bScreenOn = true;
    bool m_bFailing = false;
    QString m_strFailPattern;
    bool m_bHanging = false;
    QString m_strHangPattern;
    QString m_CutPattern;
    int m_CutBytes = 0;
    std::shared_ptr<TSimLink> m_pLink = std::make_shared<TSimLink>();
    QStringList m_CommandLog;
    mutable QString m_strPngKey;
    mutable QByteArray m_CachedPng;

    std::atomic<int> m_nNextStreamId{0};
    QTcpServer* m_pServer = nullptr;
    QList<QPointer<TSimConnection>> m_Connections;
    std::atomic<int> m_nConnectionCount{0};

    friend class TSimConnection;
    friend class TSimFarm;
};
