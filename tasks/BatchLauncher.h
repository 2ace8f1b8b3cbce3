#pragma once
// Batches started on the operator's word, without a window: the ticked tablets are
// held for the launch (g_DeviceReservations), the operator chooses and confirms,
// the tablets that fail the pre-check are listed (PreCheck), the batch is made and
// started, and the launch's hold goes; a launch given up gives every tablet back.
// The retry of failed steps (RetryPlan) is launched the same way.
//
// The operator is asked through TOperatorQuestions: the main window answers with its
// dialogs, tests with scripted answers. Every question that acts on tablets says how
// many it touches. The registry is g_Device; a launch stops when the program closes
// (g_bClosing) while a question is open.
#include "device/Device.h"
#include "tasks/PreCheck.h"
#include "foundation/SettingKeys.h"
#include "tasks/TaskReason.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TBatchRunner;
struct TBatchOrder;

// The operator's answer to the pre-check.
enum class TPreCheckAnswer {
    Cancel,    // no batch; every tablet back to idle
    LeaveOut,  // the listed tablets are left out (and free again), the others go on
    GoOn,      // every tablet goes on
};

// The tablets of a launch that have a low battery or too little free storage.
struct TPreCheckQuestion
{
    QList<TPreCheckIssue> Issues;
    QHash<QString, QString> Labels;  // by serial: how the operator names each tablet
    int Tablets = 0;                 // how many the batch would touch
    qint64 Bytes = 0;                // what it writes to each
    int LowBatteryPercent = kDefaultLowBatteryPercent;
};

// What the operator chose for a batch: the items (APK names, packages or file-library
// names; empty: given up) and, for an install, whether APKs a tablet already has at the
// same version are sent again.
struct TItemChoice
{
    TItemChoice(QStringList items = {}, bool installAgain = false) : Items(std::move(items)), InstallAgain(installAgain)
    {
    }
    QStringList Items;
    bool InstallAgain = false;
};

class TOperatorQuestions
{
public:
    virtual ~TOperatorQuestions() = default;
    // Something the operator is told (nothing ticked, nothing to retry).
    virtual void Notice(const QString& text) = 0;
    // A yes/no question; true: yes.
    virtual bool Confirm(const QString& question) = 0;
    // What a batch of kind (Install, Uninstall or Push) works with on `tablets`
    // tablets.
    virtual TItemChoice ChooseItems(TStepKind kind, int tablets) = 0;
    virtual TPreCheckAnswer AnswerPreCheck(const TPreCheckQuestion& question) = 0;
};

// What a launch reads when it starts a batch.
struct TLaunchSettings
{
    QString ProgramDir;   // ends in '/'
    QString ResPathName;  // PATH_NAME: the libraries' folder
    int ThreadCount = 10;
    int LowBatteryPercent = kDefaultLowBatteryPercent;
    int TransfersPerLink = kDefaultTransfersPerLink;
};

class TBatchLauncher
{
public:
    TBatchLauncher(TOperatorQuestions& questions, std::function<TLaunchSettings()> settings);

    // The five commands on the ticked tablets; true when a batch started.
    bool Install();
    bool Uninstall();
    bool Send();
    bool Recycle();
    bool Shutdown();
    // An uninstall on one tablet without questions (the device detail dialog asked).
    bool UninstallOn(const TDeviceInfoPtr& device, const QStringList& packages);
    // The failed steps again, as new batches on the tablets still connected, once the
    // operator said yes to the count; true when the operator said yes.
    bool RetryFailed();

    // The ticked tablets that can still take a batch, in display order, each held by
    // the launch until its batch holds it or the launch gives it back (ReturnToIdle).
    static TDeviceList ReserveTicked();
    static void ReturnToIdle(const TDeviceList& devices);
    // How the operator names a tablet: its number, else its serial.
    static QString DeviceLabel(const TDeviceInfoPtr& info);

private:
    bool Closed() const;
    // The ticked and held tablets; the notice when there is none.
    bool Collect(TDeviceList& devices, const QString& emptyPrompt);
    // False: the launch ends (the tablets it no longer needs are back to idle).
    bool RunPreCheck(TDeviceList& devices, qint64 bytes, int lowBatteryPercent);
    bool ConfirmOn(TDeviceList& devices, const QString& one, const QString& many);
    // Starts the batch made on the launch's tablets; the launch's hold goes.
    static bool Start(TBatchRunner* batch, const TDeviceList& devices);
    // The order of a batch of this kind with the launch's settings.
    TBatchOrder OrderOf(TStepKind kind, const QStringList& items) const;

    TOperatorQuestions& m_Questions;
    std::function<TLaunchSettings()> m_Settings;
};
