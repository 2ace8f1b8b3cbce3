/*
 * Keeps the operator's tablets as a flat Qt list model, one TDeviceTile per row, and shows the
 * same rows as a six-column table for the list view. Tiles enter through AddTile or AddTiles,
 * which append and then Sort the rows by number text and serial; the Set* methods change single
 * fields and announce only the roles they touch. Ticks pass through CanCheck and SetCheckedAt, so
 * only ready tablets can be ticked. TDeviceColumnsModel stores no tiles: it forwards each row
 * signal of the list model and carries its persistent indexes across a reorder by serial. Picture
 * ages come from an injectable millisecond clock.
 */
#include "device/DeviceModel.h"

#include <algorithm>
#include <optional>

#include <QColor>
#include <QDeadlineTimer>

#include "foundation/Texts.h"

namespace {

// Trims the text and returns its whole number, so " 7 " gives 7; empty text, "12a" or "3.5" give
// no value.
std::optional<int> NumberOf(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Numbered tiles come before unnumbered ones, numbered tiles ascend by number, and equal numbers
// or two unnumbered tiles fall back to the serial. For example, "10", "", "2" sort as 2, 10, then
// the unnumbered tile.
bool TileLess(const TDeviceTile& a, const TDeviceTile& b)
{
    const std::optional<int> na = NumberOf(a.NumberText);
    const std::optional<int> nb = NumberOf(b.NumberText);
    if (na.has_value() != nb.has_value())
        return na.has_value();
    // Both sides have a number or neither does at this point, so testing na alone is enough before
    // dereferencing nb.
    if (na && *na != *nb)
        return *na < *nb;
    return a.DeviceId < b.DeviceId;
}

// Gives the battery percent, or -1 when the text is not a whole number or lies outside 0..100;
// "101" and "" both give -1.
int LevelOf(const QString& battery)
{
    bool ok = false;
    const int level = battery.trimmed().toInt(&ok);
    return ok && level >= 0 && level <= 100 ? level : -1;
}

// A running step shows its own number and a waiting tablet shows how many steps have finished, so
// StepNo 2 of 5 gives "2/5". The result is empty while idle or when the step count is not
// positive.
QString ProgressText(const TTileActivity& a)
{
    if (!a.Busy || a.StepCount <= 0)
        return QString();
    return QStringLiteral("%1/%2").arg(a.Running ? a.StepNo : a.Finished).arg(a.StepCount);
}

}  // namespace

// The threshold is the larger of kOldPictureMs and three picture gaps. With a gap of 5000 it is
// 15000, so an age of 14000 gives empty text and 75000 gives 75 s, shown as 1 minute. A gap of 0
// leaves only kOldPictureMs.
QString PictureAgeText(qint64 ageMs, qint64 gapMs)
{
    if (ageMs < qMax(kOldPictureMs, 3 * gapMs))
        return QString();
    // Whole seconds, minutes and hours all truncate, so 119 s shows as 1 minute.
    const qint64 seconds = ageMs / 1000;
    if (seconds < 60)
        return FormatText(Tr(TTextId::DeviceTileAgeSeconds), int(seconds));
    if (seconds < 3600)
        return FormatText(Tr(TTextId::DeviceTileAgeMinutes), int(seconds / 60));
    return FormatText(Tr(TTextId::DeviceTileAgeHours), int(seconds / 3600));
}

TTileWords BuiltInTileWords(TTileLanguage language)
{
    TTileWords w;
    // Every language other than Chinese gets the English words; the %1 marks are filled in later
    // by data() and StateText with QString::arg.
    if (language == TTileLanguage::Chinese) {
        w.Ready = QStringLiteral("就绪");
        w.Waiting = QStringLiteral("等待中");
        w.Failed = QStringLiteral("失败：%1");
        w.Succeeded = QStringLiteral("成功");
        w.LowBattery = QStringLiteral("电量低：%1%");
    } else {
        w.Ready = QStringLiteral("Ready");
        w.Waiting = QStringLiteral("Waiting");
        w.Failed = QStringLiteral("Failed: %1");
        w.Succeeded = QStringLiteral("Succeeded");
        w.LowBattery = QStringLiteral("Low battery: %1%");
    }
    w.States = BuiltInTileStateTexts(language);
    return w;
}

// The default clock is QDeadlineTimer's current time in milliseconds, taken from a monotonic
// clock.
TDeviceListModel::TDeviceListModel(QObject* parent)
    : QAbstractListModel(parent), m_Clock([] { return QDeadlineTimer::current().deadline(); })
{
}

// Picture stamps already on the tiles were taken with the earlier clock, so the clock should be
// replaced before any pictures arrive.
void TDeviceListModel::SetClock(std::function<qint64()> clock)
{
    m_Clock = std::move(clock);
}

// The row must be valid because at() is used. A tile that has never had a picture (PictureAtMs is
// -1) shows no age.
QString TDeviceListModel::PictureAgeTextOf(int row) const
{
    const TDeviceTile& tile = m_Tiles.at(row);
    // A tablet that is not ready shows its state, not a picture.
    if (tile.PictureAtMs < 0 || tile.Connection != dcReady)
        return QString();
    return PictureAgeText(m_Clock() - tile.PictureAtMs, tile.PictureGapMs);
}

int TDeviceListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: the root has every tile as a row, and no item has children.
    return parent.isValid() ? 0 : int(m_Tiles.size());
}

