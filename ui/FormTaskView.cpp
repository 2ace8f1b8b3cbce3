#include "FormTaskView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "BatchControl.h"
#include "CheckListPanel.h"
#include "FormAppSelectBase.h"
#include "SrsFunctionWidgets.h"
#include "SrsLanguage.h"
#include "TaskList.h"
#include "TitlePanel.h"
#include "UiStyle.h"

namespace {

constexpr int kWindowWidth = 784;
constexpr int kWindowHeight = 561;
constexpr int kRefreshMs = 1000;
constexpr QColor kFailedText{200, 30, 30};
constexpr QColor kSucceededText{20, 130, 60};
constexpr QColor kCancelledText{120, 120, 120};
constexpr int kCancelButtonWidth = 220;

QString StartTimeCaption()
{
    return DialogText("TASK_VIEW", "COL_START_TIME", u"开始时间", "Started");
}

QString EndTimeCaption()
{
    return DialogText("TASK_VIEW", "COL_END_TIME", u"结束时间", "Ended");
}

QString FailureCaption()
{
    return DialogText("TASK_VIEW", "COL_FAILURE_DETAIL", u"失败原因", "Reason for failure");
}

QString CancelBatchCaption()
{
    return DialogText("TASK_VIEW", "BTN_CANCEL_BATCH", u"取消批量任务", "Cancel batch");
}

QString CancelBatchHint()
{
    return DialogText("TASK_VIEW", "HINT_CANCEL_BATCH", u"取消所选任务所属的、仍在执行的批量任务",
                      "Cancels the running batch that the selected task belongs to");
}

// The texts of one row, in column order.
QStringList RowTexts(const TTaskInfo& task)
{
    QStringList cells(TFormTaskView::colCount);
    cells[TFormTaskView::colFile] = task.FileName;
    cells[TFormTaskView::colTaskName] = task.TaskName;
    cells[TFormTaskView::colState] = task.State;
    cells[TFormTaskView::colResult] = task.Result;
    cells[TFormTaskView::colStartTime] = TFormTaskView::TimeText(task.StartTime);
    cells[TFormTaskView::colEndTime] = TFormTaskView::TimeText(task.EndTime);
    // One line in the list; the tool's output may run over several.
    cells[TFormTaskView::colFailure] = task.FailureDetail.simplified();
    return cells;
}

bool SameRow(const TTaskInfo& a, const TTaskInfo& b)
{
    return a.FileName == b.FileName && a.TaskName == b.TaskName && a.State == b.State && a.Result == b.Result
           && a.StartTime == b.StartTime && a.EndTime == b.EndTime && a.FailureDetail == b.FailureDetail
           && a.Finished == b.Finished && a.Succeeded == b.Succeeded;
}

// Texts, colours and hints of an item from its task.
void FillItem(QTreeWidgetItem* item, const TTaskInfo& task)
{
    const QStringList cells = RowTexts(task);
    for (int n = 0; n < cells.size(); ++n) {
        if (item->text(n) != cells.at(n))
            item->setText(n, cells.at(n));
    }
    const QBrush result = !task.Finished ? QBrush()
                          : task.Cancelled ? QBrush(kCancelledText)
                                           : QBrush(task.Succeeded ? kSucceededText : kFailedText);
    if (item->foreground(TFormTaskView::colResult) != result)
        item->setForeground(TFormTaskView::colResult, result);
    // The whole reason where the list cuts it short.
    const QString hint = task.FailureDetail.trimmed();
    if (item->toolTip(TFormTaskView::colFailure) != hint) {
        item->setToolTip(TFormTaskView::colFailure, hint);
        item->setToolTip(TFormTaskView::colResult, hint);
    }
    if (item->toolTip(TFormTaskView::colTaskName) != task.TaskName)
        item->setToolTip(TFormTaskView::colTaskName, task.TaskName);
}

QTreeWidgetItem* NewItem(const TTaskInfo& task)
{
    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren);
    FillItem(item, task);
    return item;
}

} // namespace

