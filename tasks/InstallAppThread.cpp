#include "InstallAppThread.h"

#include <QFileInfo>

TInstallAppThread::TInstallAppThread(TDeviceList DeviceList, const QString& strPath, const QStringList& FileList,
                                     const TAdbClient& Adb, int nThreadCount)
    : m_DeviceList(std::make_unique<TDeviceList>(std::move(DeviceList))),
      m_strPath(strPath),
      m_FileList(FileList),
      m_Adb(Adb),
      m_nThreadCount(qMax(1, nThreadCount))
{
}

TInstallAppThread::~TInstallAppThread() = default;

void TInstallAppThread::Execute()
{
    // Local check, from the last item to the first: a missing APK becomes one
    // failed task of its own and is left out for every tablet.
    for (qsizetype i = m_FileList.size() - 1; i >= 0; --i) {
        if (!Running() || ProgramClosing())
            break;
        const QString name = m_FileList.at(i);
        const QString file = AppLibraryFile(m_strPath, m_Adb.ResPathName(), name);
        if (QFileInfo(file).isFile())
            continue;
        m_FileList.removeAt(i);
        RunTaskStep(name, FormatText(CatalogueText(&TSrsLanguage::SystemPromptDetectApkExists), name), [&] {
            return TStepResult{false, QStringLiteral("Not in the app library: ") + file};
        });
    }

    // One worker per tablet, each with its own copy of the items; the gate lets
    // the first nThreadCount of them work and the others follow in list order.
    const auto gate = std::make_shared<TWorkerGate>(m_nThreadCount);
    qsizetype started = 0;
    for (const TDeviceInfoPtr& device : *m_DeviceList) {
        if (!Running() || ProgramClosing())
            break;
        auto* worker = new TInstallAppExecThread(device, m_strPath, m_FileList, m_Adb, gate);
        worker->Start();
        ++started;
    }
    // A tablet that got no worker would otherwise stay busy.
    for (qsizetype i = started; i < m_DeviceList->size(); ++i) {
        if (const TDeviceInfoPtr& device = m_DeviceList->at(i))
            device->DeviceState = dsIdle;
    }

    if (m_InstallAppFinished)
        m_InstallAppFinished(std::move(m_DeviceList));
}

TInstallAppExecThread::TInstallAppExecThread(TDeviceInfoPtr DeviceInfo, const QString& strPath,
                                             const QStringList& FileList, const TAdbClient& Adb,
                                             std::shared_ptr<TWorkerGate> Gate)
    : TDeviceExecThread(std::move(DeviceInfo), strPath, FileList, Adb, std::move(Gate))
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
        RunTaskStep(name, taskName, [&] {
            TStepResult result;
            result.Ok = m_Adb.InstallApp(info.DeviceId, file, &result.Output);
            return result;
        });
    }
}
