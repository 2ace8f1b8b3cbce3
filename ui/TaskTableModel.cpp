/*
 * Presents the task records as an eight-column table and keeps it in step with fresh copies of the
 * list. Update emits the narrowest removal, change and insertion signals it can, so views keep
 * their selection and scroll position. It falls back to a model reset when removals are scattered
 * into too many runs, or when the kept rows are not a prefix of the fresh copy in the same order.
 * data derives each column's text, hint, colour and sort key from one TTaskInfo. TTaskFilterModel
 * reads the state-group and sort-key roles to filter by state and to sort stably.
 */
#include "ui/TaskTableModel.h"

#include <QBrush>
#include <QColor>
#include <QSet>

#include <limits>

#include "ui/UiStyle.h"

namespace {

// Foreground colours for the Result and Reason columns by outcome; the State column reuses the
// blue for running rows and the grey for waiting ones.
constexpr QColor kFailedText{200, 30, 30};
constexpr QColor kSucceededText{20, 130, 60};
constexpr QColor kCancelledText{120, 120, 120};
constexpr QColor kRunningText{0, 96, 220};

// Above this many separate runs of removed rows, the model is reset instead.
constexpr int kMaxRemovedRuns = 1000;

// Compares the listed fields only. Update copies and repaints a row only when this returns false,
// so a field left out here does not reach the view when it alone changes.
bool SameRow(const TTaskInfo& a, const TTaskInfo& b)
{
    return a.FileName == b.FileName && a.TaskName == b.TaskName && a.State == b.State && a.Result == b.Result
           && a.StartTime == b.StartTime && a.EndTime == b.EndTime && a.Reason == b.Reason
           && a.FailureDetail == b.FailureDetail && a.Waiting == b.Waiting && a.Finished == b.Finished
           && a.DeviceNo == b.DeviceNo && a.ReasonCode == b.ReasonCode && a.AlsoReasons == b.AlsoReasons
           && a.BytesDone == b.BytesDone && a.BytesPerSecond == b.BytesPerSecond;
}

// The reason and adb's words, for the hint of a failed row.
QString FailureHint(const TTaskInfo& task)
{
    // Reason first, then the detail on its own line. When both are empty the result is empty, and
    // data turns that into an invalid variant, so no tooltip appears.
    QStringList parts;
    const QString reason = task.ReasonText();
    if (!reason.isEmpty())
        parts << reason;
    if (const QString detail = task.DetailText(); !detail.isEmpty())
        parts << detail;
    return parts.join(QLatin1Char('\n'));
}

}  // namespace

TTaskTableModel::TTaskTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int TTaskTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows, so any valid parent has none. columnCount
    // below follows the same rule.
    return parent.isValid() ? 0 : int(m_Rows.size());
}

int TTaskTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

// Unfinished records split by Waiting. Finished ones test Succeeded before Cancelled, so a record
// flagged both counts as succeeded. The enum's order also sets the State column's sort order:
// waiting, running, succeeded, failed, cancelled.
TTaskTableModel::TStateGroup TTaskTableModel::GroupOf(const TTaskInfo& task)
{
    if (!task.Finished)
        return task.Waiting ? sgWaiting : sgRunning;
    if (task.Succeeded)
        return sgSucceeded;
    return task.Cancelled ? sgCancelled : sgFailed;
}

// Converts to local time before comparing with today's date. A time from today shows only hours to
// seconds; an earlier one gets month and day in front. An invalid time gives an empty string.
QString TTaskTableModel::TimeText(const QDateTime& time)
{
    if (!time.isValid())
        return QString();
    const QDateTime local = time.toLocalTime();
    if (local.date() == QDate::currentDate())
        return local.toString(QStringLiteral("HH:mm:ss"));
    return local.toString(QStringLiteral("MM-dd HH:mm:ss"));
}

