#pragma once
// State the registry shares with its monitor and its decoding pool (internal to the
// device module). They hold the core through a shared pointer, so the registry
// object may be destroyed while they still run: they then find no owner to report to.
#include "AdbHost.h"
#include "Device.h"
#include "DeviceImage.h"
#include "DeviceModel.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>

class TUsbMapping;
class TDeviceMonitor;

// The registry lock: guards the record list of every registry and the fields of
// records that change after registration. Never held while a request runs.
QMutex& DeviceRegistryLock();

struct TDeviceCore
{
    TDeviceCore();
    ~TDeviceCore();

    // Under DeviceRegistryLock().
    TDeviceList DeviceList;
    QString ProgramDir;
    QString ResPathName = QStringLiteral("syncfile");
    QString DeviceImagePath;
    QImage DefaultImage;
    TTileStateTexts StateTexts = BuiltInTileStateTexts(TTileLanguage::English);

private:
    QMutex m_HostMutex;
    std::shared_ptr<TAdbHost> m_Host;
    QString m_strAdbProgram = QStringLiteral("adb");

public:
    int ThreadCount = 10;
    int QueryLimitMs = 10000;
    int ShotLimitMs = 20000;
    std::shared_ptr<const TUsbMapping> UsbMapping;
    // The latest screenshot tile of every slot, shown again when a tablet that was
    // not ready is ready again.
    QHash<int, QImage> LastShots;

    // The adb host of the port this process's adb uses now (ANDROID_ADB_SERVER_PORT,
    // else 5037), with the adb program that starts its server.
    std::shared_ptr<TAdbHost> CurrentHost();
    void SetAdbProgram(const QString& program);
    // Decodes and composes screenshots; as many threads as the machine has cores.
    QThreadPool DecodePool;

    std::atomic_bool bRefreshDevice{false};
    std::atomic_int NextImageIndex{0};
    // Counts the changes of the record list (added or removed records).
    std::atomic_int ListGeneration{0};
    std::atomic_bool bMonitorRunning{false};

    // The registry object that receives the queued calls; null once it is gone.
    QMutex OwnerMutex;
    TDevice* Owner = nullptr;
    // Queues f for the owner's thread; dropped when the owner is gone. Calls
    // queued from one thread run in the order they were queued.
    void Post(std::function<void(TDevice*)> f);

    // The monitor, on its host's thread; null while there is none.
    QMutex MonitorMutex;
    TDeviceMonitor* Monitor = nullptr;
    std::shared_ptr<TAdbHost> MonitorHost;
    void PostToMonitor(std::function<void(TDeviceMonitor*)> f);

    // Under the lock.
    TAdbClient AdbLocked() const;
    bool IsRegisteredLocked(const TDeviceInfoPtr& info) const { return DeviceList.contains(info); }

    // ---- Shared steps of the monitor and the passes (any thread) ------------------

    // Makes the registry follow a listing of adb: records for new serials (any
    // state), records of serials no longer listed removed, the connection of the
    // others updated (a tablet the program found not responding stays so while adb
    // calls it "device"). Returns the records added.
    TDeviceList ApplyListing(const QList<TDeviceListEntry>& entries);
    // A new connection for a registered record, with the tile to match.
    void ChangeConnection(const TDeviceInfoPtr& record, TDeviceConnection connection);
    // Details (and battery) of the reply to DetailsShellCommand written into the
    // record: each field only while it is unknown, the battery whenever it is read.
    // False when the reply was no whole answer. pSdk receives the API level.
    bool ApplyDetails(const TDeviceInfoPtr& record, const TAdbReply& reply, int* pSdk = nullptr);
    // A battery level from the reply to `dumpsys battery`; false when none could be
    // read (the request failed, the answer was cut short or the command failed).
    bool ApplyBattery(const TDeviceInfoPtr& record, const TAdbReply& reply);
    // Decodes a screenshot at tile size and shows it on the record's tile (if the
    // record is still registered and ready). Blocking; returns whether it was shown.
    bool ShowScreenshot(const TDeviceInfoPtr& record, const QByteArray& png);

    // The tile a record shows in its present state (not for dcReady records).
    QImage StateTileOf(const TDeviceInfo& info, const QImage& defaultImage, const TTileStateTexts& texts) const;
};

// Hub position index of a tablet from the current USB tree and a port mapping
// (none: every PC port maps to 0); 0 when its port is unknown. Takes no registry lock.
int DeviceIndexOf(const TUsbMapping* mapping, const QString& serial);
// The USB vendor id of the tablet's USB device when the USB tree knows it, else 0.
quint16 UsbVendorIdOf(const QString& serial);

// The text of an answer: the output, or for a failed request an "error: " line as the
// adb client would print it.
QString AnswerText(const TAdbReply& reply);
