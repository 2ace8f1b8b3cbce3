#pragma once
// The registry's monitor (internal to the device module): follows adb's list of
// tablets and asks each tablet what its schedule (DeviceSchedule.h) says is due.
// Lives on the network thread of its TAdbHost, where the answers to its requests
// arrive, so its state needs no lock. It knows the registry only as a TDeviceHost:
// what it learns goes into the records there, and the tiles follow.
//
// Requests: details in one shell round trip (DetailsShellCommand), the tablet's
// features (host-serial:S:features), the battery (`dumpsys battery`), and
// screenshots: `exec:screencap -p` streamed into memory, or for tablets without the
// exec service `screencap -p` to a file on the tablet read back through sync:. The
// bytes are decoded on the registry's pool.
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>

#include "device/AdbHost.h"
#include "device/internal/DeviceHost.h"
#include "device/internal/DeviceSchedule.h"

class QTimer;

class TDeviceMonitor : public QObject
{
public:
    TDeviceMonitor(std::shared_ptr<TDeviceHost> registry, std::shared_ptr<TAdbHost> adb);
    ~TDeviceMonitor() override;

    // Follows the list and schedules the tablets; Stop abandons every request in flight.
    void Start();
    void Stop();
    bool IsRunning() const { return m_Running; }

    // A listing by host:devices beside the followed list (the refresh timer's); the
    // registry is told when it was applied or found unusable.
    void ListNow();
    // Looks at the registry again now (the pace of the screenshots changed).
    void Wake() { Pump(); }

private:
    // Where the decoding pool finds the monitor while it exists.
    struct TSelf
    {
        QMutex Mutex;
        TDeviceMonitor* Monitor = nullptr;
    };

    void OnDevicesChanged(const QList<TDeviceListEntry>& devices);
    void Apply(const QList<TDeviceListEntry>& devices);
    void SyncRecords();
    void Pump();
    void StartJob(int id, TDeviceJob job);
    void OnReply(int id, TDeviceJob job, const TAdbReply& reply);
    void Answered(int id, TDeviceJob job, const TAdbReply& reply);
    void Decode(int id, const QByteArray& png);
    void ShotFinished(int id, bool shown);
    void Cancel(const QList<int>& ids);
    // Every tablet's screenshot pace from the registry's pace inputs.
    void Repace();
    // The tablet's pace from the inputs last read and its recent pictures.
    qint64 PaceMsOf(int id) const;
    qint64 Now() const { return m_Clock.elapsed(); }

    std::shared_ptr<TDeviceHost> m_Registry;
    std::shared_ptr<TAdbHost> m_Adb;
    std::shared_ptr<TSelf> m_Self;
    TAdbDeviceTracker* m_Tracker = nullptr;
    QTimer* m_Wake = nullptr;
    QElapsedTimer m_Clock;
    bool m_Running = false;
    TDeviceSchedule m_Schedule;
    QHash<int, TDeviceInfoPtr> m_Records;  // by schedule id (the record's ImageIndex)
    QHash<int, quint64> m_Requests;        // the running request of each, by schedule id
    int m_SeenGeneration = -1;
    // What Repace read: the inputs, each tablet's link and tile, the links' weights.
    struct TPaceOf
    {
        QString Link;
        TTileView View = TTileView::Large;
    };
    int m_SeenPaceGeneration = -1;
    TShotPaceInputs m_Pace;
    QHash<int, TPaceOf> m_PaceOf;
    QHash<QString, double> m_LinkWeights;
    bool m_Listing = false;
    bool m_ListAgain = false;
};

// The registry's hold on its monitor: creates it on its adb host's thread and starts,
// stops and deletes it there, in the order asked (the host is named before a start is
// queued, so a stop or a deletion asked before the start has run still comes after
// it). Every call returns at once but Destroy, which waits for the monitor's thread.
class TDeviceMonitorRunner
{
public:
    TDeviceMonitorRunner();

    // Creates the monitor (once per adb host) and starts it; a monitor of another
    // host (the server's port changed) is destroyed first.
    void Start(const std::shared_ptr<TDeviceHost>& registry, const std::shared_ptr<TAdbHost>& adb);
    // Stops it; requests in flight are abandoned.
    void Stop();
    // Stops and deletes it.
    void Destroy();
    // TDeviceMonitor::ListNow on its thread; nothing when there is no monitor.
    void ListNow();
    // TDeviceMonitor::Wake on its thread; nothing when there is no monitor.
    void Wake();

private:
    struct TShared
    {
        QMutex Mutex;
        TDeviceMonitor* Monitor = nullptr;
        std::shared_ptr<TAdbHost> Host;
    };
    // Runs f on the monitor's thread, queued behind whatever was asked of it before:
    // f gets the monitor (or null); take: it leaves the runner (only that thread
    // deletes it).
    void OnMonitorThread(bool take, bool wait, std::function<void(TDeviceMonitor*)> f);

    std::shared_ptr<TShared> m_Shared;
};
