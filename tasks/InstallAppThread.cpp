#include "InstallAppThread.h"

#include <QFileInfo>

namespace {

// An APK is in the library when its stored file is there.
const TLibraryRule kAppLibrary{
    .LocalPath = AppLibraryFile,
    .IsPresent = [](const QString& file) { return QFileInfo(file).isFile(); },
    .MissingText = &TSrsLanguage::SystemPromptDetectApkExists,
    .MissingDetail = "Not in the app library: ",
};

} // namespace

TInstallAppThread::TInstallAppThread(TDeviceList DeviceList, const QString& strPath, const QStringList& FileList,
                                     const TAdbClient& Adb, int nThreadCount)
    : TDispatchThread(std::move(DeviceList), strPath, FileList, Adb, nThreadCount, kAppLibrary)
{
}

TInstallAppThread::~TInstallAppThread() = default;

TDeviceExecThread* TInstallAppThread::CreateWorker(const TDeviceInfoPtr& device, std::shared_ptr<TWorkerGate> gate)
{
    return new TInstallAppExecThread(device, m_strPath, m_FileList, m_Adb, std::move(gate), Batch());
}

TInstallAppExecThread::TInstallAppExecThread(TDeviceInfoPtr DeviceInfo, const QString& strPath,
                                             const QStringList& FileList, const TAdbClient& Adb,
                                             std::shared_ptr<TWorkerGate> Gate, TBatchControlPtr Batch)
    : TDeviceExecThread(std::move(DeviceInfo), strPath, FileList, Adb, std::move(Gate), std::move(Batch))
{
}

void TInstallAppExecThread::ExecuteItems()
{
    for (const QString& name : std::as_const(m_FileList)) {
        if (!MayGoOn())
            break;
        // Name and number as they are now; the sentence in the language of now.
        const TDeviceInfo info = TDevice::CopyOf(m_DeviceInfo);
        const QString taskName = DeviceTaskName(
            info.DeviceNo,
            FormatText(CatalogueText(&TSrsLanguage::SystemPromptInstallAppToDevice), name, info.DeviceName));
        const QString file = AppLibraryFile(m_strPath, m_Adb.ResPathName(), name);
        RunTaskStep(Batch(), name, taskName, [&] {
            QString output;
            const bool ok = m_Adb.InstallApp(info.DeviceId, file, &output);
            return AnsweringStep(ok, output);
        });
    }
}
