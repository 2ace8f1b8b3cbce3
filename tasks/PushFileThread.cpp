#include "tasks/PushFileThread.h"

#include "foundation/Paths.h"
#include "foundation/RunControl.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A file-library item is there as a file or as a folder.
const TLibraryRule kFileLibrary{
    .LocalPath = FileLibraryPath,
    .IsPresent = [](const QString& path) { return QFileInfo::exists(path); },
    .MissingText = TTextId::SystemPromptDetectFileExists,
    .MissingDetail = "Not in the file library: ",
};

}  // namespace

TPushFileThread::TPushFileThread(TDeviceList DeviceList, const QString& strPath, const QStringList& FileList,
                                 const TAdbClient& Adb, int nThreadCount)
    : TDispatchThread(std::move(DeviceList), strPath, FileList, Adb, nThreadCount, kFileLibrary)
{
}

TPushFileThread::~TPushFileThread() = default;

TDeviceExecThread* TPushFileThread::CreateWorker(const TDeviceInfoPtr& device, const QStringList& items,
                                                 std::shared_ptr<TWorkerGate> gate)
{
    return new TPushFileExecThread(device, m_strPath, items, m_Adb, std::move(gate), Batch());
}

QList<TStepPlan> TPushFileThread::PlanDevice(const TDeviceInfo& info, const QStringList& items) const
{
    QList<TStepPlan> steps{TPushFileExecThread::FolderStep(info, m_Adb.ResPathName())};
    for (const QString& name : items) {
        const bool isFile = QFileInfo(FileLibraryPath(m_strPath, m_Adb.ResPathName(), name)).isFile();
        steps.append(TPushFileExecThread::ItemStep(info, name, isFile));
    }
    return steps;
}

TStepPlan TPushFileExecThread::FolderStep(const TDeviceInfo& info, const QString& resPathName)
{
    return DeviceStep(info, TStepKind::CreateFolder, resPathName,
                      FormatText(Tr(TTextId::SystemPromptCreatePathToDevice), info.DeviceName));
}

TStepPlan TPushFileExecThread::ItemStep(const TDeviceInfo& info, const QString& name, bool isFile)
{
    const QString sentence =
        isFile ? Tr(TTextId::SystemPromptPushFileToDevice) : Tr(TTextId::SystemPromptPushPathToDevice);
    TStepPlan step = DeviceStep(info, TStepKind::Push, name, FormatText(sentence, name, info.DeviceName));
    step.ItemIsFolder = !isFile;
    return step;
}

TPushFileExecThread::TPushFileExecThread(TDeviceInfoPtr DeviceInfo, const QString& strPath, const QStringList& FileList,
                                         const TAdbClient& Adb, std::shared_ptr<TWorkerGate> Gate,
                                         TBatchControlPtr Batch)
    : TDeviceExecThread(std::move(DeviceInfo), strPath, FileList, Adb, std::move(Gate), std::move(Batch))
{
}

void TPushFileExecThread::ExecuteItems()
{
    // The resource folder first; without it nothing is pushed to this tablet.
    const QString resPathName = m_Adb.ResPathName();
    TDeviceInfo info = TDeviceInfo::CopyOf(m_DeviceInfo);
    const bool created = RunTaskStep(Batch(), PlannedStep(0), FolderStep(info, resPathName), [&] {
        TStepResult result;
        result.Ok = m_Adb.CreatePath(info.DeviceId, resPathName, &result.Output);
        return result;
    });
    // A cancelled batch still records each item, as cancelled; so does a closing
    // program (the folder step may have ended waiting for its turn on the tablet).
    if (!created && !Batch()->IsCancelled() && MayGoOn()) {
        QList<TTaskHandle> items;
        for (int i = 0; i < m_FileList.size(); ++i)
            items.append(PlannedStep(i + 1));
        const TTaskEnd notSent(TFailureReason::EarlierStepFailed,
                               QStringLiteral("The resource folder could not be created: ") + resPathName);
        EndStepsNotBegun(Batch(), items, &notSent);
        return;
    }

    for (int i = 0; i < m_FileList.size(); ++i) {
        if (!MayGoOn())
            break;
        const QString& name = m_FileList.at(i);
        info = TDeviceInfo::CopyOf(m_DeviceInfo);
        const QString path = FileLibraryPath(m_strPath, resPathName, name);
        const bool isFile = QFileInfo(path).isFile();
        RunTaskStep(Batch(), PlannedStep(i + 1), ItemStep(info, name, isFile), [&] {
            if (isFile)
                return PushLibraryFile(m_Adb, info.DeviceId, path);
            return PushFolder(info.DeviceId, name, path);
        });
    }
}

