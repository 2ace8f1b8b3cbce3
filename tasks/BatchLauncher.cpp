/*
 * Runs the operator's batch commands on the ticked tablets. Each command collects and reserves the
 * ticked tablets, asks its questions through m_Questions, may run the pre-check, builds a
 * TBatchOrder from the settings read at that moment, starts the batch and then drops the launch's
 * hold. A launch given up after Collect hands its held tablets back through ReturnToIdle, either
 * directly or inside RunPreCheck or ConfirmOn. Closed() is checked again after each question,
 * because the program can start closing while a dialog is open. RetryFailed takes no launch hold:
 * each batch it creates holds its own tablets.
 */
#include "tasks/BatchLauncher.h"

#include "device/DeviceModel.h"
#include "usb/DeviceNumbers.h"
#include "device/DeviceReservation.h"
#include "foundation/Lifecycle.h"
#include "tasks/BatchPlans.h"
#include "tasks/RetryPlan.h"
#include "foundation/Texts.h"
#include "tasks/TaskList.h"

#include <QSet>

#include <memory>

TBatchLauncher::TBatchLauncher(TOperatorQuestions& questions, std::function<TLaunchSettings()> settings)
    : m_Questions(questions), m_Settings(std::move(settings))
{
}

bool TBatchLauncher::Closed() const
{
    // Without the registry or while closing, no launch may go on; the commands test this before
    // touching g_Device.
    return !g_Device || g_bClosing;
}

TDeviceList TBatchLauncher::ReserveTicked()
{
    TDeviceList devices;
    if (!g_Device)
        return devices;
    const TDeviceListModel* model = g_Device->ListModel();
    // Rows are read in display order, so the returned list keeps that order.
    for (int row = 0; row < model->rowCount(); ++row) {
        const TDeviceTile& tile = model->Tile(row);
        if (!tile.Checked)
            continue;
        // A tablet that stopped being ready since it was ticked is left out.
        if (TDeviceInfoPtr info = g_Device->GetDeviceById(tile.DeviceId); info && info->CanTakeBatch()) {
            // The tablet is reserved before it is returned, so the caller must either hand it to a
            // batch or release it through ReturnToIdle.
            g_DeviceReservations.Reserve(info);
            devices.append(info);
        }
    }
    return devices;
}

void TBatchLauncher::ReturnToIdle(const TDeviceList& devices)
{
    // The launch's own hold; a batch started meanwhile holds the tablets itself, and a
    // tablet another batch works on stays busy.
    g_DeviceReservations.Release(devices);
}

QString TBatchLauncher::DeviceLabel(const TDeviceInfoPtr& info)
{
    if (!info)
        return QString();
    const QString number = g_DeviceNumbers.NumberText(info->DeviceId);
    // A tablet with no number text is named by its serial, so the label is never empty for a valid
    // info.
    return number.isEmpty() ? info->DeviceId : number;
}

bool TBatchLauncher::Collect(TDeviceList& devices, const QString& emptyPrompt)
{
    // When nothing is ticked and ready, nothing was reserved, so the notice needs no release.
    devices = ReserveTicked();
    if (!devices.isEmpty())
        return true;
    m_Questions.Notice(emptyPrompt);
    return false;
}

bool TBatchLauncher::Start(TBatchRunner* batch, const TDeviceList& devices)
{
    // The batch reserved its tablets when it was made: the launch's hold goes.
    batch->Start();
    // The release comes after Start; the batch has held the tablets since CreateBatch, so they
    // stay busy.
    ReturnToIdle(devices);
    return true;
}

TBatchOrder TBatchLauncher::OrderOf(TStepKind kind, const QStringList& items) const
{
    const TLaunchSettings settings = m_Settings();
    TBatchOrder order;
    order.Kind = kind;
    order.ProgramDir = settings.ProgramDir;
    order.Items = items;
    order.Threads = settings.ThreadCount;
    order.PerLink = settings.TransfersPerLink;
    return order;
}

