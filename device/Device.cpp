#include "device/Device.h"

#include "foundation/CommonThread.h"
#include "device/internal/DeviceHost.h"
#include "device/internal/DeviceLock.h"
#include "device/DeviceModel.h"
#include "device/internal/DeviceMonitor.h"
#include "usb/DeviceNo.h"
#include "usb/DeviceNumbers.h"
#include "device/internal/DevicePasses.h"
#include "device/DeviceReservation.h"
#include "usb/HubIndex.h"
#include "usb/UsbLink.h"
#include "foundation/Lifecycle.h"
#include "foundation/Log.h"
#include "foundation/SettingKeys.h"
#include "platform/Platform.h"
#include "device/internal/QueuedCall.h"
#include "usb/UsbMapping.h"
#include "usb/UsbMonitor.h"
#include "usb/UsbUtils.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMutexLocker>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <exception>

TDevice* g_Device = nullptr;

namespace {

constexpr int kFirstRefreshMs = 100;
constexpr int kRefreshIntervalMs = 30000;
constexpr int kArrivalRefreshMs = 3000;
constexpr int kRemovalRefreshMs = 1000;

// One run of work on a short-lived worker thread of its own.
void StartOneShot(std::function<void()> work)
{
    auto* thread = new TCommonThread;
    thread->SetRunCount(1);
    thread->SetInterval(0);
    thread->SetIsSynchronize(false);
    thread->SetDoWork(std::move(work));
    thread->Start();
}

// Hub position index of a tablet from the current USB tree and a port mapping
// (none: every PC port maps to 0); 0 when its port is unknown. Takes no registry lock.
int DeviceIndexOf(const TUsbMapping* mapping, const QString& serial)
{
    const std::shared_ptr<const TUsbTree> tree = g_UsbTree.Snapshot();
    if (!tree)
        return 0;
    return ComputeDeviceIndex(*tree, serial, mapping);
}

// The USB vendor id of the tablet's USB device when the USB tree knows it, else 0.
quint16 UsbVendorIdOf(const QString& serial)
{
    const std::shared_ptr<const TUsbTree> tree = g_UsbTree.Snapshot();
    if (!tree)
        return 0;
    const int node = FindUsbPortNode(*tree, serial);
    if (node < 0 || !tree->Node(node).Data || !tree->Node(node).Data->ConnectionInfo)
        return 0;
    return tree->Node(node).Data->ConnectionInfo->VendorId;
}

// The tablet's link from the current USB tree; empty when its port is unknown.
QString UsbLinkOf(const QString& serial)
{
    const std::shared_ptr<const TUsbTree> tree = g_UsbTree.Snapshot();
    if (!tree)
        return {};
    return ComputeUsbLink(*tree, serial);
}

}  // namespace

// ---- The core ---------------------------------------------------------------------------

// What the registry shares with its monitor, the blocking passes and the decoding pool.
// They hold it through a shared pointer, so the registry object may be destroyed while
// they still run: what they report then finds no owner to show it to. A member of
// TDevice, it queues the tile changes for the registry object's own functions.
class TDevice::TCore final : public TDeviceHost
{
public:
    TCore();

    TDeviceList Records() const override;
    int ListGeneration() const override { return Generation; }
    TDeviceRequestLimits Limits() const override;
    int PaceGeneration() const override { return PaceGenerationCount; }
    TShotPaceInputs PaceInputs() const override;
    std::shared_ptr<TAdbHost> CurrentAdb() override;
    TDeviceList ApplyListing(const QList<TDeviceListEntry>& entries) override;
    void ChangeConnection(const TDeviceInfoPtr& record, TDeviceConnection connection) override;
    bool ApplyDetails(const TDeviceInfoPtr& record, const TAdbReply& reply, int* sdk) override;
    bool ApplyBattery(const TDeviceInfoPtr& record, const TAdbReply& reply) override;
    bool ShowScreenshot(const TDeviceInfoPtr& record, const QByteArray& png) override;
    void DecodeScreenshot(const TDeviceInfoPtr& record, const QByteArray& png,
                          std::function<void(bool shown)> done) override;
    bool BeginListing() override { return !bRefreshDevice.exchange(true); }
    void EndListing() override;
    void ScreenshotRoundDone() override;
    void SetMonitorRunning(bool running) override { bMonitorRunning = running; }

