#include "PushFileThread.h"

#include "SrsFunction.h"

#include <QFileInfo>

namespace {

// A file-library item is there as a file or as a folder.
const TLibraryRule kFileLibrary{
    .LocalPath = FileLibraryPath,
    .IsPresent = [](const QString& path) { return QFileInfo::exists(path); },
    .MissingText = &TSrsLanguage::SystemPromptDetectFileExists,
    .MissingDetail = "Not in the file library: ",
};

} // namespace

TPushFileThread::TPushFileThread(TDeviceList DeviceList, const QString& strPath, const QStringList& FileList,
                                 const TAdbClient& Adb, int nThreadCount)
    : TDispatchThread(std::move(DeviceList), strPath, FileList, Adb, nThreadCount, kFileLibrary)
{
}

TPushFileThread::~TPushFileThread() = default;

TDeviceExecThread* TPushFileThread::CreateWorker(const TDeviceInfoPtr& device, std::shared_ptr<TWorkerGate> gate)
{
    return new TPushFileExecThread(device, m_strPath, m_FileList, m_Adb, std::move(gate));
}

TPushFileExecThread::TPushFileExecThread(TDeviceInfoPtr DeviceInfo, const QString& strPath,
                                         const QStringList& FileList, const TAdbClient& Adb,
                                         std::shared_ptr<TWorkerGate> Gate)
    : TDeviceExecThread(std::move(DeviceInfo), strPath, FileList, Adb, std::move(Gate))
{
}

void TPushFileExecThread::ExecuteItems()
{
    // The resource folder first; without it nothing is pushed to this tablet.
    const QString resPathName = m_Adb.ResPathName();
    TDeviceInfo info = TDevice::CopyOf(m_DeviceInfo);
    const bool created = RunTaskStep(
        resPathName,
        DeviceTaskName(info.DeviceNo,
                       FormatText(CatalogueText(&TSrsLanguage::SystemPromptCreatePathToDevice), info.DeviceName)),
        [&] {
            TStepResult result;
            result.Ok = m_Adb.CreatePath(info.DeviceId, resPathName, &result.Output);
            return result;
        });
    if (!created)
        return;

    for (const QString& name : std::as_const(m_FileList)) {
        if (!MayGoOn())
            break;
        info = TDevice::CopyOf(m_DeviceInfo);
        const QString path = FileLibraryPath(m_strPath, resPathName, name);
        const bool isFile = QFileInfo(path).isFile();
        const QString sentence = isFile ? CatalogueText(&TSrsLanguage::SystemPromptPushFileToDevice)
                                        : CatalogueText(&TSrsLanguage::SystemPromptPushPathToDevice);
        RunTaskStep(name, DeviceTaskName(info.DeviceNo, FormatText(sentence, name, info.DeviceName)), [&] {
            if (isFile)
                return PushLibraryFile(m_Adb, info.DeviceId, path);
            return PushFolder(info.DeviceId, path);
        });
    }
}

TStepResult TPushFileExecThread::PushFolder(const QString& strDeviceId, const QString& folder) const
{
    // An item that left the library since the check is no folder either: it
    // fails rather than passing as an empty folder.
    if (!QFileInfo(folder).isDir())
        return {false, QStringLiteral("No longer in the file library: ") + folder};

    // Every file below the folder, depth first in listing order; a failed file
    // does not stop the others. An empty folder is a success.
    QStringList files;
    ListFilesRecursive(folder, QStringLiteral("*"), &files);
    int pushed = 0;
    int tried = 0;
    QString firstFailure;
    for (const QString& file : std::as_const(files)) {
        if (!MayGoOn())
            break;
        ++tried;
        const TStepResult one = PushLibraryFile(m_Adb, strDeviceId, file);
        if (one.Ok)
            ++pushed;
        else if (firstFailure.isEmpty())
            firstFailure = FailureDetailOf(one.Output);
    }
    if (pushed == files.size())
        return {true, QString()};
    QString output;
    if (tried < files.size())
        output = QStringLiteral("Stopped before the end: %1 of %2 files pushed\n").arg(pushed).arg(files.size());
    else
        output = QStringLiteral("%1 of %2 files not pushed\n").arg(files.size() - pushed).arg(files.size());
    return {false, output + firstFailure};
}