bool TBatchLauncher::RunPreCheck(TDeviceList& devices, qint64 bytes, int lowBatteryPercent)
{
    // Snapshots are taken so the pre-check reads fixed values while the registry may change.
    QList<TDeviceInfo> copies;
    TPreCheckQuestion question;
    for (const TDeviceInfoPtr& info : std::as_const(devices)) {
        copies.append(TDeviceInfo::CopyOf(info));
        question.Labels.insert(info->DeviceId, DeviceLabel(info));
    }
    // With no issues the operator is not asked, and every tablet goes on.
    question.Issues = PreCheckDevices(copies, lowBatteryPercent, bytes);
    if (question.Issues.isEmpty())
        return true;
    question.Tablets = int(devices.size());
    question.Bytes = bytes;
    question.LowBatteryPercent = lowBatteryPercent;
    const TPreCheckAnswer answer = m_Questions.AnswerPreCheck(question);
    // Closing while the question was open counts as a cancel: every held tablet goes back.
    if (Closed() || answer == TPreCheckAnswer::Cancel) {
        ReturnToIdle(devices);
        return false;
    }
    if (answer == TPreCheckAnswer::GoOn)
        return true;
    // Left out: those tablets are not touched and are free again.
    QSet<QString> flagged;
    // A tablet with several issues is flagged once. Example: issues for A (battery), A (storage)
    // and B on tablets A, B and C keep only C and free A and B.
    for (const TPreCheckIssue& issue : std::as_const(question.Issues))
        flagged.insert(issue.DeviceId);
    TDeviceList kept;
    TDeviceList left;
    for (const TDeviceInfoPtr& info : std::as_const(devices))
        (flagged.contains(info->DeviceId) ? left : kept).append(info);
    ReturnToIdle(left);
    devices = kept;
    // False when every tablet was flagged; all of them were already released above.
    return !devices.isEmpty();
}

bool TBatchLauncher::ConfirmOn(TDeviceList& devices, const QString& one, const QString& many)
{
    // The one-tablet form names it, the other counts them.
    const QString question =
        devices.size() == 1 ? FormatText(one, DeviceLabel(devices.first())) : FormatText(many, int(devices.size()));
    // A yes given just as the program closes still ends the launch and frees the tablets.
    if (m_Questions.Confirm(question) && !Closed())
        return true;
    ReturnToIdle(devices);
    return false;
}

bool TBatchLauncher::Install()
{
    TDeviceList devices;
    if (Closed() || !Collect(devices, Tr(TTextId::MainPromptPleaseSelInstallAppDevice)))
        return false;
    // The tablet count is passed so the dialog can say how many tablets it touches.
    const TItemChoice choice = m_Questions.ChooseItems(TStepKind::Install, int(devices.size()));
    const QStringList& files = choice.Items;
    if (files.isEmpty() || Closed()) {
        ReturnToIdle(devices);
        return false;
    }
    const TLaunchSettings settings = m_Settings();
    // Bytes is the local size of the chosen APKs, the amount each tablet would receive.
    if (!RunPreCheck(devices, LocalBytes(AppLibraryPaths(settings.ProgramDir, settings.ResPathName, files)),
                     settings.LowBatteryPercent))
        return false;
    TBatchOrder order = OrderOf(TStepKind::Install, files);
    // InstallAgain is set after OrderOf because OrderOf has no field for it.
    order.InstallAgain = choice.InstallAgain;
    return Start(CreateBatch(order, devices, g_Device->Adb()), devices);
}

bool TBatchLauncher::Uninstall()
{
    TDeviceList devices;
    if (Closed() || !Collect(devices, Tr(TTextId::MainPromptPleaseSelUninstallAppDevice)))
        return false;
    const QStringList packages = m_Questions.ChooseItems(TStepKind::Uninstall, int(devices.size())).Items;
    if (packages.isEmpty() || Closed()) {
        ReturnToIdle(devices);
        return false;
    }
    return Start(CreateBatch(OrderOf(TStepKind::Uninstall, packages), devices, g_Device->Adb()), devices);
}

bool TBatchLauncher::UninstallOn(const TDeviceInfoPtr& device, const QStringList& packages)
{
    if (Closed() || !device || packages.isEmpty())
        return false;
    // No launch hold here: the batch holds the tablet itself.
    CreateBatch(OrderOf(TStepKind::Uninstall, packages), TDeviceList{device}, g_Device->Adb())->Start();
    return true;
}