    // The adb program that starts the server when none runs.
    void SetAdbProgram(const QString& program);
    // Under the lock.
    TAdbClient AdbLocked() const;
    bool IsRegisteredLocked(const TDeviceInfoPtr& info) const { return DeviceList.contains(info); }
    // Queues f for the owner's thread; dropped when the owner is gone. Calls queued
    // from one thread run in the order they were queued.
    void Post(std::function<void(TDevice*)> f);
    // Something that paces the screenshots changed: the monitor looks again now.
    // Not under the registry lock.
    void PaceChanged();

    // Under DeviceRegistryLock().
    TDeviceList DeviceList;
    QString ProgramDir;
    QString ResPathName = QStringLiteral("syncfile");
    QString DeviceImagePath;
    QImage DefaultImage;
    TTileStateTexts StateTexts = BuiltInTileStateTexts(TTileLanguage::English);
    int ThreadCount = 10;
    int QueryLimitMs = 10000;
    int ShotLimitMs = 20000;
    std::shared_ptr<const TUsbMapping> UsbMapping;
    // The latest screenshot tile of every slot, shown again when a tablet that was
    // not ready is ready again.
    QHash<int, QImage> LastShots;
    // Transfers running per link (BeginLinkTransfer); links without one are left out.
    QHash<QString, int> LinkTransfers;
    qint64 ShotBudgetBytes = qint64(kDefaultScreenshotKbPerLink) * 1000;
    QHash<QString, TTileView> TileViews;
    // Under StatsMutex: what the screenshots cost (ScreenshotStats).
    QMutex StatsMutex;
    TDevice::TScreenshotStats Stats;

    std::atomic_bool bRefreshDevice{false};
    std::atomic_bool bMonitorRunning{false};
    std::atomic_int NextImageIndex{0};
    // Counts the changes of the record list (added or removed records).
    std::atomic_int Generation{0};
    // Counts the changes of what paces the screenshots.
    std::atomic_int PaceGenerationCount{0};

    // The registry object that receives the queued calls; null once it is gone.
    QMutex OwnerMutex;
    TDevice* Owner = nullptr;
    TDeviceMonitorRunner Monitor;

private:
    // The tile a record shows in its present state (not for dcReady records).
    QImage StateTileOf(const TDeviceInfo& info, const QImage& defaultImage, const TTileStateTexts& texts) const;

    QMutex m_HostMutex;
    std::shared_ptr<TAdbHost> m_Host;
    QString m_strAdbProgram = QStringLiteral("adb");

public:
    // Decodes and composes screenshots; as many threads as the machine has cores.
    // Last, so that it is gone (its tasks ended) before what they use.
    QThreadPool DecodePool;
};

TDevice::TCore::TCore()
{
    DecodePool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
    // A hundred tablets' pictures may keep every core busy: the window comes first.
    DecodePool.setThreadPriority(QThread::LowestPriority);
}

void TDevice::TCore::Post(std::function<void(TDevice*)> f)
{
    PostTo(OwnerMutex, Owner, std::move(f));
}

std::shared_ptr<TAdbHost> TDevice::TCore::CurrentAdb()
{
    const quint16 port = AdbServerPort();
    QMutexLocker lock(&m_HostMutex);
    if (!m_Host || m_Host->Port() != port) {
        m_Host = TAdbHost::ForPort(port);
        m_Host->SetAdbProgram(m_strAdbProgram);
    }
    return m_Host;
}

void TDevice::TCore::SetAdbProgram(const QString& program)
{
    {
        QMutexLocker lock(&m_HostMutex);
        m_strAdbProgram = program;
    }
    CurrentAdb()->SetAdbProgram(program);
}

TAdbClient TDevice::TCore::AdbLocked() const
{
    // The host is looked up at each query of the client.
    return TAdbClient(ProgramDir, ResPathName);
}

TDeviceList TDevice::TCore::Records() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return DeviceList;
}

TDeviceRequestLimits TDevice::TCore::Limits() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return {QueryLimitMs, ShotLimitMs, ThreadCount};
}

