#pragma once
// What every batch shares: the self-destroying thread it runs on, the holds on its
// tablets, the recording of one step as a task, and the reading of adb's output for
// the task list.
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

#include "tasks/BatchControl.h"
#include "device/DeviceAdb.h"
#include "device/DeviceInfo.h"
#include "tasks/TaskList.h"
#include "foundation/Texts.h"

// Hands the device list to a batch's finished handler, which then owns it.
// The tablets are the batch's own business: it holds them from its creation and
// gives each back once its steps there have ended (TTabletHolds).
using TBatchFinished = std::function<void(std::unique_ptr<TDeviceList> DeviceList)>;

// The tablets a batch thread holds (DeviceReservation.h): each reserved when the
// thread is made and given back once, when its part on the tablet is over or, at
// the latest, when the thread goes. A tablet is idle when no batch holds it.
class TTabletHolds
{
public:
    explicit TTabletHolds(const TDeviceList& devices);
    ~TTabletHolds();
    TTabletHolds(const TTabletHolds&) = delete;
    TTabletHolds& operator=(const TTabletHolds&) = delete;

    // Gives back the hold of the tablet at this place of the list (once).
    void Release(qsizetype index);
    // Gives back every hold still kept.
    void ReleaseAll();

private:
    QMutex m_Mutex;
    TDeviceList m_Devices;
    QList<bool> m_Held;
};

// A batch thread: created with new, given its handler, started and forgotten.
// It runs at the lowest priority and destroys itself when its run ends (through
// the event loop of the user-interface thread). From Start() to the end of its run
// it counts as a running worker, so the main window can wait for it at close.
// An error thrown inside the run ends it quietly; the step in progress is
// recorded as failed. Every thread of one batch shares the batch's control
// (BatchControl.h), through which the operator cancels the batch.
class TBatchThread : public QThread
{
    Q_OBJECT
public:
    // Batch: the control of the batch this thread works for; null: a batch of its own.
    explicit TBatchThread(TBatchControlPtr Batch = nullptr);
    ~TBatchThread() override;

    void Start();
    // Asks the run to stop before its next step, recording nothing more (closing).
    // The operator's cancel goes through the batch's control instead.
    void Terminate();
    // The id its steps carry (TTaskInfo::BatchId).
    int BatchId() const { return m_nBatchId; }

protected:
    // The batch's own run.
    virtual void Execute() = 0;
    // Called by Start when the thread could not be created (no run follows).
    virtual void NotStarted() {}
    // False once Terminate was called.
    bool Running() const { return m_bRunning && !isInterruptionRequested(); }
    // The batch's control; held until the run ends (the batch counts as running
    // while one of its threads holds it).
    const TBatchControlPtr& Batch() const { return m_Batch; }

private:
    void run() final;

    std::atomic_bool m_bRunning{true};
    std::atomic_bool m_bCounted{false};
    TBatchControlPtr m_Batch;
    const int m_nBatchId;
};

// What adb's output says about the tablet's connection.
enum class TAdbLink {
    Unknown,       // nothing about the connection (a failure of the step itself, or none)
    NotConnected,  // the tablet was not there when the command began: nothing was done
    Lost,          // the connection dropped while the command ran: the tablet may have acted
};
TAdbLink AdbLinkOf(const QString& output);

// The outcome of one step: success and what the tool printed (or a reason).
struct TStepResult
{
    bool Ok = false;
    QString Output;
    // A failure detail of the step's own making; empty: taken from Output.
    QString Detail;
    // What the step knows of the connection beyond adb's words (Unknown: AdbLinkOf(Output)).
    TAdbLink Link = TAdbLink::Unknown;
    // The reason when the step knows it; None: read from Output (ClassifyFailure).
    TFailureReason Reason = TFailureReason::None;
};

// A failed command that always answers (install, uninstall) but printed nothing:
// adb lost the tablet while the command ran.
TStepResult AnsweringStep(bool ok, const QString& output);

