// The refresh monitor and the thumbnail pass of TDevice.
#include "Device.h"

#include "CommonThread.h"
#include "DeviceCore.h"
#include "DeviceNo.h"
#include "DeviceModel.h"
#include "DeviceNumbers.h"
#include "DeviceParsers.h"
#include "DeviceShell.h"
#include "Lifecycle.h"
#include "Log.h"
#include "ParallelFor.h"

#include <QDir>
#include <QHash>
#include <QMutexLocker>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <exception>

namespace {

constexpr int kFirstRefreshMs = 100;
constexpr int kRefreshIntervalMs = 30000;
constexpr int kArrivalRefreshMs = 3000;
constexpr int kRemovalRefreshMs = 1000;
constexpr int kImageIntervalMs = 1000;
// Pause after fetching a screenshot, before it is composed.
constexpr int kScreenshotSettleMs = 50;

bool Closing()
{
    return g_bClosing.load();
}

// One run of work on a short-lived worker thread of its own.
void StartOneShot(std::function<void()> work)
{
    auto* thread = new TCommonThread;
    thread->SetRunCount(1);
    thread->SetIsSynchronize(false);
    thread->SetDoWork(std::move(work));
    thread->Start();
}

} // namespace

// ---- Timers (user-interface thread) ------------------------------------------------

void TDevice::StartMonitor()
{
    m_bMonitorOn = true;
    m_TimerRefreshDevice->start();
    m_TimerGetDeviceImage->start();
}

void TDevice::StopMonitor()
{
    m_bMonitorOn = false;
    m_TimerRefreshDevice->stop();
    m_TimerGetDeviceImage->stop();
}

void TDevice::RefreshDevice()
{
    m_Core->bRefreshDevice = false;
    m_TimerRefreshDevice->stop();
    m_TimerRefreshDevice->setInterval(kRemovalRefreshMs);
    m_TimerRefreshDevice->start();
}

void TDevice::RestartAdbAndRefresh()
{
    const TAdbClient adb = Adb();
    std::shared_ptr<TDeviceCore> core = m_Core;
    StartOneShot([adb, core] {
        adb.RestartAdb();
        core->Post([](TDevice* device) { device->RefreshDevice(); });
    });
}

void TDevice::DoUsbArrival()
{
    LoadUsbDevice();
    if (!m_bMonitorOn)
        return;
    m_TimerRefreshDevice->setInterval(kArrivalRefreshMs);
    m_TimerRefreshDevice->stop();
    m_TimerRefreshDevice->start();
}

void TDevice::DoUsbRemove()
{
    if (!m_bMonitorOn)
        return;
    m_TimerRefreshDevice->setInterval(kRemovalRefreshMs);
    m_TimerRefreshDevice->stop();
    m_TimerRefreshDevice->start();
}

int TDevice::RefreshTimerInterval() const
{
    return m_TimerRefreshDevice->interval();
}

bool TDevice::IsRefreshTimerActive() const
{
    return m_TimerRefreshDevice->isActive();
}

bool TDevice::IsImageTimerActive() const
{
    return m_TimerGetDeviceImage->isActive();
}

bool TDevice::IsRefreshRunning() const
{
    return m_Core->bRefreshDevice;
}

bool TDevice::IsImageRunning() const
{
    return m_Core->bGetDeviceImage;
}

void TDevice::TimerRefreshDeviceTimer()
{
    if (m_Core->bRefreshDevice)
        return;  // the timer stays armed and ticks again
    m_TimerRefreshDevice->setInterval(kRefreshIntervalMs);
    m_TimerRefreshDevice->stop();
    std::shared_ptr<TDeviceCore> core = m_Core;
    StartOneShot([core] { RefreshDeviceWork(core); });
}

void TDevice::TimerGetDeviceImageTimer()
{
    m_TimerGetDeviceImage->stop();
    std::shared_ptr<TDeviceCore> core = m_Core;
    StartOneShot([core] { GetDeviceImageWork(core); });
}

void TDevice::RunRefreshPass()
{
    RefreshDeviceWork(m_Core);
}

void TDevice::RunImagePass()
{
    GetDeviceImageWork(m_Core);
}

// ---- Refresh pass (worker thread) ---------------------------------------------------