TShotPaceInputs TDevice::TCore::PaceInputs() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    TShotPaceInputs inputs;
    inputs.BudgetBytesPerSecond = ShotBudgetBytes;
    for (auto it = LinkTransfers.cbegin(); it != LinkTransfers.cend(); ++it)
        inputs.BusyLinks.insert(it.key());
    inputs.Views = TileViews;
    return inputs;
}

void TDevice::TCore::PaceChanged()
{
    ++PaceGenerationCount;
    Monitor.Wake();
}

void TDevice::TCore::EndListing()
{
    bRefreshDevice = false;
    Post([](TDevice* device) { device->RefreshPassDone(); });
}

void TDevice::TCore::ScreenshotRoundDone()
{
    Post([](TDevice* device) { emit device->ImagePassFinished(); });
}

// ---- Records following adb's list ---------------------------------------------------

TDeviceList TDevice::TCore::ApplyListing(const QList<TDeviceListEntry>& entries)
{
    // One record per serial: adb may list two tablets of the same serial.
    QList<TDeviceListEntry> listed;
    QSet<QString> seen;
    for (const TDeviceListEntry& e : entries) {
        if (!seen.contains(e.Serial)) {
            seen.insert(e.Serial);
            listed.append(e);
        }
    }

    // What a new record needs, its tile picture included, found before the lock is
    // taken (the user-interface thread takes it for every lookup).
    QSet<QString> registered;
    std::shared_ptr<const TUsbMapping> mapping;
    QImage defaultImage;
    TTileStateTexts texts;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        for (const TDeviceInfoPtr& info : DeviceList)
            registered.insert(info->DeviceId);
        mapping = UsbMapping;
        defaultImage = DefaultImage;
        texts = StateTexts;
    }
    struct TNewInfo
    {
        int DeviceIndex = 0;
        QString NumberText;
        quint16 VendorId = 0;
        QString Link;
        QImage Image;
    };
    auto newInfoOf = [&](const TDeviceListEntry& entry) {
        TNewInfo extra{DeviceIndexOf(mapping.get(), entry.Serial), g_DeviceNumbers.NumberText(entry.Serial),
                       UsbVendorIdOf(entry.Serial), UsbLinkOf(entry.Serial), defaultImage};
        if (ConnectionOfAdbState(entry.State) != dcReady) {
            TDeviceInfo info;
            info.DeviceId = entry.Serial;
            info.Connection = ConnectionOfAdbState(entry.State);
            info.AdbState = entry.State;
            info.UsbVendorId = extra.VendorId;
            extra.Image = StateTileOf(info, defaultImage, texts);
        }
        return extra;
    };
    QHash<QString, TNewInfo> fresh;
    for (const TDeviceListEntry& e : listed) {
        if (!registered.contains(e.Serial))
            fresh.insert(e.Serial, newInfoOf(e));
    }

    TDeviceList added;
    TDeviceList changed;
    QList<TDeviceTile> tiles;
    {
        // The queued calls go out under the lock, so that changes made side by side
        // (the monitor and a pass) are announced in the order they were made.
        QMutexLocker lock(&DeviceRegistryLock());
        for (qsizetype i = DeviceList.size() - 1; i >= 0 && !g_bClosing; --i) {
            const QString serial = DeviceList[i]->DeviceId;
            if (seen.contains(serial))
                continue;
            LastShots.remove(DeviceList[i]->ImageIndex);
            DeviceList.removeAt(i);
            ++Generation;
            Post([serial](TDevice* device) {
                device->DeleteDeviceItem(serial);
                emit device->DeviceListChanged();
            });
        }
        for (qsizetype j = listed.size() - 1; j >= 0 && !g_bClosing; --j) {
            const TDeviceListEntry& entry = listed[j];
            const TDeviceConnection connection = ConnectionOfAdbState(entry.State);
            TDeviceInfoPtr known;
            for (const TDeviceInfoPtr& info : DeviceList) {
                if (info->DeviceId == entry.Serial) {
                    known = info;
                    break;
                }
            }
            if (known) {
                const TDeviceConnection now = known->Connection;
                known->AdbState = entry.State;
                // adb calls a hung tablet "device": it stays not responding until it answers.
                const bool keep = now == connection || (now == dcNotResponding && connection == dcReady);
                if (!keep) {
                    known->Connection = connection;
                    changed.append(known);
                }
                continue;
            }
            // Registered at the snapshot but removed since by a listing applied beside
            // this one: looked up now (rare; neither lookup takes the registry lock).
            const auto found = fresh.constFind(entry.Serial);
            const TNewInfo extra = found != fresh.constEnd() ? *found : newInfoOf(entry);
            auto info = std::make_shared<TDeviceInfo>();
            info->DeviceId = entry.Serial;
            info->DeviceIndex = extra.DeviceIndex;
            info->DeviceNo = DeviceNoFromText(extra.NumberText);
            info->ImageIndex = NextImageIndex++;
            info->Connection = connection;
            info->AdbState = entry.State;
            info->UsbVendorId = extra.VendorId;
            info->Link = extra.Link;
            DeviceList.append(info);
            ++Generation;
            added.append(info);
            TDeviceTile tile;
            tile.DeviceId = info->DeviceId;
            tile.DeviceIndex = info->DeviceIndex;
            tile.NumberText = extra.NumberText;
            tile.ImageIndex = info->ImageIndex;
            tile.Connection = connection;
            tile.Image = extra.Image;
            tiles.append(tile);
        }
        if (!tiles.isEmpty()) {
            // One sort of the view for all of them; one notification per tablet.
            Post([tiles](TDevice* device) {
                device->AddDeviceItems(tiles);
                for (qsizetype k = 0; k < tiles.size(); ++k)
                    emit device->DeviceListChanged();
            });
        }
    }
    for (const TDeviceInfoPtr& record : changed)
        ChangeConnection(record, record->Connection);
    // A tablet that came back while a batch still holds it is busy under its new record too.
    for (const TDeviceInfoPtr& record : std::as_const(added))
        g_DeviceReservations.Track(record);
    return added;
}

