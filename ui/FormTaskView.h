#pragma once
// The task view: one row per record of the program-wide task list, refreshed
// every second while the window is open, and the command that deletes the
// completed tasks. Besides file, task, state and result, each row shows when the
// step started and ended and, for a failed or cancelled step, why; the line under
// the list shows all of it for the selected row. A second command cancels the
// running batch of the selected row.
//
// Refreshing keeps the selected row index and the scroll position. Rows are
// updated in place (only texts that changed are set, rows are appended or taken
// off the end), so the list does not flicker and thousands of rows stay cheap.
#include <QDialog>
#include <QList>

#include "TaskList.h"


class QLabel;
class QPushButton;
class QTimer;
class TCheckListPanel;
class TTitlePanel;

class TFormTaskView : public QDialog
{
    Q_OBJECT
public:
    explicit TFormTaskView(QWidget* parent = nullptr);

    // Columns of the list.
    enum TColumn { colFile, colTaskName, colState, colResult, colStartTime, colEndTime, colFailure, colCount };

    // Copies the task list into the rows, keeping selection and scroll position,
    // then arms the refresh timer.
    void ActionLoadTask();
    // Asks, then removes every completed task and shows the list without them.
    void ActionDeleteFinishedTask();
    // Asks (naming how many of its tasks run now), then cancels the batch the
    // selected row belongs to: its running tasks are stopped, the rest not begun.
    // Enabled while that batch runs.
    void ActionCancelBatch();

    TTitlePanel* TitlePanel() const { return m_PanelTitle; }
    TCheckListPanel* TaskList() const { return m_ListTask; }
    QLabel* DetailLabel() const { return m_LabelDetail; }
    QPushButton* DeleteButton() const { return m_BtnDelFinishedTask; }
    QPushButton* CancelBatchButton() const { return m_BtnCancelBatch; }
    QTimer* RefreshTimer() const { return m_TimerRefreshTask; }
    // How many loads have run (tests wait for the next refresh with it).
    int LoadCount() const { return m_nLoadCount; }

    // The time as a row shows it: hours to seconds today, with the date otherwise.
    static QString TimeText(const QDateTime& time);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TimerRefreshTaskTimer();
    void ShowDetail();
    int SelectedRow() const;
    int SelectedBatchId() const;
    void SelectRow(int nRow);

    TTitlePanel* m_PanelTitle = nullptr;
    TCheckListPanel* m_ListTask = nullptr;
    QLabel* m_LabelDetail = nullptr;
    QPushButton* m_BtnDelFinishedTask = nullptr;
    QPushButton* m_BtnCancelBatch = nullptr;
    QTimer* m_TimerRefreshTask = nullptr;
    QList<TTaskInfo> m_Rows;  // what the rows show now
    int m_nLoadCount = 0;
    bool m_bLoaded = false;
};
