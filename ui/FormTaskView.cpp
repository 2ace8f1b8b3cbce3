/*
 * Shows the program's task list in a non-modal window of its own and refreshes it while it is
 * visible. TaskRows copies the rows, TTaskTableModel holds them, and TTaskFilterModel filters and
 * sorts them for the tree view. A single-shot timer, armed again at the end of each load, repeats
 * the load once a second. Each load keeps the selection on the same task id, either keeps the
 * scroll position or follows the bottom, refits the columns when dates appear or vanish, and
 * updates the totals, the detail pane and which commands are enabled. The commands delete finished
 * tasks, cancel the selected row's batch, ask the opener to retry failed tasks, and export the
 * shown rows as CSV.
 */
#include "ui/FormTaskView.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "tasks/BatchControl.h"
#include "foundation/widgets/Choosers.h"
#include "ui/FormAppSelectBase.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/ReportView.h"
#include "foundation/SrsLanguage.h"
#include "tasks/TaskExport.h"
#include "tasks/TaskList.h"
#include "ui/TaskTableModel.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {

// The window opens this big; it never gets smaller than its designed 784 x 561.
constexpr QSize kInitialSize{1120, 620};
constexpr QSize kMinimumSize{784, 561};
constexpr int kRefreshMs = 1000;
// This is added to the widest text measured for a column, leaving room for the item padding and
// border.
constexpr int kCellPadding = 18;
// Widths of the file and task columns as they like them, and as narrow as they go
// before the reason column gives up its own minimum.
constexpr int kFileWidth = 170;
constexpr int kFileMinWidth = 70;
constexpr int kTaskWidth = 360;
constexpr int kTaskMinWidth = 110;
constexpr int kReasonMinWidth = 200;
// The tablet column never grows past this width, however long an unnumbered tablet's serial is.
constexpr int kTabletMaxWidth = 170;

QString StartTimeCaption()
{
    return Tr(TTextId::TaskViewColStartTime);
}

QString EndTimeCaption()
{
    return Tr(TTextId::TaskViewColEndTime);
}

QString ReasonCaption()
{
    return Tr(TTextId::TaskViewColFailureDetail);
}

QString TabletCaption()
{
    return Tr(TTextId::TaskViewColTablet);
}

QString DetailsCaption()
{
    return Tr(TTextId::TaskViewDetails);
}

QStringList ColumnCaptions()
{
    return {TabletCaption(),
            g_SrsLanguage->TaskViewColTaskFile(),
            g_SrsLanguage->TaskViewColTaskName(),
            g_SrsLanguage->TaskViewColTaskState(),
            g_SrsLanguage->TaskViewColTaskResult(),
            StartTimeCaption(),
            EndTimeCaption(),
            ReasonCaption()};
}

QString FullTime(const QDateTime& time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QPushButton* CommandButton(const QString& text, const QString& hint, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setToolTip(hint);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The button keeps 24 pixels beyond its text's size hint. The Fixed policy keeps it at that
    // width while the last button takes the rest of the bar.
    button->setMinimumWidth(button->sizeHint().width() + 24);
    return button;
}

}  // namespace

