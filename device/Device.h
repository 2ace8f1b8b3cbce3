#pragma once
// TDevice, the registry of connected tablets: one record (DeviceInfo.h) and one tile
// per tablet that adb lists, whatever its state.
//
// Threads and ownership:
// - TDevice is a QObject of the user-interface thread (g_Device). Its model of
//   tiles (ListModel) is changed only there.
// - Records are shared (TDeviceInfoPtr): see DeviceInfo.h for who may write and
//   read which of their fields.
// - The monitor (DeviceMonitor.h) runs on the network thread of the registry's
//   TAdbHost: it follows adb's list of tablets (host:track-devices) and gives each
//   tablet a schedule of its own (DeviceSchedule.h), with a bounded number of
//   requests in flight. A request past its limit marks its tablet "not responding";
//   it is retried with a back-off and holds up no other tablet. Screenshots are
//   decoded at tile size on a pool bounded by the number of cores.
// - The monitor and the blocking passes know the registry only as a TDeviceHost
//   (DeviceHost.h), which the registry's core implements. Their changes reach the
//   user-interface thread as queued calls, in order (tile added, then
//   DeviceListChanged; tile removed, then DeviceListChanged; details changed;
//   picture or connection replaced). Nothing on the user-interface thread ever
//   waits for adb.
// - The monitor and the decoding pool share the registry's core, so destroying the
//   registry is safe at any moment: what is still on its way finds nobody to report
//   to. Stopping the monitor abandons the requests in flight at once; no close waits
//   for a tablet.
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

#include "device/DeviceAdb.h"
#include "device/DeviceImage.h"
#include "device/DeviceInfo.h"
#include "device/TileView.h"

class QTimer;
class TDeviceListModel;
struct TDeviceTile;

class TDevice : public QObject
{
    Q_OBJECT
public:
    // strDeviceImagePath: the user's private screenshot folder. Screenshots now travel
    // in memory (exec: or a sync: read), so nothing is written there; the folder is
    // kept for tools that want a place of their own for a tablet's pictures.
    explicit TDevice(const QString& strDeviceImagePath, QObject* parent = nullptr);
    ~TDevice() override;

    // ---- Settings ---------------------------------------------------------
    // The program folder: adb is its tools/adb when that exists, else adb from PATH.
    void SetProgramDir(const QString& dir);
    // PATH_NAME, the resource folder name ("syncfile" by default).
    void SetResPathName(const QString& name);
    // The thread-count setting (3..100, default 10): how many tablets RunRefreshPass
    // and RunImagePass work on at once. The monitor bounds its requests by itself.
    void SetThreadCount(int count);
    int ThreadCount() const;
    // The folder given at creation (screenshots no longer pass through files).
    QString DeviceImagePath() const;
    // The picture of a tile before its first screenshot and the background of
    // every composed tile; set again when the language changes.
    void SetDeviceDefaultImage(const QImage& image);
    QImage DeviceDefaultImage() const;
    // The texts of tiles whose tablet is not ready (unauthorized, offline, ...); set
    // again when the language changes. State tiles are drawn again at once.
    void SetTileStateTexts(const TTileStateTexts& texts);
    // Time limits of the monitor's requests: queries (details, battery) and
    // screenshots. Defaults 10 s and 20 s.
    void SetRequestLimits(int queryMs, int screenshotMs);
    // The client of the adb server this registry talks to.
    std::shared_ptr<TAdbHost> Host() const;
    // The adb operations with the current settings.
    TAdbClient Adb() const;

    // ---- Links ------------------------------------------------------------
    // Transfers (installs, sends) running on a link (LinkOf's key): while any runs,
    // the link's tablets take their screenshots within a far smaller share of its
    // budget. Counted: every Begin is followed by one End. Any thread.
    void BeginLinkTransfer(const QString& link);
    void EndLinkTransfer(const QString& link);
    bool IsLinkBusy(const QString& link) const;
    // The screenshots' share of each link's bandwidth, the setting in KB/s (1 KB =
    // 1000 bytes; kept within the setting's bounds). Each tablet's pictures come at its
    // tile's share of it, counted in the size of its recent pictures.
    void SetScreenshotBudgetPerLink(int kbPerSecond);
    qint64 ScreenshotBudgetPerLink() const;  // in bytes/s
    // How the window shows each tablet's tile, by serial (all of them at once: a tablet
    // not named counts as a large tile in view). Any thread.
    void SetTileViews(const QHash<QString, TTileView>& views);
    QHash<QString, TTileView> TileViews() const;
    // What the screenshots cost since the registry was made (benchmarks, diagnostics):
    // the bytes received per link, the pictures decoded and the time spent decoding
    // and composing them (measured around each decode on the pool, wall time).
    struct TScreenshotStats
    {
        QHash<QString, qint64> BytesPerLink;
        qint64 Pictures = 0;
        qint64 DecodeNs = 0;
    };
    TScreenshotStats ScreenshotStats() const;

    // The tiles (user-interface thread only).
    TDeviceListModel* ListModel() const { return m_ListModel; }

