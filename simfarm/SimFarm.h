#pragma once
// A farm of virtual tablets on loopback TCP, run by a network thread of its
// own (callers may block on adb meanwhile), and their link to an adb server:
// connecting them, unplugging and replugging them, taking them away when they
// power off. Every public method may be called from any thread except the
// farm's own.
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

#include "simfarm/SimAdbHost.h"
#include "simfarm/SimTablet.h"

class TSimFarm
{
public:
    TSimFarm();
    // Takes the tablets out of the adb server they were connected to and stops them.
    ~TSimFarm();
    TSimFarm(const TSimFarm&) = delete;
    TSimFarm& operator=(const TSimFarm&) = delete;

    // The aapt that installs read packages with (default: "aapt" on PATH).
    void SetAaptPath(const QString& strPath) { m_strAapt = strPath; }
    QString AaptPath() const { return m_strAapt; }
    // Prints every request a tablet receives to stderr (for watching a demo).
    void SetVerbose(bool bVerbose) { m_bVerbose = bVerbose; }
    bool IsVerbose() const { return m_bVerbose; }

    // Adds nCount tablets listening on free loopback ports (not yet known to adb).
    bool Start(int nCount, const TSimTabletProfile& profile = {}, const TSimTiming& timing = TSimTiming::Fast(),
               QString* pError = nullptr);
    TSimTablet* AddTablet(const TSimTabletProfile& profile, const TSimTiming& timing, QString* pError = nullptr);
    // Puts a tablet on a hub (empty: a link of its own): tablets on one hub share
    // its transfer rate (TSimTiming::TransferBytesPerSec), as on a USB 2.0 hub.
    void SetHub(int nIndex, const QString& strHub);

    int Count() const;
    TSimTablet* Tablet(int nIndex) const;
    TSimTablet* TabletBySerial(const QString& strSerial) const;
    QList<TSimTablet*> Tablets() const;
    QStringList Serials() const;

    // ---- link to an adb server ----
    // Connects every tablet to the server on nAdbPort and waits until it lists
    // each as "device" (or "unauthorized" for tablets marked so).
    bool ConnectAll(quint16 nAdbPort, int nTimeoutMs = 60000, QString* pError = nullptr);
    bool Connect(int nIndex, int nTimeoutMs = 30000, QString* pError = nullptr);
    // Gone from the server's list when this returns, as a USB unplug.
    bool Unplug(int nIndex, int nTimeoutMs = 10000, QString* pError = nullptr);
    // Plugged in again and listed again when this returns.
    bool Replug(int nIndex, int nTimeoutMs = 30000, QString* pError = nullptr);
    // Switches a tablet that shut down ("reboot -p") on again and connects it.
    bool PowerOn(int nIndex, int nTimeoutMs = 30000, QString* pError = nullptr);
    // Takes every tablet out of the adb server (the farm keeps running).
    void DisconnectAll();
    quint16 AdbPort() const { return m_nAdbPort; }

    // Waits until the server lists strSerial in one of the states (an empty list: until it is absent).
    bool WaitForState(const QString& strSerial, const QStringList& states, int nTimeoutMs,
                      QString* pError = nullptr) const;

    QThreadPool& Pool() { return m_Pool; }

private:
    template <class F>
    void OnFarmThread(F&& f);
    void OnTabletPoweredOff(int nIndex, bool bReboot);
    QStringList ExpectedStates(int nIndex) const;

    QTemporaryDir m_TempDir;
    QThread m_Thread;
    QObject* m_pContext = nullptr;  // lives on m_Thread
    QThreadPool m_Pool;
    QString m_strAapt = QStringLiteral("aapt");
    QList<TSimTablet*> m_Tablets;                      // created and deleted on m_Thread
    QHash<QString, std::shared_ptr<TSimLink>> m_Hubs;  // under m_Mutex
    mutable QMutex m_Mutex;
    std::atomic<quint16> m_nAdbPort{0};
    std::atomic<bool> m_bVerbose{false};
    int m_nNextIndex = 0;
};
