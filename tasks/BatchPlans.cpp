#include "tasks/BatchPlans.h"

#include "data/ApkIdentity.h"
#include "foundation/ParallelFor.h"
#include "foundation/Paths.h"
#include "foundation/RunControl.h"
#include "tasks/PreCheck.h"

#include <QDir>
#include <QFileInfo>

namespace {

// What sets a library apart: where an item lies, whether it is there, and the failed
// step of an item that is not.
struct TLibraryRule
{
    QString (*LocalPath)(const QString& programDir, const QString& resPathName, const QString& name);
    bool (*IsPresent)(const QString& path);
    TTextId MissingText;        // the step's sentence, with the item's name for %s
    const char* MissingDetail;  // the failure detail: this text and the path
};

// An APK is in the library when its stored file is there.
const TLibraryRule kAppLibrary{
    .LocalPath = AppLibraryFile,
    .IsPresent = [](const QString& file) { return QFileInfo(file).isFile(); },
    .MissingText = TTextId::SystemPromptDetectApkExists,
    .MissingDetail = "Not in the app library: ",
};

// A file-library item is there as a file or as a folder.
const TLibraryRule kFileLibrary{
    .LocalPath = FileLibraryPath,
    .IsPresent = [](const QString& path) { return QFileInfo::exists(path); },
    .MissingText = TTextId::SystemPromptDetectFileExists,
    .MissingDetail = "Not in the file library: ",
};

// The items that are in the library; each missing one is recorded, from the last to
// the first, as one failed step of the batch as a whole.
QStringList PresentItems(const TBatchControlPtr& batch, const TBatchOrder& order, const QString& resPathName,
                         const TLibraryRule& rule, QStringList items)
{
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (ProgramClosing() || batch->IsCancelled())
            break;
        const QString name = items.at(i);
        const QString path = rule.LocalPath(order.ProgramDir, resPathName, name);
        if (rule.IsPresent(path))
            continue;
        items.removeAt(i);
        // A step of the batch as a whole, of the batch's kind: its sentence is rendered
        // in the language of the moment.
        TStepPlan step;
        step.FileName = name;
        step.TaskName = FormatText(Tr(rule.MissingText), name);
        step.Kind = order.Kind;
        RunTaskStep(batch, TTaskHandle(), step, [&] {
            TStepResult missing;
            missing.Output = QLatin1String(rule.MissingDetail) + path;
            missing.Reason = TFailureReason::NotInLibrary;
            return missing;
        });
    }
    return items;
}

// The items of one tablet: its own (a retry) or the batch's, without the missing ones.
QStringList ItemsOf(const TBatchOrder& order, const QString& deviceId, const QStringList& present)
{
    const auto own = order.DeviceItems.constFind(deviceId);
    if (own == order.DeviceItems.cend())
        return present;
    QStringList items;
    for (const QString& item : *own) {
        if (present.contains(item))
            items.append(item);
    }
    return items;
}

bool StillGoing(const TBatchControlPtr& batch)
{
    return !ProgramClosing() && !batch->IsCancelled();
}

TStepResult InstallApk(const TAdbClient& adb, const QString& serial, const QString& file)
{
    // Once the whole APK is out, the tablet installs it without a word: the install
    // limit then takes the place of the no-progress limit, while the tablet is asked
    // now and then whether it still answers at all (a hung one is "not responding").
    if (TRunScope* scope = TRunScope::Current()) {
        scope->SetAnswerPhase(QFileInfo(file).size(), InstallPhaseLimitMs(),
                              [adb, serial] { return TabletAnswers(adb, serial); });
    }
    QString output;
    const bool ok = adb.InstallApp(serial, file, &output);
    return AnsweringStep(ok, output);
}