void TDevice::TCore::ChangeConnection(const TDeviceInfoPtr& record, TDeviceConnection connection)
{
    TDeviceInfo copy;
    QImage defaultImage;
    QImage lastShot;
    TTileStateTexts texts;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        if (!IsRegisteredLocked(record))
            return;
        record->Connection = connection;
        copy = *record;
        defaultImage = DefaultImage;
        lastShot = LastShots.value(record->ImageIndex);
        texts = StateTexts;
    }
    const QImage image =
        connection == dcReady ? (lastShot.isNull() ? defaultImage : lastShot) : StateTileOf(copy, defaultImage, texts);
    QMutexLocker lock(&DeviceRegistryLock());
    // Another change may have come meanwhile: only the latest one is shown.
    if (!IsRegisteredLocked(record) || record->Connection != connection)
        return;
    const QString id = copy.DeviceId;
    const int slot = copy.ImageIndex;
    Post([id, slot, connection, image](TDevice* device) {
        device->ReplaceDeviceConnection(id, slot, connection, image);
    });
}

QImage TDevice::TCore::StateTileOf(const TDeviceInfo& info, const QImage& defaultImage,
                                   const TTileStateTexts& texts) const
{
    TTileState state;
    state.Connection = info.Connection;
    state.AdbState = info.AdbState;
    state.UsbVendorId = info.UsbVendorId;
    TTileTexts tileTexts;
    tileTexts.NumberText = g_DeviceNumbers.NumberText(info.DeviceId);
    tileTexts.DeviceName = info.DeviceName;
    tileTexts.Battery = info.Battery;
    return MakeStateTile(defaultImage, state, texts, tileTexts);
}

// ---- Details, battery, screenshots ----------------------------------------------------

bool TDevice::TCore::ApplyDetails(const TDeviceInfoPtr& record, const TAdbReply& reply, int* sdk)
{
    if (!reply.Ok())
        return false;
    const TDeviceDetails details = ParseDetailsAnswer(QString::fromUtf8(reply.Output));
    if (!details.Complete)
        return false;
    const QString id = record->DeviceId;  // never changes once registered
    if (details.Model.isEmpty())
        KestroTrace(QStringLiteral("Device: %1 get model failed!").arg(id));
    if (details.Vendor.isEmpty())
        KestroTrace(QStringLiteral("Device: %1 get vendor failed!").arg(id));
    if (sdk)
        *sdk = details.Sdk;
    QMutexLocker lock(&DeviceRegistryLock());
    if (!IsRegisteredLocked(record))
        return true;
    TDeviceInfo& rec = *record;
    if (rec.Model.isEmpty())
        rec.Model = details.Model;
    if (rec.Vendor.isEmpty())
        rec.Vendor = details.Vendor;
    // A name made while model and vendor were unknown stays "-".
    if (rec.DeviceName.isEmpty())
        rec.DeviceName = rec.Vendor + QLatin1Char('-') + rec.Model;
    if (rec.AndroidVer.isEmpty())
        rec.AndroidVer = details.AndroidVer;
    if (rec.Storage.isEmpty())
        rec.Storage = details.Storage;
    if (!details.Battery.isEmpty())
        rec.Battery = details.Battery;
    Post([id](TDevice* device) { device->UpdateDeviceItem(id); });
    return true;
}

