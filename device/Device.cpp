#include "Device.h"

#include "DeviceCore.h"
#include "DeviceImage.h"
#include "DeviceModel.h"
#include "DeviceMonitor.h"
#include "DeviceNo.h"
#include "DeviceNumbers.h"
#include "DeviceReservation.h"
#include "HubIndex.h"
#include "Lifecycle.h"
#include "Log.h"
#include "UsbMapping.h"
#include "UsbMonitor.h"
#include "UsbUtils.h"

#include <QDir>
#include <QMutexLocker>
#include <QSet>
#include <QTimer>

TDevice* g_Device = nullptr;

QMutex& DeviceRegistryLock()
{
    static QMutex lock;
    return lock;
}

TDeviceCore::TDeviceCore()
{
    DecodePool.setMaxThreadCount(qMax(1, QThread::idealThreadCount()));
    // A hundred tablets' pictures may keep every core busy: the window comes first.
    DecodePool.setThreadPriority(QThread::LowestPriority);
}

TDeviceCore::~TDeviceCore() = default;

namespace {

// Queues f for target's thread while target, read under mutex, still exists: its
// destruction clears the pointer under the same mutex, and Qt drops what was queued
// for an object that is gone.
template <typename T>
void PostTo(QMutex& mutex, T* const& target, std::function<void(T*)> f)
{
    QMutexLocker lock(&mutex);
    if (!target)
        return;
    T* object = target;
    QMetaObject::invokeMethod(object, [object, f = std::move(f)] { f(object); }, Qt::QueuedConnection);
}

} // namespace

void TDeviceCore::Post(std::function<void(TDevice*)> f)
{
    PostTo(OwnerMutex, Owner, std::move(f));
}

void TDeviceCore::PostToMonitor(std::function<void(TDeviceMonitor*)> f)
{
    PostTo(MonitorMutex, Monitor, std::move(f));
}

std::shared_ptr<TAdbHost> TDeviceCore::CurrentHost()
{
    const quint16 port = AdbServerPort();
    QMutexLocker lock(&m_HostMutex);
    if (!m_Host || m_Host->Port() != port) {
        m_Host = TAdbHost::ForPort(port);
        m_Host->SetAdbProgram(m_strAdbProgram);
    }
    return m_Host;
}

void TDeviceCore::SetAdbProgram(const QString& program)
{
    {
        QMutexLocker lock(&m_HostMutex);
        m_strAdbProgram = program;
    }
    CurrentHost()->SetAdbProgram(program);
}

TAdbClient TDeviceCore::AdbLocked() const
{
    // The host is looked up at each query of the client.
    return TAdbClient(ProgramDir, ResPathName);
}

QString AnswerText(const TAdbReply& reply)
{
    if (!reply.Ok())
        return QStringLiteral("error: ") + reply.ErrorText;
    return QString::fromUtf8(reply.Output);
}

// ---- Records following adb's list ---------------------------------------------------

TDeviceList TDeviceCore::ApplyListing(const QList<TDeviceListEntry>& entries)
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
        QImage Image;
    };
    auto newInfoOf = [&](const TDeviceListEntry& entry) {
        TNewInfo extra{DeviceIndexOf(mapping.get(), entry.Serial), g_DeviceNumbers.NumberText(entry.Serial),
                       UsbVendorIdOf(entry.Serial), defaultImage};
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
            ++ListGeneration;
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
            DeviceList.append(info);
            ++ListGeneration;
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

void TDeviceCore::ChangeConnection(const TDeviceInfoPtr& record, TDeviceConnection connection)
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
    const QImage image = connection == dcReady ? (lastShot.isNull() ? defaultImage : lastShot)
                                               : StateTileOf(copy, defaultImage, texts);
    QMutexLocker lock(&DeviceRegistryLock());
    // Another change may have come meanwhile: only the latest one is shown.
    if (!IsRegisteredLocked(record) || record->Connection != connection)
        return;
    const QString id = copy.DeviceId;
    const int slot = copy.ImageIndex;
    Post([id, slot, connection, image](TDevice* device) { device->ReplaceDeviceConnection(id, slot, connection, image); });
}