TFormTaskView::TFormTaskView(QWidget* parent) : QDialog(parent)
{
    // A window of its own beside the main window, which stays usable.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setWindowTitle(g_SrsLanguage->TaskViewTitle());
    resize(kInitialSize);
    setMinimumSize(kMinimumSize);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_PanelTitle = new TTitlePanel(g_SrsLanguage->TaskViewTitle(), this);
    layout->addWidget(m_PanelTitle);

    // The totals of the list and the state filter.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("kestroTaskTotals"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(UiMetric::HeaderBarHeight);
    bar->setStyleSheet(
        QStringLiteral("#kestroTaskTotals { background: %1; border: 1px solid #d3dce6; border-bottom: none; }")
            .arg(UiColor::HeaderBar.name()));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 0, 8, 0);
    barLayout->setSpacing(8);
    m_LabelTotals = new QLabel(bar);
    m_LabelTotals->setTextFormat(Qt::PlainText);
    QFont totalsFont = m_LabelTotals->font();
    totalsFont.setBold(true);
    m_LabelTotals->setFont(totalsFont);
    SetTextColor(m_LabelTotals, UiColor::Text);
    barLayout->addWidget(m_LabelTotals, 1);
    auto* showLabel = new QLabel(Tr(TTextId::TaskViewShow), bar);
    SetTextColor(showLabel, UiColor::Text);
    barLayout->addWidget(showLabel);
    m_BoxFilter = new QComboBox(bar);
    m_BoxFilter->addItems({Tr(TTextId::TaskViewFilterAll), Tr(TTextId::TaskViewFilterWaiting),
                           Tr(TTextId::TaskViewFilterRunning), Tr(TTextId::TaskViewFilterSucceeded),
                           Tr(TTextId::TaskViewFilterFailed), Tr(TTextId::TaskViewFilterCancelled)});
    m_BoxFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    barLayout->addWidget(m_BoxFilter);
    layout->addWidget(bar);

    m_Model = new TTaskTableModel(this);
    m_Model->SetCaptions(ColumnCaptions());
    m_Shown = new TTaskFilterModel(this);
    m_Shown->setSourceModel(m_Model);
    m_ListTask = new QTreeView(this);
    SetUpReportView(m_ListTask, 28, true);
    m_ListTask->setModel(m_Shown);
    m_ListTask->setTextElideMode(Qt::ElideRight);
    m_ListTask->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Texts clear of the grid lines (the padding takes effect on items with a border).
    m_ListTask->setStyleSheet(QStringLiteral("QTreeView::item { padding-left: 4px; border: 1px solid transparent; }"));
    QHeaderView* header = m_ListTask->header();
    header->setSectionResizeMode(QHeaderView::Interactive);
    // The last column, the reason, takes whatever width the other columns leave.
    header->setStretchLastSection(true);
    header->setMinimumSectionSize(40);
    // No sort column at first: the list's own order. A click on a header sorts by it.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_ListTask->setSortingEnabled(true);
    layout->addWidget(m_ListTask, 1);

    // The selected row in full: its task, times, reason and adb's words.
    m_TextDetail = new QPlainTextEdit(this);
    m_TextDetail->setObjectName(QStringLiteral("kestroTaskDetail"));
    m_TextDetail->setReadOnly(true);
    m_TextDetail->setFrameShape(QFrame::NoFrame);
    // The height is five text lines plus 14 pixels for padding. The fixed height keeps the list's
    // size steady as the detail text changes.
    m_TextDetail->setFixedHeight(5 * m_TextDetail->fontMetrics().lineSpacing() + 14);
    m_TextDetail->setStyleSheet(QStringLiteral("#kestroTaskDetail { background: %1; border-left: 1px solid #d3dce6;"
                                               " border-right: 1px solid #d3dce6; padding: 4px 6px; }")
                                    .arg(UiColor::HeaderBar.name()));
    layout->addWidget(m_TextDetail);

    // The command bar.
    auto* commands = new QWidget(this);
    commands->setFixedHeight(UiMetric::CommandButtonHeight);
    auto* commandLayout = new QHBoxLayout(commands);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->setSpacing(1);
    m_BtnRetryFailed =
        CommandButton(Tr(TTextId::TaskViewBtnRetryFailed), Tr(TTextId::TaskViewHintRetryFailed), commands);
    m_BtnExport = CommandButton(Tr(TTextId::TaskViewBtnExportCsv), Tr(TTextId::TaskViewHintExportCsv), commands);
    m_BtnCancelBatch =
        CommandButton(Tr(TTextId::TaskViewBtnCancelBatch), Tr(TTextId::TaskViewHintCancelBatch), commands);
    m_BtnDelFinishedTask = new QPushButton(g_SrsLanguage->TaskViewBtnDelFinishedTask(), commands);
    MarkPrimaryButton(m_BtnDelFinishedTask);
    m_BtnDelFinishedTask->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    for (QPushButton* button : {m_BtnRetryFailed, m_BtnExport, m_BtnCancelBatch})
        commandLayout->addWidget(button);
    commandLayout->addWidget(m_BtnDelFinishedTask, 1);
    m_BtnCancelBatch->setEnabled(false);
    m_BtnRetryFailed->setEnabled(false);
    layout->addWidget(commands);

    m_TimerRefreshTask = new QTimer(this);
    m_TimerRefreshTask->setInterval(kRefreshMs);
    // Single-shot: ActionLoadTask starts the timer again at its end, so each tick comes one second
    // after the previous load finished.
    m_TimerRefreshTask->setSingleShot(true);

    connect(m_TimerRefreshTask, &QTimer::timeout, this, &TFormTaskView::TimerRefreshTaskTimer);
    connect(m_BtnDelFinishedTask, &QPushButton::clicked, this, &TFormTaskView::ActionDeleteFinishedTask);
    connect(m_BtnCancelBatch, &QPushButton::clicked, this, &TFormTaskView::ActionCancelBatch);
    connect(m_BtnRetryFailed, &QPushButton::clicked, this, &TFormTaskView::ActionRetryFailed);
    connect(m_BtnExport, &QPushButton::clicked, this, &TFormTaskView::ActionExportCsv);
    connect(m_BoxFilter, &QComboBox::currentIndexChanged, this, &TFormTaskView::SetFilter);
    connect(m_ListTask->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFormTaskView::ShowDetail);
    // A model reset can drop the view's selection, so the detail pane and commands are refreshed
    // then as well.
    connect(m_Shown, &QAbstractItemModel::modelReset, this, &TFormTaskView::ShowDetail);
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int) {
        // Only widths the operator drags count. FitColumns raises m_bFitting around its own calls.
        // After the first manual resize of the file or task column, FitColumns leaves those two
        // widths alone.
        if (!m_bFitting && (section == colFile || section == colTaskName))
            m_bUserWidths = true;
    });
    FitColumns();
}