QVariant TTaskTableModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end of the list give an empty variant instead of reading outside it.
    if (!index.isValid() || index.row() >= m_Rows.size())
        return {};
    const TTaskInfo& task = m_Rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case colTablet:
            return task.DeviceLabel();
        case colFile:
            return task.ItemText();
        case colTaskName:
            return task.SentenceText();
        case colState:
            return task.StateText();
        case colResult:
            return task.ResultText();
        case colStartTime:
            return TimeText(task.StartTime);
        case colEndTime:
            return TimeText(task.EndTime);
        case colReason:
            return task.ReasonText();
        default:
            return {};
        }
    // Empty texts come back as invalid variants, which views treat as having no tooltip.
    case Qt::ToolTipRole:
        switch (column) {
        case colTablet:
            return task.DeviceId;
        case colFile: {
            const QString transfer = task.TransferText();
            return transfer.isEmpty() ? QVariant() : QVariant(transfer);
        }
        case colTaskName:
            return task.SentenceText();
        case colResult:
        case colReason: {
            const QString hint = FailureHint(task);
            return hint.isEmpty() ? QVariant() : QVariant(hint);
        }
        default:
            return {};
        }
    // Result and Reason are coloured by the outcome. Only State colours unfinished rows. Every
    // other column, and every other case, keeps the palette colour.
    case Qt::ForegroundRole:
        if (column == colResult || column == colReason) {
            switch (GroupOf(task)) {
            case sgSucceeded:
                return QBrush(kSucceededText);
            case sgFailed:
                return QBrush(kFailedText);
            case sgCancelled:
                return QBrush(kCancelledText);
            default:
                return {};
            }
        }
        if (column == colState && GroupOf(task) == sgRunning)
            return QBrush(kRunningText);
        if (column == colState && GroupOf(task) == sgWaiting)
            return QBrush(kCancelledText);
        return {};
    case SortRole:
        switch (column) {
        // Tablet 7 gives "0" followed by "0000000007". Zero-padding to ten digits makes string
        // order match number order, and the leading "0" versus "1" sorts every numbered tablet
        // before the unnumbered ones.
        case colTablet:
            // Numbered tablets first, by number; the others by serial.
            return task.DeviceNo > 0 ? QStringLiteral("0%1").arg(task.DeviceNo, 10, 10, QLatin1Char('0'))
                                     : QStringLiteral("1") + task.DeviceId;
        case colStartTime:
            // Records without a start time get the largest value, so they sort after every timed
            // record in ascending order. The end time below works the same way.
            return task.StartTime.isValid() ? task.StartTime.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        case colEndTime:
            return task.EndTime.isValid() ? task.EndTime.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
        case colState:
            // State sorts by group number rather than its words, so the order does not depend on
            // the language shown.
            return int(GroupOf(task));
        default:
            // The remaining columns sort by their shown text.
            return data(index, Qt::DisplayRole);
        }
    case StateGroupRole:
        return int(GroupOf(task));
    case TaskIdRole:
        return task.Id;
    default:
        return {};
    }
}

QVariant TTaskTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // QStringList::value gives an empty string for a section past the list, so a missing caption
    // shows as a blank header.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_Captions.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TTaskTableModel::SetCaptions(const QStringList& captions)
{
    m_Captions = captions;
    // Reports every column header as changed, because the whole caption list may have been
    // replaced.
    emit headerDataChanged(Qt::Horizontal, 0, colCount - 1);
}

int TTaskTableModel::RowOfId(quint64 id) const
{
    // A linear search over the rows; -1 when no row has the id.
    for (int n = 0; n < m_Rows.size(); ++n) {
        if (m_Rows.at(n).Id == id)
            return n;
    }
    return -1;
}