bool TDevice::TCore::ApplyBattery(const TDeviceInfoPtr& record, const TAdbReply& reply)
{
    if (!reply.Succeeded()) {
        KestroTrace(QStringLiteral("Device: %1 get battery failed!").arg(record->DeviceId));
        return false;
    }
    const QString battery = ParseBattery(QString::fromUtf8(reply.Output));
    if (battery.isEmpty())
        return false;
    const QString id = record->DeviceId;
    QMutexLocker lock(&DeviceRegistryLock());
    if (!IsRegisteredLocked(record))
        return true;
    if (record->Battery != battery) {
        record->Battery = battery;
        Post([id](TDevice* device) { device->UpdateDeviceItem(id); });
    }
    return true;
}

bool TDevice::TCore::ShowScreenshot(const TDeviceInfoPtr& record, const QByteArray& png)
{
    if (g_bClosing)
        return false;
    TDeviceInfo info;
    QImage defaultImage;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        if (!IsRegisteredLocked(record))
            return false;
        info = *record;
        defaultImage = DefaultImage;
    }
    TTileTexts texts;
    texts.NumberText = g_DeviceNumbers.NumberText(info.DeviceId);
    texts.DeviceName = info.DeviceName;
    texts.Battery = info.Battery;
    const QImage picture = MakeDeviceImageFromData(png, defaultImage, true, texts);
    if (picture.isNull())
        return false;
    const QString id = info.DeviceId;
    const int slot = info.ImageIndex;
    QMutexLocker lock(&DeviceRegistryLock());
    if (!IsRegisteredLocked(record))
        return false;
    LastShots.insert(slot, picture);
    // A tablet that stopped being ready meanwhile keeps its state tile; the picture
    // shows once it is ready again.
    if (record->Connection != dcReady)
        return false;
    Post([id, slot, picture](TDevice* device) { device->ReplaceDeviceImage(id, slot, picture); });
    return true;
}

void TDevice::TCore::DecodeScreenshot(const TDeviceInfoPtr& record, const QByteArray& png,
                                      std::function<void(bool shown)> done)
{
    const QString link = LinkOf(TDeviceInfo::CopyOf(record));
    {
        QMutexLocker lock(&StatsMutex);
        Stats.BytesPerLink[link] += png.size();
    }
    // The pool is the core's own: destroying the core waits for its tasks.
    DecodePool.start([this, record, png, done = std::move(done)] {
        const TWorkerGuard running;
        // QThread's lowest priority does not lower a normal thread on every system.
        platform::LowerCurrentThreadPriority();
        bool shown = false;
        QElapsedTimer decoding;
        decoding.start();
        try {
            shown = ShowScreenshot(record, png);
        } catch (const std::exception& e) {
            KestroTrace(QStringLiteral("Get device image work thread error: ") + QString::fromLocal8Bit(e.what()));
        }
        {
            QMutexLocker lock(&StatsMutex);
            ++Stats.Pictures;
            Stats.DecodeNs += decoding.nsecsElapsed();
        }
        done(shown);
    });
}

// ---- TDevice: settings and records ----------------------------------------------