QImage TDeviceCore::StateTileOf(const TDeviceInfo& info, const QImage& defaultImage,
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

bool TDeviceCore::ApplyDetails(const TDeviceInfoPtr& record, const TAdbReply& reply, int* pSdk)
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
    if (pSdk)
        *pSdk = details.Sdk;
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

bool TDeviceCore::ApplyBattery(const TDeviceInfoPtr& record, const TAdbReply& reply)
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

bool TDeviceCore::ShowScreenshot(const TDeviceInfoPtr& record, const QByteArray& png)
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

// ---- TDeviceInfo ------------------------------------------------------------

TDeviceInfo::TDeviceInfo(const TDeviceInfo& other)
{
    *this = other;
}

TDeviceInfo& TDeviceInfo::operator=(const TDeviceInfo& other)
{
    if (this == &other)
        return *this;
    DeviceIndex = other.DeviceIndex;
    DeviceNo = other.DeviceNo;
    TDevice::CopyDeviceInfo(other, *this);
    return *this;
}

// ---- TDevice: settings and records ----------------------------------------------

TDevice::TDevice(const QString& strDeviceImagePath, QObject* parent)
    : QObject(parent), m_Core(std::make_shared<TDeviceCore>())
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
    DestroyDeviceMonitor(m_Core);
    {
        QMutexLocker lock(&m_Core->OwnerMutex);
        m_Core->Owner = nullptr;
    }
    // Screenshots waiting to be decoded are of no use any more; the one or two being
    // decoded take milliseconds. Waited for here, so that no decoding task is left
    // holding the shared state (it would then be destroyed on the pool's own thread).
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
    return m_Core->CurrentHost();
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

TDeviceInfo TDevice::CopyOf(const TDeviceInfoPtr& info)
{
    if (!info)
        return {};
    QMutexLocker lock(&DeviceRegistryLock());
    return *info;
}

void TDevice::CopyDeviceInfo(const TDeviceInfo& Src, TDeviceInfo& Dst)
{
    Dst.Connection = Src.Connection.load();
    Dst.AdbState = Src.AdbState;
    Dst.UsbVendorId = Src.UsbVendorId;
    Dst.DeviceId = Src.DeviceId;
    Dst.DeviceState = Src.DeviceState.load();
    Dst.DeviceName = Src.DeviceName;
    Dst.Model = Src.Model;
    Dst.Vendor = Src.Vendor;
    Dst.AndroidVer = Src.AndroidVer;
    Dst.Battery = Src.Battery;
    Dst.Storage = Src.Storage;
    Dst.ImageIndex = Src.ImageIndex;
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

bool TDevice::CreatePath(const QString& strDeviceId, const QString& strPath) const
{
    return Adb().CreatePath(strDeviceId, strPath);
}

bool TDevice::InstallApp(const QString& strDeviceId, const QString& strFileName) const
{
    return Adb().InstallApp(strDeviceId, strFileName);
}

bool TDevice::UninstallApp(const QString& strDeviceId, const QString& strPackageName) const
{
    return Adb().UninstallApp(strDeviceId, strPackageName);
}

bool TDevice::PushFile(const QString& strDeviceId, const QString& strFileName) const
{
    return Adb().PushFile(strDeviceId, strFileName);
}

bool TDevice::DelFile(const QString& strDeviceId, const QString& strFileName) const
{
    return Adb().DelFile(strDeviceId, strFileName);
}

bool TDevice::Shutdown(const QString& strDeviceId) const
{
    return Adb().Shutdown(strDeviceId);
}

bool TDevice::LightScreen(const QString& strDeviceId) const
{
    return Adb().LightScreen(strDeviceId);
}

bool TDevice::RemoteControl(const QString& strDeviceId) const
{
    return Adb().RemoteControl(strDeviceId);
}

QList<TAppInfo> TDevice::GetAppList(const QString& strDeviceId) const
{
    return Adb().GetAppList(strDeviceId);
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
    {
        QMutexLocker lock(&DeviceRegistryLock());
        mapping = m_Core->UsbMapping;
        for (const TDeviceInfoPtr& info : m_Core->DeviceList) {
            if (info->DeviceIndex == 0)
                unplaced.append(info);
        }
    }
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

int TDevice::GetDeviceIndex(const QString& strDeviceId) const
{
    std::shared_ptr<const TUsbMapping> mapping;
    {
        QMutexLocker lock(&DeviceRegistryLock());
        mapping = m_Core->UsbMapping;
    }
    return DeviceIndexOf(mapping.get(), strDeviceId);
}

int DeviceIndexOf(const TUsbMapping* mapping, const QString& serial)
{
    const std::shared_ptr<const TUsbTree> tree = g_UsbTree.Snapshot();
    if (!tree)
        return 0;
    return ComputeDeviceIndex(*tree, serial, mapping);
}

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
        const TDeviceInfo copy = CopyOf(info);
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
