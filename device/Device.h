#pragma once
// TDevice, the registry of connected tablets, and TDeviceInfo, one record per
// tablet that adb reports ready.
//
// Threads and ownership:
// - TDevice is a QObject of the user-interface thread (g_Device). Its model of
//   tiles (ListModel) is changed only there.
// - Records are shared (TDeviceInfoPtr): the registry drops its reference when a
//   tablet goes away, while a batch that holds one keeps it alive. Fields that
//   change after a record was registered (name, model, vendor, release, battery,
//   storage) are written under the registry lock; read them on other threads
//   through CopyOf. DeviceState is atomic; DeviceId, DeviceIndex, DeviceNo and
//   ImageIndex never change once the record is registered.
// - The refresh and thumbnail passes run on TCommonThread workers. They take a
//   snapshot under the lock, run adb without it and apply the results under the
//   lock to records still registered; the per-tablet work of a pass runs on at
//   most ThreadCount threads at once.
// - Workers never touch the model: their changes reach the user-interface thread
//   as queued calls, in order (tile added, then DeviceListChanged; tile removed,
//   then DeviceListChanged; details changed; picture replaced). Nothing on the
//   user-interface thread ever waits for adb.
// - Passes share the registry's state with it, so destroying the registry while a
//   pass runs is safe: the pass finds nobody to report to. Raising g_bClosing makes
//   passes stop before their next adb command.
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "DeviceAdb.h"

class QTimer;
class TDeviceListModel;
struct TDeviceCore;

enum TDeviceState { dsIdle = 0, dsBusy = 1 };

class TDeviceInfo
{
public:
    TDeviceInfo() = default;
    TDeviceInfo(const TDeviceInfo& other);
    TDeviceInfo& operator=(const TDeviceInfo& other);

    int DeviceIndex = 0;  // hub position index; 0 when unknown
    int DeviceNo = 0;     // hand-given number when the tile was created; 0 without one
    QString DeviceId;     // adb serial: the key of the registry and of every adb command
    std::atomic<TDeviceState> DeviceState{dsIdle};
    QString DeviceName;   // "Vendor-Model"
    QString Model;
    QString Vendor;
    QString AndroidVer;
    QString Battery;      // level digits, no percent sign
    QString Storage;      // "used / size"
    int ImageIndex = 0;   // picture slot of the tile; never reused
};

using TDeviceInfoPtr = std::shared_ptr<TDeviceInfo>;
using TDeviceList = QList<TDeviceInfoPtr>;

class TDevice : public QObject
{
    Q_OBJECT
public:
    // strDeviceImagePath: folder that receives the screenshots (emptied by every
    // thumbnail pass; give it a folder of its own).
    explicit TDevice(const QString& strDeviceImagePath, QObject* parent = nullptr);
    ~TDevice() override;

    // ---- Settings ---------------------------------------------------------
    // The program folder: adb is its tools/adb when that exists, else adb from PATH.
    void SetProgramDir(const QString& dir);
    // PATH_NAME, the resource folder name ("syncfile" by default).
    void SetResPathName(const QString& name);
    // Most tablets a pass works on at once; clamped to 3..100 (default 10).
    void SetThreadCount(int count);
    int ThreadCount() const;
    // One tablet after another, as a single thread would (benchmarks compare both).
    void SetSequentialPasses(bool sequential);
    QString DeviceImagePath() const;
    // The picture of a tile before its first screenshot and the background of
    // every composed tile; set again when the language changes.
    void SetDeviceDefaultImage(const QImage& image);
    QImage DeviceDefaultImage() const;
    // The adb operations with the current settings.
    TAdbClient Adb() const;

    // The tiles (user-interface thread only).
    TDeviceListModel* ListModel() const { return m_ListModel; }

    // ---- Records ----------------------------------------------------------
    // The registered record of exactly this serial (case counts), or null. Cheap.
    TDeviceInfoPtr GetDeviceById(const QString& strDeviceId) const;
    // Every registered record, in registration order.
    TDeviceList Devices() const;
    int DeviceCount() const;
    // A consistent copy of a record's fields, taken under the registry lock.
    static TDeviceInfo CopyOf(const TDeviceInfoPtr& info);
    // Copies DeviceId, DeviceState, DeviceName, Model, Vendor, AndroidVer, Battery,
    // Storage and ImageIndex (not DeviceIndex, not DeviceNo).
    static void CopyDeviceInfo(const TDeviceInfo& Src, TDeviceInfo& Dst);
    // Every record of the list back to dsIdle; the list (not the records) is dropped.
    void SetDeviceState(std::unique_ptr<TDeviceList> DeviceList);
    void SetDeviceState(const TDeviceList& DeviceList);