TDevice::TDevice(const QString& strDeviceImagePath, QObject* parent)
    : QObject(parent), m_Core(std::make_shared<TCore>())
{
    m_Core->DeviceImagePath = strDeviceImagePath;
    if (!m_Core->DeviceImagePath.isEmpty() && !m_Core->DeviceImagePath.endsWith(QLatin1Char('/')))
        m_Core->DeviceImagePath += QLatin1Char('/');
    m_Core->Owner = this;
    m_ListModel = new TDeviceListModel(this);

    m_TimerRefreshDevice = new QTimer(this);
    m_TimerRefreshDevice->setInterval(100);
    connect(m_TimerRefreshDevice, &QTimer::timeout, this, &TDevice::TimerRefreshDeviceTimer);

    if (g_UsbMonitor) {
        connect(g_UsbMonitor, &TUSB::OnUSBArrival, this, &TDevice::DoUsbArrival);
        connect(g_UsbMonitor, &TUSB::OnUSBRemove, this, &TDevice::DoUsbRemove);
    }
}

TDevice::~TDevice()
{
    StopMonitor();
    m_Core->Monitor.Destroy();
    {
        QMutexLocker lock(&m_Core->OwnerMutex);
        m_Core->Owner = nullptr;
    }
    // Screenshots waiting to be decoded are of no use any more; the one or two being
    // decoded take milliseconds.
    m_Core->DecodePool.clear();
    m_Core->DecodePool.waitForDone();
}

void TDevice::SetProgramDir(const QString& dir)
{
    {
        QMutexLocker lock(&DeviceRegistryLock());
        m_Core->ProgramDir = dir;
    }
    // The adb of the program folder starts the server when none runs.
    m_Core->SetAdbProgram(AdbProgramFor(dir));
}

void TDevice::SetResPathName(const QString& name)
{
    QMutexLocker lock(&DeviceRegistryLock());
    m_Core->ResPathName = name;
}

void TDevice::SetThreadCount(int count)
{
    QMutexLocker lock(&DeviceRegistryLock());
    m_Core->ThreadCount = std::clamp(count, 3, 100);
}

int TDevice::ThreadCount() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return m_Core->ThreadCount;
}

QString TDevice::DeviceImagePath() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return m_Core->DeviceImagePath;
}

void TDevice::SetDeviceDefaultImage(const QImage& image)
{
    QMutexLocker lock(&DeviceRegistryLock());
    m_Core->DefaultImage = image;
}

QImage TDevice::DeviceDefaultImage() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return m_Core->DefaultImage;
}

void TDevice::SetTileStateTexts(const TTileStateTexts& texts)
{
    TDeviceList waiting;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        m_Core->StateTexts = texts;
        for (const TDeviceInfoPtr& info : m_Core->DeviceList) {
            if (!info->CanTakeBatch())
                waiting.append(info);
        }
    }
    // The list and the compact tiles name the states in the same words.
    TTileWords words = m_ListModel->Words();
    words.States = texts;
    m_ListModel->SetWords(words);
    // Their tiles in the new words.
    for (const TDeviceInfoPtr& info : waiting)
        m_Core->ChangeConnection(info, info->Connection);
}

void TDevice::SetRequestLimits(int queryMs, int screenshotMs)
{
    QMutexLocker lock(&DeviceRegistryLock());
    m_Core->QueryLimitMs = qMax(1, queryMs);
    m_Core->ShotLimitMs = qMax(1, screenshotMs);
}

std::shared_ptr<TAdbHost> TDevice::Host() const
{
    return m_Core->CurrentAdb();
}

TAdbClient TDevice::Adb() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return m_Core->AdbLocked();
}

TDeviceInfoPtr TDevice::GetDeviceById(const QString& strDeviceId) const
{
    QMutexLocker lock(&DeviceRegistryLock());
    for (const TDeviceInfoPtr& info : m_Core->DeviceList) {
        if (info->DeviceId == strDeviceId)
            return info;
    }
    return nullptr;
}

TDeviceList TDevice::Devices() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return m_Core->DeviceList;
}

int TDevice::DeviceCount() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return int(m_Core->DeviceList.size());
}

void TDevice::CopyDeviceInfo(const TDeviceInfo& Src, TDeviceInfo& Dst)
{
    const int index = Dst.DeviceIndex;
    const int number = Dst.DeviceNo;
    Dst = Src;
    Dst.DeviceIndex = index;
    Dst.DeviceNo = number;
}

void TDevice::SetDeviceState(std::unique_ptr<TDeviceList> DeviceList)
{
    if (DeviceList)
        SetDeviceState(*DeviceList);
}

void TDevice::SetDeviceState(const TDeviceList& DeviceList)
{
    g_DeviceReservations.Release(DeviceList);
}

