#include "Device.h"

#include "DeviceCore.h"
#include "DeviceImage.h"
#include "DeviceModel.h"
#include "DeviceNumbers.h"
#include "HubIndex.h"
#include "Lifecycle.h"
#include "UsbMapping.h"
#include "UsbMonitor.h"
#include "UsbUtils.h"

#include <QDir>
#include <QMutexLocker>
#include <QTimer>

TDevice* g_Device = nullptr;

QMutex& DeviceRegistryLock()
{
    static QMutex lock;
    return lock;
}

void TDeviceCore::Post(std::function<void(TDevice*)> f)
{
    QMutexLocker lock(&OwnerMutex);
    if (!Owner)
        return;
    TDevice* owner = Owner;
    QMetaObject::invokeMethod(owner, [owner, f = std::move(f)] { f(owner); }, Qt::QueuedConnection);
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
    m_TimerGetDeviceImage = new QTimer(this);
    m_TimerGetDeviceImage->setInterval(1000);
    connect(m_TimerGetDeviceImage, &QTimer::timeout, this, &TDevice::TimerGetDeviceImageTimer);

    if (g_UsbMonitor) {
        connect(g_UsbMonitor, &TUSB::OnUSBArrival, this, &TDevice::DoUsbArrival);
        connect(g_UsbMonitor, &TUSB::OnUSBRemove, this, &TDevice::DoUsbRemove);
    }
}

TDevice::~TDevice()
{
    StopMonitor();
    QMutexLocker lock(&m_Core->OwnerMutex);
    m_Core->Owner = nullptr;
}

void TDevice::SetProgramDir(const QString& dir)
{
    QMutexLocker lock(&DeviceRegistryLock());
    m_Core->ProgramDir = dir;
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

void TDevice::SetSequentialPasses(bool sequential)
{
    QMutexLocker lock(&DeviceRegistryLock());
    m_Core->Sequential = sequential;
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
    for (const TDeviceInfoPtr& info : DeviceList) {
        if (info)
            info->DeviceState = dsIdle;
    }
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

// ---- Tiles (user-interface thread) -------------------------------------------------

void TDevice::AddDeviceItem(const TDeviceInfo& Info, const QString& numberText, const QImage& image)
{
    TDeviceTile tile;
    tile.DeviceId = Info.DeviceId;
    tile.DeviceIndex = Info.DeviceIndex;
    tile.NumberText = numberText;
    tile.ImageIndex = Info.ImageIndex;
    tile.Image = image;
    m_ListModel->AddTile(tile);
    emit DeviceAdded(Info.DeviceId);
}

void TDevice::DeleteDeviceItem(const QString& strDeviceId)
{
    if (m_ListModel->RemoveTile(strDeviceId))
        emit DeviceRemoved(strDeviceId);
}

void TDevice::UpdateDeviceItem(const QString& strDeviceId)
{
    m_ListModel->UpdateTile(strDeviceId);
    emit DeviceDetailsChanged(strDeviceId);
}

void TDevice::ReplaceDeviceImage(const QString& strDeviceId, int imageIndex, const QImage& image)
{
    if (m_ListModel->SetTileImage(imageIndex, image))
        emit DeviceImageChanged(strDeviceId, image);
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
