#pragma once
// How the settings dialog runs a library job (data/LibraryService): the job works on
// its own thread while a small window over the dialog shows what it is doing — the
// entry in hand, files and bytes done of all, a bar — with a button to stop it. The
// questions a job raises (replace this file?) are asked here, on the user-interface
// thread, between the job's scan and its copy.
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

#include "data/LibraryService.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TSettingProgressDialog : public QDialog
{
    Q_OBJECT
public:
    TSettingProgressDialog(const QString& title, QWidget* parent);

    void ShowProgress(const TLibraryProgress& progress);

    QLabel* CurrentLabel() const { return m_LabelCurrent; }
    QLabel* CountLabel() const { return m_LabelCount; }
    QProgressBar* Bar() const { return m_Bar; }
    QPushButton* CancelButton() const { return m_BtnCancel; }

signals:
    // The stop button, Escape or the window's close button.
    void CancelRequested();

public slots:
    void reject() override;

private:
    QLabel* m_LabelCurrent = nullptr;
    QLabel* m_LabelCount = nullptr;
    QProgressBar* m_Bar = nullptr;
    QPushButton* m_BtnCancel = nullptr;
};

// Runs one library job at a time for a page of the settings dialog.
class TSettingJobRunner : public QObject
{
    Q_OBJECT
public:
    // How long a job runs before its window appears: short deletes finish unseen.
    static constexpr int kShowDelayMs = 400;

    explicit TSettingJobRunner(QWidget* page);
    // Stops a running job and waits for it.
    ~TSettingJobRunner() override;

    // The icon cache folder for app imports (ending in '/').
    void SetIconDir(const QString& dir) { m_strIconDir = dir; }

    using TDone = std::function<void(const TLibraryJob& job)>;
    // Starts a job over the library folders of g_AppPaths; done runs on this thread
    // once it has ended. False when a job runs already or it could not start.
    bool Run(TLibraryJobKind kind, const QList<TLibraryEntry>& entries, const QString& title, TDone done);
    bool IsRunning() const { return m_Job && !m_bEnded; }
    // Asks the running job to stop; Finished follows once it has.
    void Stop();

    TLibraryJob* Job() const { return m_Job.get(); }
    // The progress window of the running job (it may not be visible yet).
    TSettingProgressDialog* Dialog() const { return m_Dialog; }

signals:
    void BusyChanged(bool bBusy);
    void Finished();

private:
    void Poll();
    void AskConflicts();
    void End();

    QWidget* m_Page;
    QString m_strIconDir;
    std::unique_ptr<TLibraryJob> m_Job;
    QPointer<TSettingProgressDialog> m_Dialog;
    TDone m_Done;
    QTimer m_Timer;
    qint64 m_nStarted = 0;
    bool m_bEnded = true;
    bool m_bAsking = false;
};

// The operator's words for why an entry failed.
QString LibraryFaultText(TLibraryFault fault);
// A notice for a job's failures: headline, then one line per failed entry with its
// reason (at most a screenful); empty when nothing failed (a stop is no failure).
QString LibraryFailureNotice(const QString& headline, const QList<TLibraryStepResult>& results);