void TTaskTableModel::Update(const QList<TTaskInfo>& rows)
{
    // The list only appends records and removes finished ones, so the rows that stay
    // keep their order: remove the ones that left (from the end, in runs), update the
    // ones that changed, append the new ones. Anything else is rebuilt.
    QSet<quint64> fresh;
    // The ids of the fresh copy; a current row stays exactly when its id is in this set.
    fresh.reserve(rows.size());
    for (const TTaskInfo& row : rows)
        fresh.insert(row.Id);
    // Many separate runs (every other row deleted) cost a move of the rows behind each
    // run and a round through the views and the filter for each: one reset is cheaper.
    int runs = 0;
    // A run starts at a removed row whose predecessor stays, or at row 0. For example, ids 1 to 6
    // with 2, 3 and 5 gone make two runs.
    for (int n = 0; n < m_Rows.size(); ++n) {
        if (!fresh.contains(m_Rows.at(n).Id) && (n == 0 || fresh.contains(m_Rows.at(n - 1).Id)))
            ++runs;
    }
    if (runs > kMaxRemovedRuns) {
        beginResetModel();
        m_Rows = rows;
        endResetModel();
        return;
    }
    // Walking from the end keeps the indexes of rows not yet visited valid after each removal.
    // With ids 1 to 6 and ids 2, 3 and 5 gone, this first removes row 4 (id 5), then rows 1 to 2
    // (ids 2 and 3), each as one range.
    for (int end = int(m_Rows.size()) - 1; end >= 0;) {
        if (fresh.contains(m_Rows.at(end).Id)) {
            --end;
            continue;
        }
        int start = end;
        while (start > 0 && !fresh.contains(m_Rows.at(start - 1).Id))
            --start;
        beginRemoveRows(QModelIndex(), start, end);
        m_Rows.remove(start, end - start + 1);
        endRemoveRows();
        end = start - 1;
    }
    // After the removals, the kept rows must match the start of the fresh copy id by id. A
    // reorder, a record inserted among them, or a fresh copy shorter than what is kept all lead to
    // a reset.
    const int kept = int(m_Rows.size());
    bool inOrder = kept <= rows.size();
    for (int n = 0; inOrder && n < kept; ++n)
        inOrder = rows.at(n).Id == m_Rows.at(n).Id;
    if (!inOrder) {
        beginResetModel();
        m_Rows = rows;
        endResetModel();
        return;
    }
    // Consecutive changed rows are copied and reported as one dataChanged range spanning all
    // columns; an unchanged row ends the range.
    for (int n = 0; n < kept;) {
        if (SameRow(rows.at(n), m_Rows.at(n))) {
            ++n;
            continue;
        }
        int last = n;
        m_Rows[n] = rows.at(n);
        while (last + 1 < kept && !SameRow(rows.at(last + 1), m_Rows.at(last + 1))) {
            ++last;
            m_Rows[last] = rows.at(last);
        }
        emit dataChanged(index(n, 0), index(last, colCount - 1));
        n = last + 1;
    }
    // New records are whatever follows the kept prefix; they are appended in one insertion.
    if (rows.size() > kept) {
        beginInsertRows(QModelIndex(), kept, int(rows.size()) - 1);
        m_Rows.append(rows.mid(kept));
        endInsertRows();
    }
}

TTaskFilterModel::TTaskFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    // Sorts on SortRole instead of the display text. Dynamic sorting and filtering make the proxy
    // re-sort and re-filter as Update emits its changes.
    setSortRole(TTaskTableModel::SortRole);
    setDynamicSortFilter(true);
}

void TTaskFilterModel::SetStateFilter(int group)
{
    // Skips the costly re-filter when the group does not change.
    if (group == m_nGroup)
        return;
    m_nGroup = group;
    invalidateFilter();
}

bool TTaskFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_nGroup < 0)
        return true;
    // Column 0 is enough, because StateGroupRole gives the same value for every column of a row.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(TTaskTableModel::StateGroupRole).toInt() == m_nGroup;
}

bool TTaskFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(sortRole());
    const QVariant b = right.data(sortRole());
    // Values that QVariant cannot order give Unordered, which is neither Less nor Greater. Such
    // pairs fall through to row order, like equal ones.
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return true;
    if (order == QPartialOrdering::Greater)
        return false;
    // Equal values keep the list's order.
    return left.row() < right.row();
}