// Every file below the folder, depth first in listing order. A file that fails on its
// own (the tablet refused it) does not stop the others; once adb reports the tablet
// gone, not answering or the batch cancelled, the rest are not tried: each would only
// wait for the same fault. An empty folder is a success.
TStepResult SendFolder(const TAdbClient& adb, const TBatchControlPtr& batch, const QString& serial, const QString& name,
                       const QString& folder)
{
    // An item that left the library since the check is no folder either: it fails
    // rather than passing as an empty folder.
    TStepResult result;
    if (!QFileInfo(folder).isDir()) {
        result.Output = QStringLiteral("No longer in the file library: ") + folder;
        result.Reason = TFailureReason::NotInLibrary;
        return result;
    }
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
        if (!StillGoing(batch))
            break;
        const QString& file = files.at(next);
        TRunScope fileScope(batch->RunControl(), StepNoProgressLimitMs());
        const TStepResult one = PushLibraryFile(adb, serial, file);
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

// The recycle step: rm's exit status decides, as it came back at the end of its
// answer; the reason is read from the tablet's words ("Permission denied",
// "Read-only file system"), which the failure detail quotes. Without its exit
// status and without a word of adb's own the answer stopped short: the link went
// while rm ran (it may have deleted some). adb's own error lines say the rest (no
// tablet, no server, adb not started).
TStepResult RecycleResourceFolder(const TAdbClient& adb, const QString& serial)
{
    TStepResult result;
    bool ended = false;
    result.Ok = adb.DelFile(serial, QStringLiteral("*"), &result.Output, &ended);
    if (!result.Ok && !ended && !AdbReportedError(result.Output))
        result.Link = TAdbLink::Lost;
    return result;
}

// Each tablet's steps, from what one tablet's items make.
using TTabletPlanner = std::function<QList<TRunnerStep>(const TDeviceInfo& info)>;

QList<TTabletSteps> PlanTablets(const TDeviceList& devices, const TTabletPlanner& plan)
{
    QList<TTabletSteps> tablets;
    for (const TDeviceInfoPtr& device : devices) {
        TTabletSteps tablet;
        tablet.Device = device;
        if (device) {
            const TDeviceInfo info = TDeviceInfo::CopyOf(device);
            tablet.Link = LinkOf(info);
            tablet.Steps = plan(info);
        }
        tablets.append(tablet);
    }
    return tablets;
}

// The tablets' installed version codes of the APKs' packages, read before anything is
// sent: a tablet that has a package at the APK's version code is not sent it again.
// The questions are short: more of them at once than the batch's thread count.
constexpr int kVersionQueriesAtOnce = 32;

struct TKnownVersions
{
    QHash<QString, TApkIdentity> Apks;                 // library name -> package and version code
    QHash<QString, QHash<QString, qint64>> Installed;  // serial -> package -> version code
};

TKnownVersions ReadKnownVersions(const TBatchOrder& order, const TDeviceList& devices, const TAdbClient& adb,
                                 const TBatchControlPtr& batch, const QStringList& present)
{
    TKnownVersions known;
    if (order.InstallAgain)
        return known;
    QStringList packages;
    for (const QString& name : present) {
        if (const std::optional<TApkIdentity> apk =
                ReadApkIdentity(AppLibraryFile(order.ProgramDir, adb.ResPathName(), name))) {
            known.Apks.insert(name, *apk);
            if (!packages.contains(apk->Package))
                packages.append(apk->Package);
        }
    }
    if (packages.isEmpty())
        return known;
    QList<std::optional<QHash<QString, qint64>>> answers(devices.size());
    ParallelFor(int(devices.size()), qMax(order.Threads, kVersionQueriesAtOnce), [&](int i) {
        if (devices.at(i) && StillGoing(batch))
            answers[i] = adb.InstalledVersionCodes(devices.at(i)->DeviceId, packages);
    });
    for (qsizetype i = 0; i < devices.size(); ++i) {
        // A tablet that did not answer is installed to as if nothing were known.
        if (devices.at(i) && answers.at(i))
            known.Installed.insert(devices.at(i)->DeviceId, *answers.at(i));
    }
    return known;
}

TBatchPlan InstallPlan(const TBatchOrder& order, const TDeviceList& devices, const TAdbClient& adb)
{
    return [order, devices, adb](const TBatchControlPtr& batch) {
        const QStringList present = PresentItems(batch, order, adb.ResPathName(), kAppLibrary, order.Items);
        QHash<QString, qint64> sizes;
        for (const QString& name : present)
            sizes.insert(name, QFileInfo(AppLibraryFile(order.ProgramDir, adb.ResPathName(), name)).size());
        const TKnownVersions known = ReadKnownVersions(order, devices, adb, batch, present);
        return PlanTablets(devices, [&](const TDeviceInfo& info) {
            QList<TRunnerStep> steps;
            for (const QString& name : ItemsOf(order, info.DeviceId, present)) {
                const QString file = AppLibraryFile(order.ProgramDir, adb.ResPathName(), name);
                TRunnerStep step;
                step.Plan = InstallStep(info, name);
                const auto apk = known.Apks.constFind(name);
                const auto installed = known.Installed.constFind(info.DeviceId);
                if (apk != known.Apks.cend() && installed != known.Installed.cend()
                    && installed->value(apk->Package, -1) == apk->VersionCode) {
                    // There already, at this version: recorded, not sent. (An older one is
                    // installed over; a newer one is left to adb, which refuses the downgrade.)
                    const QString detail =
                        QStringLiteral("%1 versionCode %2 is installed").arg(apk->Package).arg(apk->VersionCode);
                    step.Operation = [detail](const TDeviceInfo&) {
                        TStepResult result;
                        result.Ok = true;
                        result.Reason = TFailureReason::AlreadyInstalled;
                        result.Detail = detail;
                        return result;
                    };
                } else {
                    step.Transfer = true;
                    step.Bytes = sizes.value(name);
                    step.Operation = [adb, file](const TDeviceInfo& now) {
                        return InstallApk(adb, now.DeviceId, file);
                    };
                }
                steps.append(step);
            }
            return steps;
        });
    };
}

TBatchPlan SendPlan(const TBatchOrder& order, const TDeviceList& devices, const TAdbClient& adb)
{
    return [order, devices, adb](const TBatchControlPtr& batch) {
        const QString resPathName = adb.ResPathName();
        const QStringList present = PresentItems(batch, order, resPathName, kFileLibrary, order.Items);
        QHash<QString, qint64> sizes;
        QHash<QString, bool> isFile;
        for (const QString& name : present) {
            const QString path = FileLibraryPath(order.ProgramDir, resPathName, name);
            sizes.insert(name, LocalBytes({path}));
            isFile.insert(name, QFileInfo(path).isFile());
        }
        return PlanTablets(devices, [&](const TDeviceInfo& info) {
            const QStringList items = ItemsOf(order, info.DeviceId, present);
            QList<TRunnerStep> steps;
            // The resource folder first; without it nothing is sent to this tablet.
            TRunnerStep folder;
            folder.Plan = FolderStep(info, resPathName);
            folder.StopsTheRestWith = QStringLiteral("The resource folder could not be created: ") + resPathName;
            folder.Operation = [adb, resPathName](const TDeviceInfo& now) {
                TStepResult result;
                result.Ok = adb.CreatePath(now.DeviceId, resPathName, &result.Output);
                return result;
            };
            steps.append(folder);
            for (const QString& name : items) {
                const QString path = FileLibraryPath(order.ProgramDir, resPathName, name);
                const bool file = isFile.value(name);
                TRunnerStep step;
                step.Plan = SendStep(info, name, file);
                step.Transfer = true;
                step.Bytes = sizes.value(name);
                // Looked at again when the step begins: an item that left the library
                // meanwhile fails as such (SendFolder says so).
                step.Operation = [adb, batch, name, path](const TDeviceInfo& now) {
                    return QFileInfo(path).isFile() ? PushLibraryFile(adb, now.DeviceId, path)
                                                    : SendFolder(adb, batch, now.DeviceId, name, path);
                };
                steps.append(step);
            }
            return steps;
        });
    };
}

TBatchPlan UninstallPlan(const TBatchOrder& order, const TDeviceList& devices, const TAdbClient& adb)
{
    return [order, devices, adb](const TBatchControlPtr&) {
        return PlanTablets(devices, [&](const TDeviceInfo& info) {
            QList<TRunnerStep> steps;
            // A package that fails does not stop the next one.
            for (const QString& package : order.DeviceItems.value(info.DeviceId, order.Items)) {
                TRunnerStep step;
                step.Plan = UninstallStep(info, package);
                step.Operation = [adb, package](const TDeviceInfo& now) {
                    QString output;
                    const bool ok = adb.UninstallApp(now.DeviceId, package, &output);
                    return AnsweringStep(ok, output);
                };
                steps.append(step);
            }
            return steps;
        });
    };
}

TBatchPlan OneStepPlan(const TDeviceList& devices, const TAdbClient& adb, TStepKind kind)
{
    return [devices, adb, kind](const TBatchControlPtr&) {
        return PlanTablets(devices, [&](const TDeviceInfo& info) {
            TRunnerStep step;
            if (kind == TStepKind::Recycle) {
                step.Plan = RecycleStep(info, adb.ResPathName());
                step.Operation = [adb](const TDeviceInfo& now) { return RecycleResourceFolder(adb, now.DeviceId); };
            } else {
                step.Plan = ShutdownStep(info);
                step.Operation = [adb](const TDeviceInfo& now) { return ShutdownDevice(adb, now.DeviceId); };
            }
            return QList<TRunnerStep>{step};
        });
    };
}

}  // namespace