// One step recorded as a task of the batch: a step on a tablet first waits, its
// record waiting, until no step of another batch runs there (TabletTurn.h); then its
// planned record (or a new one when planned is null) begins with the names as they
// are now, the operation runs, and the task finishes. The operation's tools run under the batch's control with the
// no-progress limit (RunControl.h). A failed step's reason, in the operator's
// words, is the first that holds of:
// - the tablet had the whole APK but did not finish installing it within the
//   install limit: "install did not finish within N min" (it may still succeed);
// - its tool made no progress for the limit: "tablet not responding";
// - the connection to the tablet dropped while it ran (or adb was restarted under
//   it): connection lost, the step may have completed on the tablet;
// - adb found no tablet (or no server) before it began: tablet not connected, the
//   step was not carried out;
// - the reason the step knows (TStepResult::Reason), else what adb's answer says
//   (ClassifyFailure by the step's kind).
// Its detail is adb's own words (its first lines), after the further reasons that hold.
// A step of a cancelled batch finishes as cancelled: at once when it had not begun
// (also while it waits for the tablet, and when the program closes meanwhile), else
// when its tool has been ended (it may then have completed on the tablet).
// An exception thrown by the operation finishes the task as failed and is thrown on.
// Batch may be null (no batch: nothing to cancel).
bool RunTaskStep(const TBatchControlPtr& Batch, const TTaskHandle& planned, const TStepPlan& step,
                 const std::function<TStepResult()>& operation);
// A step of the batch as a whole (no tablet), recorded when it begins.
bool RunTaskStep(const TBatchControlPtr& Batch, const QString& FileName, const QString& TaskName,
                 const std::function<TStepResult()>& operation);

// Planned steps that were never begun end as cancelled (a cancelled batch, a
// closing program) or, when why is given, as failed with it. Finished ones stay.
void EndStepsNotBegun(const TBatchControlPtr& Batch, const QList<TTaskHandle>& planned, const TTaskEnd* why = nullptr);

// How long a step's tool may go without printing anything or moving any data before
// it is ended and the step fails as "tablet not responding": 60 s unless set (tests
// shorten it). Program-wide; read when each step begins.
int StepNoProgressLimitMs();
void SetStepNoProgressLimitMs(int nMs);

// How long a tablet may take to install an APK once it has received it all (the
// no-progress limit covers the transfer only; a tablet installs silently): 10 minutes
// unless set (the options page's setting; tests shorten it). An install that outlasts
// it fails as "install did not finish within N min". Program-wide; read when each
// install begins.
int InstallPhaseLimitMs();
void SetInstallPhaseLimitMs(int limitMs);

// Whether the tablet still answers a request of its own (an echo through the adb
// server, within the no-progress limit and at most 10 s): a tablet busy installing
// does, a hung one does not.
bool TabletAnswers(const TAdbClient& adb, const QString& strDeviceId);

// The failure detail of a tool's output: its first three non-empty lines (the
// first two and the last when there are more), trimmed, at most 300 characters; a
// note when the tool printed nothing.
QString FailureDetailOf(const QString& output);

// Whether adb's output holds one of adb's own error lines ("error: device ... not
// found", "adb: error: failed to copy ...", or the runner's "Execute error: ...").
// Used for the operations whose result does not depend on the output.
bool AdbReportedError(const QString& output);

// "[" + number + "] " + sentence: the name of a tablet's step; the serial stands for
// the number of a tablet without one (identical tablets must be told apart).
QString DeviceTaskName(const TDeviceInfo& info, const QString& sentence);
// What a step of a tablet is, with its name as DeviceTaskName words it.
TStepPlan DeviceStep(const TDeviceInfo& info, TStepKind kind, const QString& FileName, const QString& sentence);

// The program-wide closing flag (g_bClosing).
bool ProgramClosing();

// Where the library items lie: strPath/PATH_NAME/app/[name].apk for an APK name,
// strPath/PATH_NAME/file/name for a file-library name.
QString AppLibraryFile(const QString& strPath, const QString& resPathName, const QString& apkName);
QString FileLibraryPath(const QString& strPath, const QString& resPathName, const QString& name);

// The adb steps whose result depends on the output: a push fails when adb printed
// nothing (it did not run) or one of its error lines; a shutdown fails on adb's
// error lines (the tablet was not reachable). A recycle is judged by rm's exit
// status (BatchPlans).
TStepResult PushLibraryFile(const TAdbClient& adb, const QString& strDeviceId, const QString& file);
TStepResult ShutdownDevice(const TAdbClient& adb, const QString& strDeviceId);