TFormTaskView::TFormTaskView(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(g_SrsLanguage->TaskViewTitle());
    // Resizable from its designed size, for long task names and reasons.
    resize(kWindowWidth, kWindowHeight);
    setMinimumSize(kWindowWidth, kWindowHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_PanelTitle = new TTitlePanel(g_SrsLanguage->TaskViewTitle(), this);
    layout->addWidget(m_PanelTitle);

    m_ListTask = new TCheckListPanel(this);
    m_ListTask->SetCheckable(false);
    m_ListTask->SetGridLines(true);
    m_ListTask->SetIconSize(QSize(0, 0));
    m_ListTask->SetColumns({{g_SrsLanguage->TaskViewColTaskFile(), 200},
                            {g_SrsLanguage->TaskViewColTaskName(), 400},
                            {g_SrsLanguage->TaskViewColTaskState(), 100},
                            {g_SrsLanguage->TaskViewColTaskResult(), 70},
                            {StartTimeCaption(), 90},
                            {EndTimeCaption(), 90},
                            {FailureCaption(), 360}});
    QTreeWidget* view = m_ListTask->List();
    view->setTextElideMode(Qt::ElideRight);
    // The result column holds its words whole ("Successed" is wider than 70 pixels).
    int nResultWidth = 70;
    for (const QString& text : {g_strTaskResultSuccessed, g_strTaskResultFailed, g_SrsLanguage->TaskViewColTaskResult()})
        nResultWidth = qMax(nResultWidth, view->fontMetrics().horizontalAdvance(text) + 24);
    m_ListTask->SetColumnWidth(colResult, nResultWidth);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Texts clear of the grid lines (the padding takes effect on items with a border).
    view->setStyleSheet(QStringLiteral("QTreeView::item { padding-left: 4px; border: 1px solid transparent; }"));
    layout->addWidget(m_ListTask, 1);

    // The selected row in full: its task, times and (failed) the tool's words.
    m_LabelDetail = new QLabel(this);
    m_LabelDetail->setObjectName(QStringLiteral("kestroTaskDetail"));
    m_LabelDetail->setTextFormat(Qt::PlainText);
    m_LabelDetail->setWordWrap(true);
    m_LabelDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_LabelDetail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_LabelDetail->setContentsMargins(10, 6, 10, 6);
    m_LabelDetail->setFixedHeight(4 * m_LabelDetail->fontMetrics().lineSpacing() + 12);
    m_LabelDetail->setStyleSheet(QStringLiteral("#kestroTaskDetail { background: %1; border-left: 1px solid #d3dce6;"
                                                " border-right: 1px solid #d3dce6; }")
                                     .arg(UiColor::HeaderBar.name()));
    layout->addWidget(m_LabelDetail);

    // The command bar: cancel the selected row's batch, beside deleting the completed tasks.
    auto* commands = new QWidget(this);
    commands->setFixedHeight(UiMetric::CommandButtonHeight);
    auto* commandLayout = new QHBoxLayout(commands);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->setSpacing(1);
    m_BtnCancelBatch = new QPushButton(CancelBatchCaption(), commands);
    m_BtnCancelBatch->setFixedWidth(qMax(kCancelButtonWidth, m_BtnCancelBatch->sizeHint().width()));
    m_BtnCancelBatch->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_BtnCancelBatch->setToolTip(CancelBatchHint());
    m_BtnCancelBatch->setEnabled(false);
    commandLayout->addWidget(m_BtnCancelBatch);
    m_BtnDelFinishedTask = new QPushButton(g_SrsLanguage->TaskViewBtnDelFinishedTask(), commands);
    MarkPrimaryButton(m_BtnDelFinishedTask);
    m_BtnDelFinishedTask->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    commandLayout->addWidget(m_BtnDelFinishedTask, 1);
    layout->addWidget(commands);

    m_TimerRefreshTask = new QTimer(this);
    m_TimerRefreshTask->setInterval(kRefreshMs);
    m_TimerRefreshTask->setSingleShot(true);

    connect(m_TimerRefreshTask, &QTimer::timeout, this, &TFormTaskView::TimerRefreshTaskTimer);
    connect(m_BtnDelFinishedTask, &QPushButton::clicked, this, &TFormTaskView::ActionDeleteFinishedTask);
    connect(m_BtnCancelBatch, &QPushButton::clicked, this, &TFormTaskView::ActionCancelBatch);
    connect(view, &QTreeWidget::itemSelectionChanged, this, &TFormTaskView::ShowDetail);
}

QString TFormTaskView::TimeText(const QDateTime& time)
{
    if (!time.isValid())
        return QString();
    const QDateTime local = time.toLocalTime();
    if (local.date() == QDate::currentDate())
        return local.toString(QStringLiteral("HH:mm:ss"));
    return local.toString(QStringLiteral("MM-dd HH:mm:ss"));
}

void TFormTaskView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    ActionLoadTask();
}

int TFormTaskView::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = m_ListTask->List()->selectedItems();
    return selected.isEmpty() ? -1 : m_ListTask->List()->indexOfTopLevelItem(selected.first());
}

void TFormTaskView::SelectRow(int nRow)
{
    QTreeWidget* view = m_ListTask->List();
    QTreeWidgetItem* item = view->topLevelItem(nRow);
    if (!item) {
        view->clearSelection();
        return;
    }
    if (!item->isSelected() || view->currentItem() != item)
        view->setCurrentItem(item);
}