TBatchPlan PlanOf(const TBatchOrder& order, const TDeviceList& devices, const TAdbClient& adb)
{
    switch (order.Kind) {
    case TStepKind::Install:
        return InstallPlan(order, devices, adb);
    case TStepKind::Push:
        return SendPlan(order, devices, adb);
    case TStepKind::Uninstall:
        return UninstallPlan(order, devices, adb);
    case TStepKind::Recycle:
    case TStepKind::Shutdown:
        return OneStepPlan(devices, adb, order.Kind);
    default:
        return {};
    }
}

TBatchRunner* CreateBatch(const TBatchOrder& order, const TDeviceList& devices, const TAdbClient& adb)
{
    TBatchPlan plan = PlanOf(order, devices, adb);
    if (!plan)
        return nullptr;
    return new TBatchRunner(devices, std::move(plan), order.Threads, order.PerLink);
}

TStepPlan InstallStep(const TDeviceInfo& info, const QString& apkName)
{
    return DeviceStep(info, TStepKind::Install, apkName,
                      FormatText(Tr(TTextId::SystemPromptInstallAppToDevice), apkName, info.DeviceName));
}

TStepPlan FolderStep(const TDeviceInfo& info, const QString& resPathName)
{
    return DeviceStep(info, TStepKind::CreateFolder, resPathName,
                      FormatText(Tr(TTextId::SystemPromptCreatePathToDevice), info.DeviceName));
}