void TDevice::SetDeviceNumberText(const QString& strDeviceId, const QString& text)
{
    m_ListModel->SetDeviceNumberText(strDeviceId, text);
}

void TDevice::SortDevices()
{
    m_ListModel->Sort();
}

// ---- Tablet operations --------------------------------------------------------

bool TDevice::RemoteControl(const QString& strDeviceId) const
{
    return Adb().RemoteControl(strDeviceId);
}

// ---- USB ------------------------------------------------------------------------

void TDevice::LoadUsbMapping(const QString& strConfigFile)
{
    // Created once: later edits of the [USB] section take effect at the next start.
    QMutexLocker lock(&DeviceRegistryLock());
    if (!m_Core->UsbMapping)
        m_Core->UsbMapping = std::make_shared<const TUsbMapping>(strConfigFile);
}

void TDevice::LoadUsbDevice()
{
    // A whole new tree replaces the old one; a refresh pass reading a snapshot keeps its own.
    g_UsbTree.Reload();
    // adb may have listed a tablet before its USB arrival was read: its port is known now.
    std::shared_ptr<const TUsbMapping> mapping;
    TDeviceList unplaced;
    TDeviceList all;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        mapping = m_Core->UsbMapping;
        all = m_Core->DeviceList;
        for (const TDeviceInfoPtr& info : m_Core->DeviceList) {
            if (info->DeviceIndex == 0)
                unplaced.append(info);
        }
    }
    // A tablet moved to another hub between two listings keeps its record: its link is
    // read again for every tablet the tree finds (one that it lost keeps the last one).
    bool linksMoved = false;
    for (const TDeviceInfoPtr& info : all) {
        const QString link = UsbLinkOf(info->DeviceId);
        if (link.isEmpty())
            continue;
        QMutexLocker lock(&DeviceRegistryLock());
        linksMoved = linksMoved || info->Link != link;
        info->Link = link;
    }
    if (linksMoved)
        m_Core->PaceChanged();
    for (const TDeviceInfoPtr& info : unplaced) {
        const int index = DeviceIndexOf(mapping.get(), info->DeviceId);
        const quint16 vendor = UsbVendorIdOf(info->DeviceId);
        if (index == 0 && vendor == 0)
            continue;
        {
            QMutexLocker lock(&DeviceRegistryLock());
            if (info->DeviceIndex == 0)
                info->DeviceIndex = index;
            if (info->UsbVendorId == 0)
                info->UsbVendorId = vendor;
        }
        if (index != 0)
            m_ListModel->SetTileDeviceIndex(info->DeviceId, index);
    }
}

void TDevice::BeginLinkTransfer(const QString& link)
{
    {
        QMutexLocker lock(&DeviceRegistryLock());
        if (++m_Core->LinkTransfers[link] > 1)
            return;
    }
    m_Core->PaceChanged();  // the link is busy now
}

void TDevice::EndLinkTransfer(const QString& link)
{
    {
        QMutexLocker lock(&DeviceRegistryLock());
        const auto found = m_Core->LinkTransfers.find(link);
        if (found == m_Core->LinkTransfers.end())
            return;
        if (--found.value() > 0)
            return;
        m_Core->LinkTransfers.erase(found);
    }
    m_Core->PaceChanged();  // the link is free again
}

void TDevice::SetScreenshotBudgetPerLink(int kbPerSecond)
{
    const qint64 bytes = qint64(std::clamp(kbPerSecond, kMinScreenshotKbPerLink, kMaxScreenshotKbPerLink)) * 1000;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        if (m_Core->ShotBudgetBytes == bytes)
            return;
        m_Core->ShotBudgetBytes = bytes;
    }
    m_Core->PaceChanged();
}

qint64 TDevice::ScreenshotBudgetPerLink() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return m_Core->ShotBudgetBytes;
}

void TDevice::SetTileViews(const QHash<QString, TTileView>& views)
{
    {
        QMutexLocker lock(&DeviceRegistryLock());
        if (m_Core->TileViews == views)
            return;
        m_Core->TileViews = views;
    }
    m_Core->PaceChanged();
}

TDevice::TScreenshotStats TDevice::ScreenshotStats() const
{
    QMutexLocker lock(&m_Core->StatsMutex);
    return m_Core->Stats;
}