QString TFormTaskView::TimeText(const QDateTime& time)
{
    return TTaskTableModel::TimeText(time);
}

QStringList TFormTaskView::CsvCaptions()
{
    // Captions are placed by csv column index, so their order follows the csv enum, not the order
    // of the assignments.
    QStringList captions(csvColumnCount);
    captions[csvTablet] = TabletCaption();
    captions[csvSerial] = Tr(TTextId::TaskViewCsvSerial);
    captions[csvBatch] = Tr(TTextId::TaskViewCsvBatch);
    captions[csvStep] = Tr(TTextId::TaskViewCsvStep);
    captions[csvFile] = g_SrsLanguage->TaskViewColTaskFile();
    captions[csvTask] = g_SrsLanguage->TaskViewColTaskName();
    captions[csvState] = g_SrsLanguage->TaskViewColTaskState();
    captions[csvResult] = g_SrsLanguage->TaskViewColTaskResult();
    captions[csvStarted] = StartTimeCaption();
    captions[csvEnded] = EndTimeCaption();
    captions[csvReason] = ReasonCaption();
    captions[csvDetail] = DetailsCaption();
    return captions;
}

void TFormTaskView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Every opening shows the list as it is now, at its running steps.
    m_TimerRefreshTask->stop();
    ActionLoadTask();
    ScrollToRunning();
}

void TFormTaskView::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Only a hide the program asks for stops refreshing. A spontaneous one, such as minimizing,
    // lets the timer run on.
    if (!event->spontaneous())
        m_TimerRefreshTask->stop();
}

void TFormTaskView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FitColumns();
}

int TFormTaskView::ShownRowCount() const
{
    return m_Shown->rowCount();
}

QString TFormTaskView::ShownCell(int nRow, int nColumn) const
{
    return m_Shown->index(nRow, nColumn).data().toString();
}

TTaskInfo TFormTaskView::ShownTask(int nRow) const
{
    const QModelIndex source = m_Shown->mapToSource(m_Shown->index(nRow, 0));
    // A row index past the filtered list maps to an invalid source index and yields a default
    // TTaskInfo.
    return source.isValid() ? m_Model->Row(source.row()) : TTaskInfo();
}