void TDevice::RefreshDeviceWork(const std::shared_ptr<TDeviceCore>& core)
{
    if (core->bRefreshDevice.exchange(true))
        return;
    try {
        if (!Closing()) {
            TAdbClient adb;
            {
                QMutexLocker lock(&DeviceRegistryLock());
                adb = core->AdbLocked();
            }
            UpdateDeviceList(core, adb.ListDevices());
            LoadDeviceDetail(core);
        }
    } catch (const std::exception& e) {
        KestroTrace(QStringLiteral("Refresh device work thread error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        KestroTrace(QStringLiteral("Refresh device work thread error: unknown error"));
    }
    core->bRefreshDevice = false;
    core->Post([](TDevice* device) {
        // Armed again with whatever interval it has now (30 s unless a USB event changed it).
        if (device->m_bMonitorOn && !device->m_TimerRefreshDevice->isActive())
            device->m_TimerRefreshDevice->start();
        emit device->RefreshPassFinished();
    });
}

void TDevice::UpdateDeviceList(const std::shared_ptr<TDeviceCore>& core, const QString& Output)
{
    const std::optional<QList<TDeviceListEntry>> listing = ParseDeviceList(Output);
    if (!listing)
        return;  // adb gave no usable answer: the registry stays as it is
    const QStringList ready = ReadySerials(*listing);
    const QSet<QString> readySet(ready.begin(), ready.end());

    // What a new record needs, found before the lock is taken.
    QSet<QString> registered;
    std::shared_ptr<const TUsbMapping> mapping;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        for (const TDeviceInfoPtr& info : core->DeviceList)
            registered.insert(info->DeviceId);
        mapping = core->UsbMapping;
    }
    struct TNewInfo
    {
        int DeviceIndex = 0;
        QString NumberText;
    };
    QHash<QString, TNewInfo> fresh;
    for (const QString& serial : ready) {
        if (!registered.contains(serial) && !fresh.contains(serial))
            fresh.insert(serial, {0, g_DeviceNumbers.NumberText(serial)});
    }
    for (auto it = fresh.begin(); it != fresh.end(); ++it)
        it->DeviceIndex = DeviceIndexOf(mapping.get(), it.key());

    // The queued calls go out under the lock, so that two passes running side by
    // side announce their changes in the order they made them.
    QMutexLocker lock(&DeviceRegistryLock());
    for (qsizetype i = core->DeviceList.size() - 1; i >= 0 && !Closing(); --i) {
        const QString serial = core->DeviceList[i]->DeviceId;
        if (readySet.contains(serial))
            continue;
        core->DeviceList.removeAt(i);
        core->Post([serial](TDevice* device) {
            device->DeleteDeviceItem(serial);
            emit device->DeviceListChanged();
        });
    }
    for (qsizetype j = ready.size() - 1; j >= 0 && !Closing(); --j) {
        const QString& serial = ready[j];
        bool known = false;
        for (const TDeviceInfoPtr& info : core->DeviceList) {
            if (info->DeviceId == serial) {
                known = true;
                break;
            }
        }
        if (known)
            continue;
        // Registered at the snapshot but removed since by a pass running beside this
        // one: looked up now (rare; neither lookup takes the registry lock).
        const auto found = fresh.constFind(serial);
        const TNewInfo extra = found != fresh.constEnd()
            ? *found
            : TNewInfo{DeviceIndexOf(mapping.get(), serial), g_DeviceNumbers.NumberText(serial)};
        auto info = std::make_shared<TDeviceInfo>();
        info->DeviceId = serial;
        info->DeviceIndex = extra.DeviceIndex;
        info->DeviceNo = DeviceNoFromText(extra.NumberText);
        info->ImageIndex = core->NextImageIndex++;
        core->DeviceList.append(info);
        const TDeviceInfo copy = *info;
        const QString numberText = extra.NumberText;
        const QImage image = core->DefaultImage;
        core->Post([copy, numberText, image](TDevice* device) {
            device->AddDeviceItem(copy, numberText, image);
            emit device->DeviceListChanged();
        });
    }
}

void TDevice::LoadDeviceDetail(const std::shared_ptr<TDeviceCore>& core)
{
    struct TItem
    {
        TDeviceInfoPtr Record;
        TDeviceInfo Known;
    };
    QList<TItem> items;
    TAdbClient adb;
    int threads = 1;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        for (qsizetype i = core->DeviceList.size() - 1; i >= 0; --i)
            items.append({core->DeviceList[i], *core->DeviceList[i]});
        adb = core->AdbLocked();
        threads = core->ParallelismLocked();
    }

    ParallelFor(int(items.size()), threads, [&](int k) {
        const TItem& item = items[k];
        const QString& id = item.Known.DeviceId;
        // Each step asks adb only while the value is unknown; the closing flag is
        // tested before every command.
        QString model = item.Known.Model;
        if (Closing())
            return;
        if (model.isEmpty())
            model = adb.GetModel(id);
        QString vendor = item.Known.Vendor;
        if (Closing())
            return;
        if (vendor.isEmpty())
            vendor = adb.GetVendor(id);
        // A name made while model and vendor were unknown stays "-".
        QString name = item.Known.DeviceName;
        if (name.isEmpty())
            name = vendor + QLatin1Char('-') + model;
        QString release = item.Known.AndroidVer;
        if (Closing())
            return;
        if (release.isEmpty())
            release = adb.GetAndroidVersion(id);
        QString storage = item.Known.Storage;
        if (Closing())
            return;
        if (storage.isEmpty())
            storage = adb.GetStorage(id);
        if (Closing())
            return;
        const QString battery = adb.GetBattery(id);

        QMutexLocker lock(&DeviceRegistryLock());
        if (!core->IsRegisteredLocked(item.Record))
            return;
        TDeviceInfo& rec = *item.Record;
        if (rec.Model.isEmpty())
            rec.Model = model;
        if (rec.Vendor.isEmpty())
            rec.Vendor = vendor;
        if (rec.DeviceName.isEmpty())
            rec.DeviceName = name;
        if (rec.AndroidVer.isEmpty())
            rec.AndroidVer = release;
        if (rec.Storage.isEmpty())
            rec.Storage = storage;
        if (!battery.isEmpty())
            rec.Battery = battery;
        core->Post([id](TDevice* device) { device->UpdateDeviceItem(id); });
    });
}