TStepPlan SendStep(const TDeviceInfo& info, const QString& name, bool isFile)
{
    const QString sentence =
        isFile ? Tr(TTextId::SystemPromptPushFileToDevice) : Tr(TTextId::SystemPromptPushPathToDevice);
    TStepPlan step = DeviceStep(info, TStepKind::Push, name, FormatText(sentence, name, info.DeviceName));
    step.ItemIsFolder = !isFile;
    return step;
}

TStepPlan UninstallStep(const TDeviceInfo& info, const QString& package)
{
    return DeviceStep(info, TStepKind::Uninstall, package,
                      FormatText(Tr(TTextId::SystemPromptUninstallAppFromDevice), package, info.DeviceName));
}

TStepPlan RecycleStep(const TDeviceInfo& info, const QString& resPathName)
{
    return DeviceStep(info, TStepKind::Recycle, resPathName + QStringLiteral("/*"),
                      FormatText(Tr(TTextId::SystemPromptDeleteFileFromDevice), info.DeviceName));
}

TStepPlan ShutdownStep(const TDeviceInfo& info)
{
    // The task's file column names the action, in the language of now.
    return DeviceStep(info, TStepKind::Shutdown, Tr(TTextId::SystemPromptShutdown),
                      FormatText(Tr(TTextId::SystemPromptShutdownDevice), info.DeviceName));
}