bool TBatchLauncher::Send()
{
    TDeviceList devices;
    if (Closed() || !Collect(devices, Tr(TTextId::MainPromptPleaseSelSendFileDevice)))
        return false;
    const QStringList files = m_Questions.ChooseItems(TStepKind::Push, int(devices.size())).Items;
    if (files.isEmpty() || Closed()) {
        ReturnToIdle(devices);
        return false;
    }
    const TLaunchSettings settings = m_Settings();
    if (!RunPreCheck(devices, LocalBytes(FileLibraryPaths(settings.ProgramDir, settings.ResPathName, files)),
                     settings.LowBatteryPercent))
        return false;
    return Start(CreateBatch(OrderOf(TStepKind::Push, files), devices, g_Device->Adb()), devices);
}

bool TBatchLauncher::Recycle()
{
    TDeviceList devices;
    if (Closed() || !Collect(devices, Tr(TTextId::MainPromptPleaseSelDelFileDevice)))
        return false;
    if (!ConfirmOn(devices, Tr(TTextId::MainPromptConfirmDelFileOne), Tr(TTextId::MainPromptConfirmDelFileCount)))
        return false;
    // Recycle and Shutdown carry no items; their steps come from the kind alone.
    return Start(CreateBatch(OrderOf(TStepKind::Recycle, {}), devices, g_Device->Adb()), devices);
}

bool TBatchLauncher::Shutdown()
{
    TDeviceList devices;
    if (Closed() || !Collect(devices, Tr(TTextId::MainPromptPleaseSelShutdownDevice)))
        return false;
    if (!ConfirmOn(devices, Tr(TTextId::MainPromptConfirmShutdownOne), Tr(TTextId::MainPromptConfirmShutdownCount)))
        return false;
    return Start(CreateBatch(OrderOf(TStepKind::Shutdown, {}), devices, g_Device->Adb()), devices);
}

bool TBatchLauncher::RetryFailed()
{
    if (Closed())
        return false;
    // Counting pass: no tablet is reserved here, so giving up needs no release.
    const QList<TRetryBatch> plans = PlanRetry(TaskRows());
    // The steps of tablets still connected run again; the others are left out.
    int steps = 0;
    int leftSteps = 0;
    QSet<QString> tablets;
    QSet<QString> gone;
    // A tablet in several plans counts once in tablets, but its steps add up. Example: plan 1 has
    // A with 2 steps and B with 1, plan 2 has A with 3; with both connected, steps is 6 and
    // tablets is 2.
    for (const TRetryBatch& plan : plans) {
        for (const QString& id : plan.DeviceIds) {
            // Every adb state has a record: only a tablet that can take a batch counts.
            const TDeviceInfoPtr info = g_Device->GetDeviceById(id);
            if (info && info->CanTakeBatch()) {
                tablets.insert(id);
                steps += plan.DeviceSteps.value(id);
            } else {
                gone.insert(id);
                leftSteps += plan.DeviceSteps.value(id);
            }
        }
    }
    // No plans means nothing failed; plans whose tablets are all gone give the "none connected"
    // notice instead.
    if (steps == 0) {
        m_Questions.Notice(plans.isEmpty() ? Tr(TTextId::TaskViewPromptNothingToRetry)
                                           : Tr(TTextId::TaskViewPromptRetryNoneConnected));
        return false;
    }
    // The question names the step count and tablet count; any left-out tablets are appended on a
    // second line.
    QString question = FormatText(Tr(TTextId::TaskViewPromptConfirmRetry), steps, int(tablets.size()));
    if (!gone.isEmpty())
        question +=
            QLatin1Char('\n') + FormatText(Tr(TTextId::TaskViewPromptRetryLeftOut), int(gone.size()), leftSteps);
    if (!m_Questions.Confirm(question) || Closed())
        return false;
    for (const TRetryBatch& plan : plans) {
        TDeviceList devices;
        for (const QString& id : plan.DeviceIds) {
            // Tablets are looked up again because their state may have changed while the
            // confirmation was open.
            const TDeviceInfoPtr info = g_Device->GetDeviceById(id);
            if (info && info->CanTakeBatch())
                devices.append(info);
        }
        if (devices.isEmpty())
            continue;
        // The batch holds its tablets from its creation.
        if (TBatchRunner* batch =
                CreateBatch(RetryOrder(plan, devices, OrderOf(plan.Kind, {})), devices, g_Device->Adb()))
            batch->Start();
    }
    // True means the operator said yes, even if no batch could be created in this pass.
    return true;
}