QHash<QString, TTileView> TDevice::TileViews() const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return m_Core->TileViews;
}

bool TDevice::IsLinkBusy(const QString& link) const
{
    QMutexLocker lock(&DeviceRegistryLock());
    return m_Core->LinkTransfers.contains(link);
}

int TDevice::GetDeviceIndex(const QString& strDeviceId) const
{
    std::shared_ptr<const TUsbMapping> mapping;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        mapping = m_Core->UsbMapping;
    }
    return DeviceIndexOf(mapping.get(), strDeviceId);
}

// ---- Monitor and timers (user-interface thread) --------------------------------------

void TDevice::StartMonitor()
{
    m_bMonitorOn = true;
    m_TimerRefreshDevice->setInterval(kFirstRefreshMs);
    m_TimerRefreshDevice->start();
    m_Core->Monitor.Start(m_Core, m_Core->CurrentAdb());
}

void TDevice::StopMonitor()
{
    m_bMonitorOn = false;
    m_TimerRefreshDevice->stop();
    m_Core->bMonitorRunning = false;
    m_Core->Monitor.Stop();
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
    std::shared_ptr<TCore> core = m_Core;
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

bool TDevice::IsRefreshRunning() const
{
    return m_Core->bRefreshDevice;
}

bool TDevice::IsMonitorRunning() const
{
    return m_Core->bMonitorRunning;
}

void TDevice::TimerRefreshDeviceTimer()
{
    if (m_Core->bRefreshDevice)
        return;  // the timer stays armed and ticks again
    m_TimerRefreshDevice->setInterval(kRefreshIntervalMs);
    m_TimerRefreshDevice->stop();
    if (m_Core->bMonitorRunning) {
        m_Core->Monitor.ListNow();
        return;
    }
    std::shared_ptr<TCore> core = m_Core;
    StartOneShot([core] { RunListingPass(*core); });
}

void TDevice::RefreshPassDone()
{
    // Armed again with whatever interval it has now (30 s unless a USB event changed it).
    if (m_bMonitorOn && !m_TimerRefreshDevice->isActive())
        m_TimerRefreshDevice->start();
    emit RefreshPassFinished();
}

void TDevice::RunRefreshPass()
{
    RunListingPass(*m_Core);
}

void TDevice::RunImagePass()
{
    RunScreenshotPass(*m_Core);
}

// ---- Tiles (user-interface thread) -------------------------------------------------

void TDevice::AddDeviceItems(const QList<TDeviceTile>& tiles)
{
    m_ListModel->AddTiles(tiles);
    for (const TDeviceTile& tile : tiles)
        emit DeviceAdded(tile.DeviceId);
}

void TDevice::DeleteDeviceItem(const QString& strDeviceId)
{
    if (m_ListModel->RemoveTile(strDeviceId))
        emit DeviceRemoved(strDeviceId);
}

void TDevice::UpdateDeviceItem(const QString& strDeviceId)
{
    if (const TDeviceInfoPtr info = GetDeviceById(strDeviceId)) {
        const TDeviceInfo copy = TDeviceInfo::CopyOf(info);
        m_ListModel->SetTileDetails(strDeviceId, copy.DeviceName, copy.Battery);
    }
    m_ListModel->UpdateTile(strDeviceId);
    emit DeviceDetailsChanged(strDeviceId);
}

void TDevice::ReplaceDeviceImage(const QString& strDeviceId, int imageIndex, const QImage& image)
{
    if (m_ListModel->SetTileImage(imageIndex, image))
        emit DeviceImageChanged(strDeviceId, image);
}

void TDevice::ReplaceDeviceConnection(const QString& strDeviceId, int imageIndex, TDeviceConnection connection,
                                      const QImage& image)
{
    if (m_ListModel->SetTileConnection(imageIndex, connection, image))
        emit DeviceConnectionChanged(strDeviceId);
}

QImage TDevice::MakeDeviceImage(const QString& FileName, const QImage& DefaultImage, bool Centre,
                                const TDeviceInfo& Info)
{
    TTileTexts texts;
    texts.NumberText = g_DeviceNumbers.NumberText(Info.DeviceId);
    texts.DeviceName = Info.DeviceName;
    texts.Battery = Info.Battery;
    return ::MakeDeviceImage(FileName, DefaultImage, Centre, texts);
}