int TFormTaskView::SelectedRow() const
{
    const QModelIndexList rows = m_ListTask->selectionModel()->selectedRows();
    // Returns -1 when nothing is selected. Otherwise it is the first selected row's index in the
    // filtered, sorted order.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFormTaskView::SelectRow(int nRow)
{
    const QModelIndex index = m_Shown->index(nRow, 0);
    // An out-of-range row, -1 included, clears the selection instead.
    if (!index.isValid()) {
        m_ListTask->clearSelection();
        return;
    }
    m_ListTask->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TFormTaskView::ActionLoadTask()
{
    QScrollBar* vertical = m_ListTask->verticalScrollBar();
    // The value > 0 test stops a list that cannot scroll (maximum 0) from counting as being at the
    // bottom, so a short list stays at its top as it grows.
    const bool bAtBottom = vertical->value() > 0 && vertical->value() == vertical->maximum();
    const int nVertical = vertical->value();

    // Copied under the task-list lock; drawn without it.
    const QList<TTaskInfo> rows = TaskRows();
    // A large deletion resets the model, which forgets the selection: it follows the
    // task it was on.
    const int nSelected = SelectedRow();
    // An id of 0 stands for no selection. The id, not the row, is what survives the model update.
    const quint64 selectedId = nSelected >= 0 ? ShownTask(nSelected).Id : 0;
    m_Model->Update(rows);
    // The selection is restored only when the update lost it. It goes to the row where that id now
    // sits after filtering and sorting. If the task was deleted meanwhile, nothing is left
    // selected.
    if (selectedId != 0 && SelectedRow() < 0) {
        const int nSource = m_Model->RowOfId(selectedId);
        if (nSource >= 0)
            SelectRow(m_Shown->mapFromSource(m_Model->index(nSource, 0)).row());
    }

    // The columns follow what the rows hold: dates, the longest tablet label.
    // The list keeps local times, whose date needs no conversion; a conversion per row
    // reads the time zone again each time (tens of ms with thousands of rows).
    bool bDates = false;
    const QDate today = QDate::currentDate();
    const auto otherDay = [&today](const QDateTime& time) {
        if (!time.isValid())
            return false;
        // Local times give their date directly, and any other time spec is converted first. An
        // invalid time never counts as another day.
        return (time.timeSpec() == Qt::LocalTime ? time.date() : time.toLocalTime().date()) != today;
    };
    for (const TTaskInfo& row : rows) {
        if (otherDay(row.StartTime) || otherDay(row.EndTime)) {
            bDates = true;
            break;
        }
    }
    // The columns are refit only when the answer changes, so a steady list does not reset widths
    // on every tick.
    if (bDates != m_bDatesShown) {
        m_bDatesShown = bDates;
        FitColumns();
    }
    // The list grows at its end: a view left at the bottom follows it, any other
    // position stays where the operator put it.
    if (bAtBottom)
        m_ListTask->scrollToBottom();
    else
        vertical->setValue(nVertical);

    ShowTotals(g_TaskList.Totals());
    ShowDetail();
    ++m_nLoadCount;
    // The timer is armed again only while the window is visible. A load after the window is hidden
    // leaves it stopped.
    if (isVisible())
        m_TimerRefreshTask->start();
}

void TFormTaskView::ShowTotals(const TTaskTotals& totals)
{
    const QString text = FormatText(Tr(TTextId::TaskViewTotals), totals.Waiting, totals.Running, totals.Succeeded,
                                    totals.Failed, totals.Cancelled);
    // The label is touched only when its text changes, since this runs once a second.
    if (m_LabelTotals->text() != text)
        m_LabelTotals->setText(text);
    // The failed count decides the retry button's state in UpdateCommands.
    m_nFailed = totals.Failed;
    UpdateCommands();
}

void TFormTaskView::ScrollToRunning()
{
    // The first running step, else the first waiting one, else the newest row.
    for (const int group : {TTaskTableModel::sgRunning, TTaskTableModel::sgWaiting}) {
        for (int n = 0; n < m_Shown->rowCount(); ++n) {
            const QModelIndex index = m_Shown->index(n, 0);
            if (index.data(TTaskTableModel::StateGroupRole).toInt() == group) {
                m_ListTask->scrollTo(index, QAbstractItemView::PositionAtTop);
                return;
            }
        }
    }
    m_ListTask->scrollToBottom();
}

void TFormTaskView::FitColumns()
{
    const QFontMetrics fm = m_ListTask->fontMetrics();
    const auto widest = [&](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = qMax(width, fm.horizontalAdvance(text));
        return width + kCellPadding;
    };
    const QStringList captions = ColumnCaptions();
    // Numbered rows are measured by the three-digit sample next to the caption. Only rows without
    // a number add their serial, and the result is capped at kTabletMaxWidth.
    QStringList labels{captions.at(colTablet), QStringLiteral("888")};
    for (const TTaskInfo& row : m_Model->Rows()) {
        if (row.DeviceNo <= 0 && !row.DeviceId.isEmpty())
            labels.append(row.DeviceId);
    }
    const int tablet = qMin(kTabletMaxWidth, widest(labels));
    const int state =
        widest({captions.at(colState), g_strTaskStateWaiting, g_strTaskStateExecute, g_strTaskStateFinished});
    const int result =
        widest({captions.at(colResult), g_strTaskResultSuccessed, g_strTaskResultFailed, g_strTaskResultCancelled});
    // Sample texts are as wide as the longest time; when dates are shown, a month-day prefix is
    // added.
    const QString sample = m_bDatesShown ? QStringLiteral("12-31 23:59:59") : QStringLiteral("23:59:59");
    const int start = widest({captions.at(colStartTime), sample});
    const int end = widest({captions.at(colEndTime), sample});

    // The flag is raised so the sectionResized handler does not take these widths for the
    // operator's.
    m_bFitting = true;
    m_ListTask->setColumnWidth(colTablet, tablet);
    m_ListTask->setColumnWidth(colState, state);
    m_ListTask->setColumnWidth(colResult, result);
    m_ListTask->setColumnWidth(colStartTime, start);
    m_ListTask->setColumnWidth(colEndTime, end);
    if (!m_bUserWidths) {
        // File and task share what the fixed columns and the reason's minimum leave.
        const int available = m_ListTask->viewport()->width() - tablet - state - result - start - end - kReasonMinWidth;
        int file = kFileWidth;
        int task = kTaskWidth;
        if (available < file + task) {
            const double share = qMax(0.0, double(available) / (file + task));
            file = qMax(kFileMinWidth, int(file * share));
            task = qMax(kTaskMinWidth, int(task * share));
        }
        m_ListTask->setColumnWidth(colFile, file);
        m_ListTask->setColumnWidth(colTaskName, task);
    }
    m_bFitting = false;
}

void TFormTaskView::TimerRefreshTaskTimer()
{
    // A single-shot timer: a slow load never piles up ticks; the load arms it again.
    m_TimerRefreshTask->stop();
    ActionLoadTask();
}

void TFormTaskView::SetFilter(int filter)
{
    // A call from elsewhere with a different index only moves the combo box. Its
    // currentIndexChanged signal then calls this again with the matching index, and that call
    // applies the filter.
    if (m_BoxFilter->currentIndex() != filter) {
        m_BoxFilter->setCurrentIndex(filter);  // comes back here through the signal
        return;
    }
    // Combo index 0 shows every state (-1). Each other index passes one less, so Running at index
    // 2 gives 1.
    m_Shown->SetStateFilter(filter == flAll ? -1 : filter - 1);
    ShowDetail();
}

void TFormTaskView::ActionDeleteFinishedTask()
{
    if (ShowMsgBox(g_SrsLanguage->TaskViewPromptConfirmDelTask(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    ClearFinishedTasks();
    // The list is reloaded at once rather than on the next tick, and the timer restarts from this
    // load.
    m_TimerRefreshTask->stop();
    ActionLoadTask();
}

int TFormTaskView::SelectedBatchId() const
{
    const int nRow = SelectedRow();
    return nRow >= 0 ? ShownTask(nRow).BatchId : 0;
}

void TFormTaskView::ActionCancelBatch()
{
    const int nBatchId = SelectedBatchId();
    // No selection, a row outside any batch, or a batch that no longer runs does nothing, and
    // nothing is asked.
    if (nBatchId <= 0 || !IsBatchRunning(nBatchId))
        return;
    int nRunning = 0;
    for (const TTaskInfo& task : TaskRows())
        nRunning += task.BatchId == nBatchId && task.Running() ? 1 : 0;
    const QString question = FormatText(Tr(TTextId::TaskViewPromptConfirmCancelBatch), nRunning);
    if (ShowMsgBox(question, mbYesNo | mbIconQuestion, this) != idYes)
        return;
    CancelBatch(nBatchId);
    m_TimerRefreshTask->stop();
    ActionLoadTask();
}

void TFormTaskView::ActionRetryFailed()
{
    // The opener handles the signal. With a direct connection, the reload below already sees the
    // tasks it added.
    emit RetryFailedRequested();
    // The new tasks show at once.
    m_TimerRefreshTask->stop();
    ActionLoadTask();
}

void TFormTaskView::ActionExportCsv()
{
    // The suggested file name carries the current date and time to the minute.
    const QString file =
        PickSaveFile(this, Tr(TTextId::TaskViewExportTitle), QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"),
                     QStringLiteral("kestro-tasks-%1.csv")
                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    if (file.isEmpty())
        return;
    QList<TTaskInfo> rows;
    rows.reserve(ShownRowCount());
    // Only the rows the filter shows are exported, in their shown, sorted order.
    for (int n = 0; n < ShownRowCount(); ++n)
        rows.append(ShownTask(n));
    QString error;
    // On failure, the file name and the error text from ExportTaskRowsCsv are shown. On success,
    // the count of rows written is shown.
    if (!ExportTaskRowsCsv(file, rows, CsvCaptions(), &error)) {
        ShowMsgBox(FormatText(Tr(TTextId::TaskViewExportFailed), file, error), mbOk | mbIconError, this);
        return;
    }
    ShowMsgBox(FormatText(Tr(TTextId::TaskViewExportDone), int(rows.size()), file), mbOk, this);
}

void TFormTaskView::UpdateCommands()
{
    const int nBatchId = SelectedBatchId();
    const bool bCancellable = nBatchId > 0 && IsBatchRunning(nBatchId);
    // Button states are set only when they change, since this runs on every load and every
    // selection change.
    if (m_BtnCancelBatch->isEnabled() != bCancellable)
        m_BtnCancelBatch->setEnabled(bCancellable);
    // Retry is offered whenever any task has failed, whatever is selected.
    if (m_BtnRetryFailed->isEnabled() != (m_nFailed > 0))
        m_BtnRetryFailed->setEnabled(m_nFailed > 0);
}

QString TFormTaskView::DetailText() const
{
    return m_TextDetail->toPlainText();
}

void TFormTaskView::ShowDetail()
{
    UpdateCommands();
    const int nRow = SelectedRow();
    // With no selection, the pane is emptied and nothing else is built.
    if (nRow < 0) {
        if (!m_TextDetail->toPlainText().isEmpty())
            m_TextDetail->clear();
        return;
    }
    const TTaskInfo task = ShownTask(nRow);
    // The lines are the task's sentence, then the start and end times on one line, then transfer,
    // reason and details. Each is added only when it is not empty.
    QStringList lines{task.SentenceText()};
    QStringList times;
    if (task.StartTime.isValid())
        times << StartTimeCaption() + QStringLiteral(": ") + FullTime(task.StartTime);
    if (task.EndTime.isValid())
        times << EndTimeCaption() + QStringLiteral(": ") + FullTime(task.EndTime);
    if (!times.isEmpty())
        lines << times.join(QStringLiteral("    "));
    const QString transfer = task.TransferText();
    if (!transfer.isEmpty())
        lines << Tr(TTextId::TaskViewTransfer) + QStringLiteral(": ") + transfer;
    const QString reason = task.ReasonText();
    if (!reason.isEmpty())
        lines << ReasonCaption() + QStringLiteral(": ") + reason;
    if (const QString detail = task.DetailText(); !detail.isEmpty())
        lines << DetailsCaption() + QStringLiteral(": ") + detail;
    const QString text = lines.join(QLatin1Char('\n'));
    if (m_TextDetail->toPlainText() != text)
        m_TextDetail->setPlainText(text);
}

// Since the window is non-modal, done() only hides it, and hideEvent then stops the refresh.
void TFormTaskView::reject()
{
    // The program's dialogs end with 1 (OK) or 2 (cancel); this one only hides.
    done(2);
}