    // A number changed in the settings: every tile of the serial shows the new
    // text; SortDevices orders the tiles again.
    void SetDeviceNumberText(const QString& strDeviceId, const QString& text);
    void SortDevices();

    // ---- Tablet operations (blocking; see TAdbClient) -----------------------
    bool CreatePath(const QString& strDeviceId, const QString& strPath) const;
    bool InstallApp(const QString& strDeviceId, const QString& strFileName) const;
    bool UninstallApp(const QString& strDeviceId, const QString& strPackageName) const;
    bool PushFile(const QString& strDeviceId, const QString& strFileName) const;
    bool DelFile(const QString& strDeviceId, const QString& strFileName) const;
    bool Shutdown(const QString& strDeviceId) const;
    bool LightScreen(const QString& strDeviceId) const;
    bool RemoteControl(const QString& strDeviceId) const;
    QList<TAppInfo> GetAppList(const QString& strDeviceId) const;

    // ---- USB ----------------------------------------------------------------
    void LoadUsbMapping(const QString& strConfigFile);
    void LoadUsbDevice();
    // Hub position index of the tablet; 0 when its port is unknown.
    int GetDeviceIndex(const QString& strDeviceId) const;
    // The USB monitor's reports (user-interface thread): the next refresh comes
    // 3 s after an arrival (the USB tree is read again first), 1 s after a removal.
    void DoUsbArrival();
    void DoUsbRemove();

    // ---- Monitor ------------------------------------------------------------
    // Enables both timers: the first refresh pass starts 100 ms later, the first
    // thumbnail pass 1000 ms later.
    void StartMonitor();
    // Disables both timers (closing); running passes end by themselves.
    void StopMonitor();
    // A refresh pass about one second from now, even while one runs.
    void RefreshDevice();
    // The refresh command: ends the adb server of this program's port (off this
    // thread), then RefreshDevice.
    void RestartAdbAndRefresh();

    int RefreshTimerInterval() const;
    bool IsRefreshTimerActive() const;
    bool IsImageTimerActive() const;
    bool IsRefreshRunning() const;
    bool IsImageRunning() const;

    // One pass, run on the calling thread (never the user-interface thread): for
    // tests and benchmarks. Results reach the model through the event loop.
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
    void DeviceImageChanged(const QString& deviceId, const QImage& image);
    void RefreshPassFinished();
    void ImagePassFinished();

private:
    friend struct TDeviceCore;
    void TimerRefreshDeviceTimer();
    void TimerGetDeviceImageTimer();
    // Applied on this thread by the passes' queued calls.
    void AddDeviceItem(const TDeviceInfo& Info, const QString& numberText, const QImage& image);
    void DeleteDeviceItem(const QString& strDeviceId);
    void UpdateDeviceItem(const QString& strDeviceId);
    void ReplaceDeviceImage(const QString& strDeviceId, int imageIndex, const QImage& image);

    static void RefreshDeviceWork(const std::shared_ptr<TDeviceCore>& core);
    static void UpdateDeviceList(const std::shared_ptr<TDeviceCore>& core, const QString& Output);
    static void LoadDeviceDetail(const std::shared_ptr<TDeviceCore>& core);
    static void GetDeviceImageWork(const std::shared_ptr<TDeviceCore>& core);
    static void GetDeviceImage(const std::shared_ptr<TDeviceCore>& core);

    std::shared_ptr<TDeviceCore> m_Core;
    bool m_bMonitorOn = false;  // between StartMonitor and StopMonitor
    TDeviceListModel* m_ListModel = nullptr;
    QTimer* m_TimerRefreshDevice = nullptr;
    QTimer* m_TimerGetDeviceImage = nullptr;
};

// The program's registry, created by the main window.
extern TDevice* g_Device;
