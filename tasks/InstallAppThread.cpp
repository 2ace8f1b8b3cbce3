#include "tasks/InstallAppThread.h"

#include "foundation/RunControl.h"

#include <QFileInfo>

namespace {

// An APK is in the library when its stored file is there.
const TLibraryRule kAppLibrary{
    .LocalPath = AppLibraryFile,
    .IsPresent = [](const QString& file) { return QFileInfo(file).isFile(); },
    .MissingText = TTextId::SystemPromptDetectApkExists,
    .MissingDetail = "Not in the app library: ",
};

}  // namespace

TInstallAppThread::TInstallAppThread(TDeviceList DeviceList, const QString& strPath, const QStringList& FileList,
                                     const TAdbClient& Adb, int nThreadCount)
    : TDispatchThread(std::move(DeviceList), strPath, FileList, Adb, nThreadCount, kAppLibrary)
{
}

TInstallAppThread::~TInstallAppThread() = default;

TDeviceExecThread* TInstallAppThread::CreateWorker(const TDeviceInfoPtr& device, const QStringList& items,
                                                   std::shared_ptr<TWorkerGate> gate)
{
    return new TInstallAppExecThread(device, m_strPath, items, m_Adb, std::move(gate), Batch());
}

QList<TStepPlan> TInstallAppThread::PlanDevice(const TDeviceInfo& info, const QStringList& items) const
{
    QList<TStepPlan> steps;
    for (const QString& name : items)
        steps.append(TInstallAppExecThread::Step(info, name));
    return steps;
}

TStepPlan TInstallAppExecThread::Step(const TDeviceInfo& info, const QString& apkName)
{
    return DeviceStep(info, TStepKind::Install, apkName,
                      FormatText(Tr(TTextId::SystemPromptInstallAppToDevice), apkName, info.DeviceName));
}

TInstallAppExecThread::TInstallAppExecThread(TDeviceInfoPtr DeviceInfo, const QString& strPath,
                                             const QStringList& FileList, const TAdbClient& Adb,
                                             std::shared_ptr<TWorkerGate> Gate, TBatchControlPtr Batch)
    : TDeviceExecThread(std::move(DeviceInfo), strPath, FileList, Adb, std::move(Gate), std::move(Batch))
{
}

void TInstallAppExecThread::ExecuteItems()
{
    for (int i = 0; i < m_FileList.size(); ++i) {
        if (!MayGoOn())
            break;
        const QString& name = m_FileList.at(i);
        // Name and number as they are now; the sentence in the language of now.
        const TDeviceInfo info = TDeviceInfo::CopyOf(m_DeviceInfo);
        const QString file = AppLibraryFile(m_strPath, m_Adb.ResPathName(), name);
        RunTaskStep(Batch(), PlannedStep(i), Step(info, name), [&] {
            // Once the whole APK is out, the tablet installs it without a word: the
            // install limit then takes the place of the no-progress limit, while the
            // tablet is asked now and then whether it still answers at all (a hung one
            // is "not responding" as before).
            if (TRunScope* scope = TRunScope::Current()) {
                const TAdbClient adb = m_Adb;
                const QString serial = info.DeviceId;
                scope->SetAnswerPhase(QFileInfo(file).size(), InstallPhaseLimitMs(),
                                      [adb, serial] { return TabletAnswers(adb, serial); });
            }
            QString output;
            const bool ok = m_Adb.InstallApp(info.DeviceId, file, &output);
            return AnsweringStep(ok, output);
        });
    }
}