QVariant TDeviceListModel::data(const QModelIndex& index, int role) const
{
    // isValid() already excludes negative rows, so only the upper bound is checked here.
    if (!index.isValid() || index.row() >= m_Tiles.size())
        return {};
    const TDeviceTile& tile = m_Tiles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString();  // names and numbers are drawn into the picture
    case Qt::DecorationRole:
        return tile.Image;
    case Qt::ToolTipRole: {
        // The serial, then what needs the operator's eye: the running step, the
        // failure with adb's words, a low battery.
        QStringList lines{tile.DeviceId};
        const TTileActivity& a = tile.Activity;
        if (a.Busy) {
            // A queued tablet shows the waiting word in place of a step, and the step item is
            // appended only while a step is actually running.
            QString step = a.Running ? a.StepText : m_Words.Waiting;
            if (a.Running && !a.StepItem.isEmpty())
                step += QLatin1Char(' ') + a.StepItem;
            lines << step + QStringLiteral(" (") + ProgressText(a) + QLatin1Char(')');
        }
        if (a.Failed) {
            // The template is copied before arg(), so m_Words.Failed keeps its %1 for the next
            // row.
            lines << QString(m_Words.Failed).arg(a.FailureReason);
            if (!a.FailureDetail.isEmpty())
                lines << a.FailureDetail;
        }
        // The battery line appears only below the threshold, and IsLowBattery already excludes
        // unknown levels.
        if (IsLowBattery(index.row()))
            lines << QString(m_Words.LowBattery).arg(LevelOf(tile.Battery));
        return lines.join(QLatin1Char('\n'));
    }
    case DeviceIdRole:
        return tile.DeviceId;
    case Qt::CheckStateRole:
        return tile.Checked ? Qt::Checked : Qt::Unchecked;
    case DeviceIndexTextRole:
        return QString::number(tile.DeviceIndex);
    case NumberTextRole:
        return tile.NumberText;
    case ImageIndexRole:
        return tile.ImageIndex;
    case ConnectionRole:
        return int(tile.Connection);
    case DeviceNameRole:
        return tile.DeviceName;
    case BatteryLevelRole:
        return LevelOf(tile.Battery);
    case LowBatteryRole:
        return IsLowBattery(index.row());
    case BusyRole:
        return tile.Activity.Busy;
    case StepTextRole:
        // The same step-or-waiting choice as StateText, without the progress count.
        return !tile.Activity.Busy ? QString() : tile.Activity.Running ? tile.Activity.StepText : m_Words.Waiting;
    case StepProgressRole:
        return ProgressText(tile.Activity);
    case FailedRole:
        return tile.Activity.Failed;
    case FailureRole:
        return tile.Activity.FailureReason;
    case StateTextRole:
        return StateText(index.row());
    case ResultTextRole:
        return ResultText(index.row());
    case PictureAgeRole:
        return PictureAgeTextOf(index.row());
    default:
        return {};
    }
}