TStepResult TPushFileExecThread::PushFolder(const QString& strDeviceId, const QString& name,
                                            const QString& folder) const
{
    // An item that left the library since the check is no folder either: it
    // fails rather than passing as an empty folder.
    TStepResult result;
    if (!QFileInfo(folder).isDir()) {
        result.Output = QStringLiteral("No longer in the file library: ") + folder;
        result.Reason = TFailureReason::NotInLibrary;
        return result;
    }

    // Every file below the folder, depth first in listing order. A file that fails
    // on its own (the tablet refused it) does not stop the others; once adb reports
    // the tablet gone, not answering or the batch cancelled, the rest are not tried:
    // each would only wait for the same fault. An empty folder is a success.
    QStringList files;
    ListFilesRecursive(folder, QStringLiteral("*"), &files);
    const QDir base(folder);
    QStringList notSent;
    // The file under way when the link went or the tablet stopped answering: adb cannot
    // tell whether it arrived (the data may all be there, only the answer lost).
    QString interrupted;
    int pushed = 0;
    qsizetype next = 0;
    QString firstOutput;
    bool stopped = false;
    for (; next < files.size() && !stopped; ++next) {
        if (!MayGoOn())
            break;
        const QString& file = files.at(next);
        TRunScope fileScope(Batch()->RunControl(), StepNoProgressLimitMs());
        const TStepResult one = PushLibraryFile(m_Adb, strDeviceId, file);
        if (one.Ok) {
            ++pushed;
            continue;
        }
        const QString relative = name + QLatin1Char('/') + base.relativeFilePath(file);
        if (firstOutput.isEmpty())
            firstOutput = one.Output.isEmpty() ? QStringLiteral(" ") : one.Output;
        const TRunOutcome& outcome = fileScope.Outcome();
        const TAdbLink link = AdbLinkOf(one.Output);
        stopped = outcome.NoProgress || outcome.Cancelled || outcome.EndedFromOutside || link != TAdbLink::Unknown;
        if (stopped && link != TAdbLink::NotConnected)
            interrupted = relative;
        else
            notSent.append(relative);
    }
    for (qsizetype k = next; k < files.size(); ++k)
        notSent.append(name + QLatin1Char('/') + base.relativeFilePath(files.at(k)));
    if (notSent.isEmpty() && interrupted.isEmpty()) {
        result.Ok = true;
        return result;
    }

    QString summary;
    if (stopped)
        summary = QStringLiteral("%1 of %2 files sent; stopped at the first adb error on this tablet")
                      .arg(pushed)
                      .arg(files.size());
    else if (next < files.size())
        summary = QStringLiteral("%1 of %2 files sent before the program closed").arg(pushed).arg(files.size());
    else
        summary = QStringLiteral("%1 of %2 files not sent").arg(notSent.size()).arg(files.size());
    QStringList detail{summary};
    if (!firstOutput.isEmpty())
        detail.append(FailureDetailOf(firstOutput));
    if (!interrupted.isEmpty()) {
        detail.append(QStringLiteral("Interrupted (it may be on the tablet, whole or in part):"));
        detail.append(interrupted);
    }
    if (!notSent.isEmpty()) {
        detail.append(QStringLiteral("Not sent:"));
        detail.append(notSent);
    }
    // Output: what adb printed first, from which the step's recording reads its reason.
    result.Output = firstOutput;
    result.Detail = detail.join(QLatin1Char('\n'));
    return result;
}
