#include "PushFileThread.h"

#include "SrsFunction.h"

#include <QFileInfo>

TPushFileThread::TPushFileThread(TDeviceList DeviceList, const QString& strPath, const QStringList& FileList,
                                 const TAdbClient& Adb, int nThreadCount)
    : m_DeviceList(std::make_unique<TDeviceList>(std::move(DeviceList))),
      m_strPath(strPath),
      m_FileList(FileList),
      m_Adb(Adb),
      m_nThreadCount(qMax(1, nThreadCount))
{
}

TPushFileThread::~TPushFileThread() = default;

void TPushFileThread::Execute()
{
    // Local check, from the last item to the first: a missing item becomes one
    // failed task of its own and is left out for every tablet.
    for (qsizetype i = m_FileList.size() - 1; i >= 0; --i) {
        if (!Running() || ProgramClosing())
            break;
        const QString name = m_FileList.at(i);
        const QString path = FileLibraryPath(m_strPath, m_Adb.ResPathName(), name);
        if (QFileInfo::exists(path))
            continue;
        m_FileList.removeAt(i);
        RunTaskStep(name, FormatText(CatalogueText(&TSrsLanguage::SystemPromptDetectFileExists), name), [&] {
            return TStepResult{false, QStringLiteral("Not in the file library: ") + path};
        });
    }

    const auto gate = std::make_shared<TWorkerGate>(m_nThreadCount);
    qsizetype started = 0;
    for (const TDeviceInfoPtr& device : *m_DeviceList) {
        if (!Running() || ProgramClosing())
            break;
        auto* worker = new TPushFileExecThread(device, m_strPath, m_FileList, m_Adb, gate);
        worker->Start();
        ++started;
    }
    for (qsizetype i = started; i < m_DeviceList->size(); ++i) {
        if (const TDeviceInfoPtr& device = m_DeviceList->at(i))
            device->DeviceState = dsIdle;
    }

    if (m_PushFileFinished)
        m_PushFileFinished(std::move(m_DeviceList));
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