// Only the check state can be set. A tick of a tile that is not ready is refused, but unticking is
// always accepted. Any value other than Qt::Checked, PartiallyChecked included, counts as
// unticking, and true is returned even when nothing changed.
bool TDeviceListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_Tiles.size() || role != Qt::CheckStateRole)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    if (checked && !CanCheck(index.row()))
        return false;
    SetCheckedAt(index.row(), checked);
    return true;
}

// The row must be in range because it is indexed before CanCheck runs. The ready rule is checked
// again so that the selection commands obey it too, and the signal fires only on a real change, so
// repeated calls stay silent.
void TDeviceListModel::SetCheckedAt(int row, bool checked)
{
    TDeviceTile& tile = m_Tiles[row];
    if (checked && !CanCheck(row))
        return;
    if (tile.Checked != checked) {
        tile.Checked = checked;
        emit dataChanged(index(row), index(row), {Qt::CheckStateRole});
    }
}

bool TDeviceListModel::CanCheck(int row) const
{
    // Out-of-range rows can never be ticked.
    return row >= 0 && row < m_Tiles.size() && m_Tiles.at(row).Connection == dcReady;
}

bool TDeviceListModel::IsLowBattery(int row) const
{
    // A threshold of zero or less turns the mark off. With the default of 15, a battery of "14" is
    // low and "15" is not.
    if (row < 0 || row >= m_Tiles.size() || m_nLowBatteryPercent <= 0)
        return false;
    const int level = LevelOf(m_Tiles.at(row).Battery);
    // An unknown battery (-1) is never marked low.
    return level >= 0 && level < m_nLowBatteryPercent;
}

QString TDeviceListModel::StateText(int row) const
{
    if (row < 0 || row >= m_Tiles.size())
        return QString();
    const TDeviceTile& tile = m_Tiles.at(row);
    // A tablet that is not ready shows the headline for a state that carries only its connection,
    // so its activity is ignored.
    if (tile.Connection != dcReady) {
        TTileState state;
        state.Connection = tile.Connection;
        return TileStateText(state, m_Words.States).Headline;
    }
    const TTileActivity& a = tile.Activity;
    // Busy is tested before Failed, so a busy tablet shows its step, e.g. "Installing 2/5", even
    // while a failure is also recorded.
    if (a.Busy)
        return (a.Running ? a.StepText : m_Words.Waiting) + QLatin1Char(' ') + ProgressText(a);
    if (a.Failed)
        return QString(m_Words.Failed).arg(a.FailureReason);
    return m_Words.Ready;
}

QString TDeviceListModel::ResultText(int row) const
{
    if (row < 0 || row >= m_Tiles.size())
        return QString();
    const TTileActivity& a = m_Tiles.at(row).Activity;
    // A failure wins over success. Success needs a batch that had steps and is no longer busy; a
    // busy tablet without a failure shows nothing.
    if (a.Failed)
        return a.FailureReason;
    if (a.StepCount > 0 && !a.Busy)
        return m_Words.Succeeded;
    return QString();
}

Qt::ItemFlags TDeviceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_Tiles.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only ready tablets are checkable, which matches CanCheck.
    if (m_Tiles.at(index.row()).Connection == dcReady)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QHash<int, QByteArray> TDeviceListModel::roleNames() const
{
    // Only the first five custom roles get names; the other roles can be reached only by number.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names[DeviceIdRole] = "deviceId";
    names[DeviceIndexTextRole] = "deviceIndex";
    names[NumberTextRole] = "numberText";
    names[ImageIndexRole] = "imageIndex";
    names[ConnectionRole] = "connection";
    return names;
}

void TDeviceListModel::AddTile(const TDeviceTile& tile)
{
    const int row = int(m_Tiles.size());
    // The row is inserted at the end first, and Sort then moves it with a layout change, so views
    // see an insertion followed by a reorder.
    beginInsertRows(QModelIndex(), row, row);
    m_Tiles.append(tile);
    endInsertRows();
    Sort();
}