void TFormTaskView::ActionLoadTask()
{
    QTreeWidget* view = m_ListTask->List();
    const int nVertical = view->verticalScrollBar()->value();
    const int nHorizontal = view->horizontalScrollBar()->value();
    const int nSelected = SelectedRow();

    // Copied under the task-list lock; drawn without it.
    const QList<TTaskInfo> rows = TaskRows();
    view->setUpdatesEnabled(false);
    {
        const QSignalBlocker blocker(view);
        const int nKept = int(qMin(rows.size(), m_Rows.size()));
        for (int n = 0; n < nKept; ++n) {
            if (!SameRow(rows.at(n), m_Rows.at(n)))
                FillItem(view->topLevelItem(n), rows.at(n));
        }
        // Removed from the end backwards: each removal is then cheap.
        for (int n = view->topLevelItemCount() - 1; n >= rows.size(); --n)
            delete view->takeTopLevelItem(n);
        if (rows.size() > nKept) {
            QList<QTreeWidgetItem*> added;
            added.reserve(rows.size() - nKept);
            for (qsizetype n = nKept; n < rows.size(); ++n)
                added.append(NewItem(rows.at(n)));
            view->addTopLevelItems(added);
        }
    }
    m_Rows = rows;
    view->setUpdatesEnabled(true);

    {
        const QSignalBlocker blocker(view);
        SelectRow(nSelected >= 0 && nSelected < view->topLevelItemCount() ? nSelected : -1);
    }
    view->verticalScrollBar()->setValue(nVertical);
    view->horizontalScrollBar()->setValue(nHorizontal);
    ShowDetail();
    ++m_nLoadCount;
    m_TimerRefreshTask->start();
}

void TFormTaskView::TimerRefreshTaskTimer()
{
    // A single-shot timer: a slow load never piles up ticks; the load arms it again.
    m_TimerRefreshTask->stop();
    ActionLoadTask();
}

void TFormTaskView::ActionDeleteFinishedTask()
{
    if (ShowMsgBox(g_SrsLanguage->TaskViewPromptConfirmDelTask(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    ClearFinishedTasks();
    m_TimerRefreshTask->stop();
    ActionLoadTask();
}

int TFormTaskView::SelectedBatchId() const
{
    const int nRow = SelectedRow();
    return nRow >= 0 && nRow < m_Rows.size() ? m_Rows.at(nRow).BatchId : 0;
}

void TFormTaskView::ActionCancelBatch()
{
    const int nBatchId = SelectedBatchId();
    if (nBatchId <= 0 || !IsBatchRunning(nBatchId))
        return;
    int nRunning = 0;
    for (const TTaskInfo& task : TaskRows())
        nRunning += task.BatchId == nBatchId && !task.Finished ? 1 : 0;
    const QString question = FormatText(
        DialogText("TASK_VIEW", "PROMPT_CONFIRM_CANCEL_BATCH",
                   u"取消所选任务所属的批量任务吗？正在执行的 %d 个任务将被中止（可能已在平板上完成），尚未开始的任务不再执行。",
                   "Cancel the batch of the selected task? Its running tasks (%d) are stopped, they may have "
                   "completed on the tablet; the tasks not yet begun are not carried out."),
        nRunning);
    if (ShowMsgBox(question, mbYesNo | mbIconQuestion, this) != idYes)
        return;
    CancelBatch(nBatchId);
    m_TimerRefreshTask->stop();
    ActionLoadTask();
}

void TFormTaskView::ShowDetail()
{
    const int nBatchId = SelectedBatchId();
    const bool bCancellable = nBatchId > 0 && IsBatchRunning(nBatchId);
    if (m_BtnCancelBatch->isEnabled() != bCancellable)
        m_BtnCancelBatch->setEnabled(bCancellable);
    const int nRow = SelectedRow();
    if (nRow < 0 || nRow >= m_Rows.size()) {
        m_LabelDetail->clear();
        return;
    }
    const TTaskInfo& task = m_Rows.at(nRow);
    QString text = task.TaskName;
    QStringList times;
    if (task.StartTime.isValid())
        times << StartTimeCaption() + QStringLiteral(": ") + task.StartTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (task.EndTime.isValid())
        times << EndTimeCaption() + QStringLiteral(": ") + task.EndTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!times.isEmpty())
        text += QLatin1Char('\n') + times.join(QStringLiteral("    "));
    if (!task.FailureDetail.trimmed().isEmpty())
        text += QLatin1Char('\n') + FailureCaption() + QStringLiteral(": ") + task.FailureDetail.trimmed();
    if (m_LabelDetail->text() != text) {
        m_LabelDetail->setText(text);
        m_LabelDetail->setToolTip(text);
    }
}

void TFormTaskView::reject()
{
    // The program's dialogs end with 1 (OK) or 2 (cancel).
    done(2);
}