    // ---- Records ----------------------------------------------------------
    // The registered record of exactly this serial (case counts), or null. Cheap.
    TDeviceInfoPtr GetDeviceById(const QString& strDeviceId) const;
    // Every registered record, in registration order.
    TDeviceList Devices() const;
    int DeviceCount() const;
    // Copies DeviceId, DeviceState, DeviceName, Model, Vendor, AndroidVer, Battery,
    // Storage and ImageIndex (not DeviceIndex, not DeviceNo).
    static void CopyDeviceInfo(const TDeviceInfo& Src, TDeviceInfo& Dst);
    // Gives back one hold of every record of the list (DeviceReservation.h): a tablet
    // no other batch holds is idle again. The list (not the records) is dropped.
    void SetDeviceState(std::unique_ptr<TDeviceList> DeviceList);
    void SetDeviceState(const TDeviceList& DeviceList);

    // A number changed in the settings: every tile of the serial shows the new
    // text; SortDevices orders the tiles again.
    void SetDeviceNumberText(const QString& strDeviceId, const QString& text);
    void SortDevices();

    // Starts the screen-mirroring tool for the tablet (TAdbClient::RemoteControl). The
    // other adb operations are the adb layer's: Adb().
    bool RemoteControl(const QString& strDeviceId) const;

    // ---- USB ----------------------------------------------------------------
    void LoadUsbMapping(const QString& strConfigFile);
    // Reads the USB tree again; tablets whose port was unknown get their hub index.
    void LoadUsbDevice();
    // Hub position index of the tablet; 0 when its port is unknown.
    int GetDeviceIndex(const QString& strDeviceId) const;
    // The USB monitor's reports (user-interface thread): the next refresh comes
    // 3 s after an arrival (the USB tree is read again first), 1 s after a removal.
    void DoUsbArrival();
    void DoUsbRemove();

    // ---- Monitor ------------------------------------------------------------
    // Starts following the tablets (adb's device list as it changes, each tablet on
    // its own schedule) and arms the refresh timer: a listing 100 ms later, then every
    // 30 s as a safety net beside the followed list.
    void StartMonitor();
    // Stops following (closing): requests in flight are abandoned at once.
    void StopMonitor();
    // A listing about one second from now, even while one runs.
    void RefreshDevice();
    // The refresh command: ends the adb server of this program's port (off this
    // thread), then RefreshDevice. The followed list connects again by itself.
    void RestartAdbAndRefresh();

    int RefreshTimerInterval() const;
    bool IsRefreshTimerActive() const;
    bool IsRefreshRunning() const;
    bool IsMonitorRunning() const;

    // On the calling thread (never the user-interface thread), for tests and
    // benchmarks: one listing applied and the details of every ready tablet read;
    // one screenshot of every ready tablet. At most ThreadCount tablets at once.
    // Results reach the model through the event loop.
    void RunRefreshPass();
    void RunImagePass();

    // The composed tile of a record: its screenshot file, texts from the record,
    // the badge from the device-number dictionary at this moment.
    static QImage MakeDeviceImage(const QString& FileName, const QImage& DefaultImage, bool Centre,
                                  const TDeviceInfo& Info);

signals:
    void DeviceAdded(const QString& deviceId);
    void DeviceRemoved(const QString& deviceId);
    // Once per tablet added or removed, after the tile changed.
    void DeviceListChanged();
    void DeviceDetailsChanged(const QString& deviceId);
    // A new screenshot tile.
    void DeviceImageChanged(const QString& deviceId, const QImage& image);
    // The tablet's connection changed (unauthorized -> ready, ready -> not responding, ...).
    void DeviceConnectionChanged(const QString& deviceId);
    // A listing was applied (the refresh timer's, RefreshDevice's or RunRefreshPass's).
    void RefreshPassFinished();
    // Every ready tablet has had a screenshot taken (or tried) since the last time.
    void ImagePassFinished();

private:
    // The state shared with the monitor, the passes and the decoding pool; what they
    // report reaches this object through it (Device.cpp).
    class TCore;

    void TimerRefreshDeviceTimer();
    // A listing was applied: the refresh timer armed again, RefreshPassFinished.
    void RefreshPassDone();
    // Applied on this thread by the queued calls of the core.
    void AddDeviceItems(const QList<TDeviceTile>& tiles);
    void DeleteDeviceItem(const QString& strDeviceId);
    void UpdateDeviceItem(const QString& strDeviceId);
    void ReplaceDeviceImage(const QString& strDeviceId, int imageIndex, const QImage& image);
    void ReplaceDeviceConnection(const QString& strDeviceId, int imageIndex, TDeviceConnection connection,
                                 const QImage& image);

    std::shared_ptr<TCore> m_Core;
    bool m_bMonitorOn = false;  // between StartMonitor and StopMonitor
    TDeviceListModel* m_ListModel = nullptr;
    QTimer* m_TimerRefreshDevice = nullptr;
};

// The program's registry, created by the main window.
extern TDevice* g_Device;