void TDeviceListModel::AddTiles(const QList<TDeviceTile>& tiles)
{
    // An empty list emits nothing. Otherwise one insertion covers the whole range and is followed
    // by a single Sort.
    if (tiles.isEmpty())
        return;
    const int first = int(m_Tiles.size());
    beginInsertRows(QModelIndex(), first, first + int(tiles.size()) - 1);
    m_Tiles.append(tiles);
    endInsertRows();
    Sort();
}

bool TDeviceListModel::RemoveTile(const QString& deviceId)
{
    // The search runs from the last row, so when a serial appears twice the later row goes and the
    // earlier one stays.
    for (int row = int(m_Tiles.size()) - 1; row >= 0; --row) {
        if (m_Tiles[row].DeviceId == deviceId) {
            beginRemoveRows(QModelIndex(), row, row);
            m_Tiles.removeAt(row);
            endRemoveRows();
            return true;
        }
    }
    return false;
}

// Announces every role, but only for the first row of the serial.
void TDeviceListModel::UpdateTile(const QString& deviceId)
{
    const int row = RowOf(deviceId);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

bool TDeviceListModel::SetTileImage(int imageIndex, const QImage& image)
{
    // Only the first tile holding the slot is updated.
    for (int row = 0; row < m_Tiles.size(); ++row) {
        if (m_Tiles[row].ImageIndex == imageIndex) {
            TDeviceTile& tile = m_Tiles[row];
            tile.Image = image;
            const qint64 now = m_Clock();
            // The gap is the time since the previous picture, and the first picture gives 0.
            // Pictures at 1000 and then 3500 leave a gap of 2500, stamped at 3500.
            tile.PictureGapMs = tile.PictureAtMs < 0 ? 0 : now - tile.PictureAtMs;
            tile.PictureAtMs = now;
            emit dataChanged(index(row), index(row), {Qt::DecorationRole, PictureAgeRole});
            return true;
        }
    }
    return false;
}

// The picture stamps are left alone, so the age follows the last SetTileImage only.
bool TDeviceListModel::SetTileConnection(int imageIndex, TDeviceConnection connection, const QImage& image)
{
    for (int row = 0; row < m_Tiles.size(); ++row) {
        TDeviceTile& tile = m_Tiles[row];
        if (tile.ImageIndex != imageIndex)
            continue;
        tile.Connection = connection;
        tile.Image = image;
        QList<int> roles{Qt::DecorationRole, ConnectionRole};
        // The tick is dropped directly instead of through SetCheckedAt, and its role joins the
        // same single signal.
        if (tile.Checked && connection != dcReady) {
            tile.Checked = false;
            roles << Qt::CheckStateRole;
        }
        emit dataChanged(index(row), index(row), roles);
        return true;
    }
    return false;
}

// Only the first row of the serial changes, whereas SetDeviceNumberText changes every row with
// that serial.
void TDeviceListModel::SetTileDeviceIndex(const QString& deviceId, int deviceIndex)
{
    const int row = RowOf(deviceId);
    if (row < 0 || m_Tiles[row].DeviceIndex == deviceIndex)
        return;
    m_Tiles[row].DeviceIndex = deviceIndex;
    emit dataChanged(index(row), index(row), {DeviceIndexTextRole});
}

// The number is the sort key, yet no Sort happens here, so the row keeps its place until Sort is
// called.
void TDeviceListModel::SetDeviceNumberText(const QString& deviceId, const QString& text)
{
    for (int row = 0; row < m_Tiles.size(); ++row) {
        if (m_Tiles[row].DeviceId == deviceId && m_Tiles[row].NumberText != text) {
            m_Tiles[row].NumberText = text;
            emit dataChanged(index(row), index(row), {NumberTextRole});
        }
    }
}

void TDeviceListModel::SetTileDetails(const QString& deviceId, const QString& name, const QString& battery)
{
    for (int row = 0; row < m_Tiles.size(); ++row) {
        TDeviceTile& tile = m_Tiles[row];
        // Unchanged rows are skipped, so no signal is sent for them.
        if (tile.DeviceId != deviceId || (tile.DeviceName == name && tile.Battery == battery))
            continue;
        tile.DeviceName = name;
        tile.Battery = battery;
        emit dataChanged(index(row), index(row), {DeviceNameRole, BatteryLevelRole, LowBatteryRole, Qt::ToolTipRole});
    }
}

void TDeviceListModel::SetActivities(const QHash<QString, TTileActivity>& activities)
{
    // Announced as runs of neighbouring rows: a batch on a hundred tablets changes
    // them all every step, and the views repaint once per run.
    int first = -1;
    // Announces rows first..end-1 as one run and resets it, so rows 0, 1 and 3 changing with row 2
    // unchanged give two signals: 0-1 and 3-3.
    auto flush = [&](int end) {
        if (first >= 0)
            emit dataChanged(index(first), index(end - 1),
                             {BusyRole, StepTextRole, StepProgressRole, FailedRole, FailureRole, StateTextRole,
                              ResultTextRole, Qt::ToolTipRole});
        first = -1;
    };
    for (int row = 0; row < m_Tiles.size(); ++row) {
        TDeviceTile& tile = m_Tiles[row];
        // A serial missing from the map gets a default-built activity, which clears whatever the
        // tile had.
        const TTileActivity now = activities.value(tile.DeviceId);
        if (tile.Activity == now) {
            flush(row);
            continue;
        }
        tile.Activity = now;
        if (first < 0)
            first = row;
    }
    // Closes a run that reaches the last row.
    flush(int(m_Tiles.size()));
}

// Every row's low mark may change, so all rows are announced; the battery level itself is
// unaffected.
void TDeviceListModel::SetLowBatteryPercent(int percent)
{
    if (percent == m_nLowBatteryPercent)
        return;
    m_nLowBatteryPercent = percent;
    if (!m_Tiles.isEmpty())
        emit dataChanged(index(0), index(int(m_Tiles.size()) - 1), {LowBatteryRole, Qt::ToolTipRole});
}

// The signal is sent even when the words are the same as before.
void TDeviceListModel::SetWords(const TTileWords& words)
{
    m_Words = words;
    if (!m_Tiles.isEmpty())
        emit dataChanged(index(0), index(int(m_Tiles.size()) - 1),
                         {StepTextRole, StateTextRole, ResultTextRole, Qt::ToolTipRole});
}

void TDeviceListModel::Sort()
{
    // Builds the permutation first: order[newRow] holds the old row of the tile that goes there.
    // Because the sort is stable, tiles with equal keys keep their current order.
    QList<int> order(m_Tiles.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return TileLess(m_Tiles[a], m_Tiles[b]); });
    // An identity permutation means the rows are already in order, so no layout signals are sent.
    if (std::is_sorted(order.begin(), order.end()))
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<TDeviceTile> sorted;
    sorted.reserve(m_Tiles.size());
    QList<int> newRowOf(m_Tiles.size());
    for (int newRow = 0; newRow < order.size(); ++newRow) {
        sorted.append(m_Tiles[order[newRow]]);
        // newRowOf inverts the permutation: with order [2,0,1], old row 2 becomes row 0, old row 0
        // becomes row 1 and old row 1 becomes row 2.
        newRowOf[order[newRow]] = newRow;
    }
    // The persistent indexes are remapped between the two layout signals, as Qt requires, so
    // selections and the table model follow their tiles.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before)
        after.append(idx.isValid() ? index(newRowOf[idx.row()], idx.column()) : QModelIndex());
    m_Tiles = std::move(sorted);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Returns the first row holding the serial, or -1 when there is none.
int TDeviceListModel::RowOf(const QString& deviceId) const
{
    for (int row = 0; row < m_Tiles.size(); ++row) {
        if (m_Tiles[row].DeviceId == deviceId)
            return row;
    }
    return -1;
}

QStringList TDeviceListModel::DeviceIds() const
{
    // Serials in row order, so the current sort order.
    QStringList ids;
    for (const TDeviceTile& t : m_Tiles)
        ids.append(t.DeviceId);
    return ids;
}

int TDeviceListModel::ReadyCount() const
{
    return int(
        std::count_if(m_Tiles.begin(), m_Tiles.end(), [](const TDeviceTile& t) { return t.Connection == dcReady; }));
}

int TDeviceListModel::WaitingCount() const
{
    // Counts every tablet whose connection is not ready.
    return int(m_Tiles.size()) - ReadyCount();
}

int TDeviceListModel::GetCheckedCount() const
{
    return int(std::count_if(m_Tiles.begin(), m_Tiles.end(), [](const TDeviceTile& t) { return t.Checked; }));
}

QStringList TDeviceListModel::CheckedDeviceIds() const
{
    QStringList ids;
    for (const TDeviceTile& t : m_Tiles) {
        if (t.Checked)
            ids.append(t.DeviceId);
    }
    return ids;
}

void TDeviceListModel::SetAllChecked(bool checked)
{
    // Goes through setData, so ticks of tablets that are not ready are refused.
    for (int row = 0; row < m_Tiles.size(); ++row)
        setData(index(row), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TDeviceListModel::InvertChecked()
{
    // A refused tick (a tile that cannot take a batch) simply stays unticked.
    for (int row = 0; row < m_Tiles.size(); ++row)
        SetCheckedAt(row, !m_Tiles[row].Checked);
}

int TDeviceListModel::CheckRows(const QList<int>& rows)
{
    int ticked = 0;
    for (int row : rows) {
        // Skips rows that are out of range, already ticked or not ready, so a row listed twice is
        // counted once.
        if (row < 0 || row >= m_Tiles.size() || m_Tiles[row].Checked || !CanCheck(row))
            continue;
        SetCheckedAt(row, true);
        ++ticked;
    }
    return ticked;
}

void TDeviceListModel::SetCheckedRows(const QSet<int>& rows)
{
    // Rows outside the set are unticked, and rows in the set that are not ready stay unticked.
    for (int row = 0; row < m_Tiles.size(); ++row)
        SetCheckedAt(row, rows.contains(row));
}

QSet<int> TDeviceListModel::CheckedRows() const
{
    QSet<int> rows;
    for (int row = 0; row < m_Tiles.size(); ++row) {
        if (m_Tiles[row].Checked)
            rows.insert(row);
    }
    return rows;
}

void TDeviceListModel::SelectFailed()
{
    // Failed tablets that are not ready stay unticked, because SetCheckedAt refuses them.
    for (int row = 0; row < m_Tiles.size(); ++row)
        SetCheckedAt(row, m_Tiles[row].Activity.Failed);
}

void TDeviceListModel::SelectIdle()
{
    // Idle means not busy, so a ready tablet with a recorded failure is ticked too.
    for (int row = 0; row < m_Tiles.size(); ++row)
        SetCheckedAt(row, !m_Tiles[row].Activity.Busy);
}

// ---- TDeviceColumnsModel ------------------------------------------------------------

TDeviceColumnsModel::TDeviceColumnsModel(TDeviceListModel* tiles, QObject* parent)
    : QAbstractTableModel(parent), m_Tiles(tiles)
{
    // Every change of the tiles is the same change of the table's rows.
    connect(tiles, &QAbstractItemModel::modelAboutToBeReset, this, &TDeviceColumnsModel::beginResetModel);
    connect(tiles, &QAbstractItemModel::modelReset, this, &TDeviceColumnsModel::endResetModel);
    // Table rows are tile rows, so insertions and removals are forwarded with the same range.
    connect(tiles, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(tiles, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(tiles, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(tiles, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // A new order of the tiles: the rows keep their identity through the persistent
    // indexes of the tile model, so the table is simply laid out again.
    connect(tiles, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        // The tiles still have their old order here, so Tile(idx.row()) reads the serial each
        // persistent index pointed at.
        emit layoutAboutToBeChanged();
        m_Before = persistentIndexList();
        m_BeforeIds.clear();
        for (const QModelIndex& idx : std::as_const(m_Before))
            m_BeforeIds.append(idx.isValid() ? m_Tiles->Tile(idx.row()).DeviceId : QString());
    });
    connect(tiles, &QAbstractItemModel::layoutChanged, this, [this] {
        QModelIndexList after;
        for (int i = 0; i < m_Before.size(); ++i) {
            // Each index is found again by serial through RowOf, which takes the first matching
            // row; an empty or vanished serial gives an invalid index.
            const int row = m_BeforeIds[i].isEmpty() ? -1 : m_Tiles->RowOf(m_BeforeIds[i]);
            after.append(row < 0 ? QModelIndex() : index(row, m_Before[i].column()));
        }
        changePersistentIndexList(m_Before, after);
        m_Before.clear();
        m_BeforeIds.clear();
        emit layoutChanged();
    });
    // The roles of the change are dropped, and the tile rows' full width across all columns is
    // announced.
    connect(tiles, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& first, const QModelIndex& last) {
        emit dataChanged(index(first.row(), 0), index(last.row(), colCount - 1));
    });
}

int TDeviceColumnsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_Tiles->rowCount();
}

int TDeviceColumnsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant TDeviceColumnsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_Tiles->rowCount())
        return {};
    const int row = index.row();
    const QModelIndex tile = m_Tiles->index(row);
    const TDeviceTile& t = m_Tiles->Tile(row);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case colNumber:
            return t.NumberText;
        case colName:
            return t.DeviceName;
        case colSerial:
            return t.DeviceId;
        case colBattery: {
            // Reads the level through the tile model, so -1 gives empty text and 42 gives "42%".
            const int level = tile.data(TDeviceListModel::BatteryLevelRole).toInt();
            return level < 0 ? QString() : QStringLiteral("%1%").arg(level);
        }
        case colState:
            return m_Tiles->StateText(row);
        case colResult:
            return m_Tiles->ResultText(row);
        default:
            return {};
        }
    case SortRole:
        switch (index.column()) {
        case colNumber: {
            // Numbered tablets first, in number order; the rest by serial after them.
            bool ok = false;
            const int n = t.NumberText.trimmed().toInt(&ok);
            // Adding 2^31 makes every int non-negative, so zero-padded 12-digit text sorts in
            // numeric order: 5 becomes "0002147483653" and -1 becomes "0002147483647". The leading
            // "0" against "1" puts numbered tablets first.
            return ok ? QStringLiteral("0%1").arg(qint64(n) + 0x80000000LL, 12, 10, QLatin1Char('0'))
                      : QStringLiteral("1") + t.DeviceId;
        }
        case colBattery:
            // Sorts by the integer level, so unknown batteries (-1) come first in ascending order.
            return tile.data(TDeviceListModel::BatteryLevelRole).toInt();
        default:
            return data(index, Qt::DisplayRole);
        }
    case Qt::CheckStateRole:
        // The tick appears only in the number column, matching flags().
        return index.column() == colNumber ? tile.data(Qt::CheckStateRole) : QVariant();
    case Qt::ToolTipRole:
        return tile.data(Qt::ToolTipRole);
    case Qt::ForegroundRole:
        // Checked in this order: low battery reddens the battery cell, a finished failure reddens
        // state and result, and only then are tablets that are not ready greyed.
        if (index.column() == colBattery && m_Tiles->IsLowBattery(row))
            return QColor(210, 40, 40);
        if ((index.column() == colResult || index.column() == colState) && t.Activity.Failed && !t.Activity.Busy)
            return QColor(210, 40, 40);
        if (t.Connection != dcReady)
            return QColor(150, 150, 150);
        return {};
    case Qt::BackgroundRole:
        // Ticked rows stand out as ticked tiles do.
        return t.Checked ? QVariant(QColor(226, 238, 252)) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == colBattery ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        // The list model's roles below SortRole pass straight through on every column.
        return role >= Qt::UserRole && role < SortRole ? tile.data(role) : QVariant();
    }
}

bool TDeviceColumnsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole)
        return false;
    // Any column's check state reaches the tile's row. The tile model's dataChanged then returns
    // through the forwarding connection and repaints the table.
    return m_Tiles->setData(m_Tiles->index(index.row()), value, role);
}

Qt::ItemFlags TDeviceColumnsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = m_Tiles->flags(m_Tiles->index(index.row()));
    // Only the number column keeps the checkable flag.
    if (index.column() != colNumber)
        f &= ~Qt::ItemIsUserCheckable;
    return f;
}

QVariant TDeviceColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_Headers.size())
        return m_Headers.at(section);
    // Outside the given headers Qt's default header applies.
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TDeviceColumnsModel::SetHeaders(const QStringList& headers)
{
    m_Headers = headers;
    // All columns are announced, even when fewer headers were given.
    emit headerDataChanged(Qt::Horizontal, 0, colCount - 1);
}