// ---- Thumbnail pass (worker thread) -------------------------------------------------

void TDevice::GetDeviceImageWork(const std::shared_ptr<TDeviceCore>& core)
{
    if (core->bGetDeviceImage.exchange(true))
        return;
    try {
        GetDeviceImage(core);
    } catch (const std::exception& e) {
        KestroTrace(QStringLiteral("Get device image work thread error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        KestroTrace(QStringLiteral("Get device image work thread error: unknown error"));
    }
    core->bGetDeviceImage = false;
    core->Post([](TDevice* device) {
        // The next pass starts about one second after this one ended.
        if (device->m_bMonitorOn) {
            device->m_TimerGetDeviceImage->setInterval(kImageIntervalMs);
            device->m_TimerGetDeviceImage->start();
        }
        emit device->ImagePassFinished();
    });
}

void TDevice::GetDeviceImage(const std::shared_ptr<TDeviceCore>& core)
{
    QList<TDeviceInfoPtr> records;
    TAdbClient adb;
    QString dir;
    QImage defaultImage;
    int threads = 1;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        for (qsizetype i = core->DeviceList.size() - 1; i >= 0; --i)
            records.append(core->DeviceList[i]);
        adb = core->AdbLocked();
        dir = core->DeviceImagePath;
        defaultImage = core->DefaultImage;
        threads = core->ParallelismLocked();
    }
    if (dir.isEmpty())
        return;

    // Screenshots of the previous pass go first: a tablet that delivers none this
    // time leaves no file, and its tile keeps the picture it has.
    QDir folder(dir);
    folder.mkpath(QStringLiteral("."));
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);

    ParallelFor(int(records.size()), threads, [&](int k) {
        const TDeviceInfoPtr& record = records[k];
        const QString id = record->DeviceId;  // never changes once registered
        if (Closing())
            return;
        adb.TakeScreenshot(id);
        if (Closing())
            return;
        const QString file = dir + SafeFileNameOf(id) + QStringLiteral(".png");
        adb.FetchScreenshot(id, file);
        QThread::msleep(kScreenshotSettleMs);
        const TDeviceInfo info = CopyOf(record);
        const QImage picture = MakeDeviceImage(file, defaultImage, true, info);
        if (picture.isNull())
            return;
        const int slot = info.ImageIndex;
        core->Post([id, slot, picture](TDevice* device) { device->ReplaceDeviceImage(id, slot, picture); });
    });
}
