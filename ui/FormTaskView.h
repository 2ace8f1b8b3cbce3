#pragma once
// The task view: a window the operator keeps open beside the main window while
// batches run. One row per record of the program-wide task list, refreshed every
// second while the window is shown: the tablet (its number, else its serial), what
// the step works on, the step, its state and result, when it started and ended and,
// for a failed or cancelled step, why in the operator's words. The line above the
// list counts the steps by state and chooses which states are shown; every column
// sorts; the reason column takes the width the others leave. The box under the list
// shows the selected step in full, adb's own words included.
//
// Commands: retry the failed steps (the main window runs them as new batches),
// export the shown rows as CSV, cancel the running batch of the selected row, and
// delete the completed tasks.
//
// Rows are updated in place (only rows that changed are touched, rows are appended
// or removed), so the list does not flicker, the selected task stays selected and
// thousands of rows stay cheap. Each time the window is opened it scrolls to the
// running steps.
#include <QDialog>
#include <QList>

#include "tasks/TaskList.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeView;
class TTaskFilterModel;
class TTaskTableModel;
class TTitlePanel;

class TFormTaskView : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTaskView(QWidget* parent = nullptr);

    // Columns of the list.
    enum TColumn {
        colTablet,
        colFile,
        colTaskName,
        colState,
        colResult,
        colStartTime,
        colEndTime,
        colReason,
        colCount
    };
    // Entries of the state filter: every state, or one group (TTaskTableModel::TStateGroup + 1).
    enum TFilter { flAll, flWaiting, flRunning, flSucceeded, flFailed, flCancelled };

    // Copies the task list into the rows, keeping selection and scroll position,
    // then arms the refresh timer.
    void ActionLoadTask();
    // Asks, then removes every completed task and shows the list without them.
    void ActionDeleteFinishedTask();
    // Asks (naming how many of its tasks run now), then cancels the batch the
    // selected row belongs to: its running tasks are stopped, the rest not begun.
    // Enabled while that batch runs.
    void ActionCancelBatch();
    // Asks the main window to run the failed steps again (RetryFailedRequested).
    void ActionRetryFailed();
    // Asks for a file, then writes the rows shown (filter and order as shown) with
    // every column as CSV.
    void ActionExportCsv();
    // Shows only the rows of one state (TFilter).
    void SetFilter(int filter);

    TTitlePanel* TitlePanel() const { return m_PanelTitle; }
    QTreeView* TaskList() const { return m_ListTask; }
    TTaskTableModel* Model() const { return m_Model; }
    TTaskFilterModel* Shown() const { return m_Shown; }
    QLabel* TotalsLabel() const { return m_LabelTotals; }
    QComboBox* FilterBox() const { return m_BoxFilter; }
    QPlainTextEdit* DetailBox() const { return m_TextDetail; }
    QString DetailText() const;
    QPushButton* DeleteButton() const { return m_BtnDelFinishedTask; }
    QPushButton* CancelBatchButton() const { return m_BtnCancelBatch; }
    QPushButton* RetryButton() const { return m_BtnRetryFailed; }
    QPushButton* ExportButton() const { return m_BtnExport; }
    QTimer* RefreshTimer() const { return m_TimerRefreshTask; }
    // How many loads have run (tests wait for the next refresh with it).
    int LoadCount() const { return m_nLoadCount; }
    // Rows as shown (filter and order applied): their count, a cell's text, a
    // row's record; selecting one as a click does.
    int ShownRowCount() const;
    QString ShownCell(int nRow, int nColumn) const;
    TTaskInfo ShownTask(int nRow) const;
    int SelectedRow() const;
    void SelectRow(int nRow);

    // The time as a row shows it: hours to seconds today, with the date otherwise.
    static QString TimeText(const QDateTime& time);
    // The captions of the CSV columns, in the language of now.
    static QStringList CsvCaptions();

signals:
    // The retry command was confirmed by the operator's click; the main window asks
    // and starts the batches.
    void RetryFailedRequested();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void TimerRefreshTaskTimer();
    void ShowDetail();
    void ShowTotals(const TTaskTotals& totals);
    int SelectedBatchId() const;
    void ScrollToRunning();
    void FitColumns();
    void UpdateCommands();

    TTitlePanel* m_PanelTitle = nullptr;
    QLabel* m_LabelTotals = nullptr;
    QComboBox* m_BoxFilter = nullptr;
    QTreeView* m_ListTask = nullptr;
    TTaskTableModel* m_Model = nullptr;
    TTaskFilterModel* m_Shown = nullptr;
    QPlainTextEdit* m_TextDetail = nullptr;
    QPushButton* m_BtnRetryFailed = nullptr;
    QPushButton* m_BtnExport = nullptr;
    QPushButton* m_BtnDelFinishedTask = nullptr;
    QPushButton* m_BtnCancelBatch = nullptr;
    QTimer* m_TimerRefreshTask = nullptr;
    int m_nLoadCount = 0;
    int m_nFailed = 0;
    bool m_bFitting = false;     // FitColumns is setting widths
    bool m_bUserWidths = false;  // the operator has set the file or task width by hand
    bool m_bDatesShown = false;  // some time of the list carries a date
};
