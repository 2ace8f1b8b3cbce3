#include "DeviceModel.h"

#include <algorithm>
#include <optional>

namespace {

std::optional<int> NumberOf(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

bool TileLess(const TDeviceTile& a, const TDeviceTile& b)
{
    const std::optional<int> na = NumberOf(a.NumberText);
    const std::optional<int> nb = NumberOf(b.NumberText);
    if (na.has_value() != nb.has_value())
        return na.has_value();
    if (na && *na != *nb)
        return *na < *nb;
    return a.DeviceId < b.DeviceId;
}

} // namespace

TDeviceListModel::TDeviceListModel(QObject* parent) : QAbstractListModel(parent)
{
}

int TDeviceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_Tiles.size());
}

QVariant TDeviceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_Tiles.size())
        return {};
    const TDeviceTile& tile = m_Tiles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QString();  // names and numbers are drawn into the picture
    case Qt::DecorationRole:
        return tile.Image;
    case Qt::ToolTipRole:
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
    default:
        return {};
    }
}

bool TDeviceListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= m_Tiles.size() || role != Qt::CheckStateRole)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    TDeviceTile& tile = m_Tiles[index.row()];
    if (checked && tile.Connection != dcReady)
        return false;
    if (tile.Checked != checked) {
        tile.Checked = checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
    }
    return true;
}

Qt::ItemFlags TDeviceListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_Tiles.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_Tiles.at(index.row()).Connection == dcReady)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QHash<int, QByteArray> TDeviceListModel::roleNames() const
{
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
    beginInsertRows(QModelIndex(), row, row);
    m_Tiles.append(tile);
    endInsertRows();
    Sort();
}

void TDeviceListModel::AddTiles(const QList<TDeviceTile>& tiles)
{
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

void TDeviceListModel::UpdateTile(const QString& deviceId)
{
    const int row = RowOf(deviceId);
    if (row >= 0)
        emit dataChanged(index(row), index(row));
}

bool TDeviceListModel::SetTileImage(int imageIndex, const QImage& image)
{
    for (int row = 0; row < m_Tiles.size(); ++row) {
        if (m_Tiles[row].ImageIndex == imageIndex) {
            m_Tiles[row].Image = image;
            emit dataChanged(index(row), index(row), {Qt::DecorationRole});
            return true;
        }
    }
    return false;
}

bool TDeviceListModel::SetTileConnection(int imageIndex, TDeviceConnection connection, const QImage& image)
{
    for (int row = 0; row < m_Tiles.size(); ++row) {
        TDeviceTile& tile = m_Tiles[row];
        if (tile.ImageIndex != imageIndex)
            continue;
        tile.Connection = connection;
        tile.Image = image;
        QList<int> roles{Qt::DecorationRole, ConnectionRole};
        if (tile.Checked && connection != dcReady) {
            tile.Checked = false;
            roles << Qt::CheckStateRole;
        }
        emit dataChanged(index(row), index(row), roles);
        return true;
    }
    return false;
}

void TDeviceListModel::SetTileDeviceIndex(const QString& deviceId, int deviceIndex)
{
    const int row = RowOf(deviceId);
    if (row < 0 || m_Tiles[row].DeviceIndex == deviceIndex)
        return;
    m_Tiles[row].DeviceIndex = deviceIndex;
    emit dataChanged(index(row), index(row), {DeviceIndexTextRole});
}

void TDeviceListModel::SetDeviceNumberText(const QString& deviceId, const QString& text)
{
    for (int row = 0; row < m_Tiles.size(); ++row) {
        if (m_Tiles[row].DeviceId == deviceId && m_Tiles[row].NumberText != text) {
            m_Tiles[row].NumberText = text;
            emit dataChanged(index(row), index(row), {NumberTextRole});
        }
    }
}

void TDeviceListModel::Sort()
{
    QList<int> order(m_Tiles.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return TileLess(m_Tiles[a], m_Tiles[b]); });
    if (std::is_sorted(order.begin(), order.end()))
        return;

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<TDeviceTile> sorted;
    sorted.reserve(m_Tiles.size());
    QList<int> newRowOf(m_Tiles.size());
    for (int newRow = 0; newRow < order.size(); ++newRow) {
        sorted.append(m_Tiles[order[newRow]]);
        newRowOf[order[newRow]] = newRow;
    }
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& idx : before)
        after.append(idx.isValid() ? index(newRowOf[idx.row()], idx.column()) : QModelIndex());
    m_Tiles = std::move(sorted);
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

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
    QStringList ids;
    for (const TDeviceTile& t : m_Tiles)
        ids.append(t.DeviceId);
    return ids;
}

int TDeviceListModel::ReadyCount() const
{
    return int(std::count_if(m_Tiles.begin(), m_Tiles.end(),
                             [](const TDeviceTile& t) { return t.Connection == dcReady; }));
}

int TDeviceListModel::WaitingCount() const
{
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
    for (int row = 0; row < m_Tiles.size(); ++row)
        setData(index(row), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void TDeviceListModel::InvertChecked()
{
    // A refused tick (a tile that cannot take a batch) simply stays unticked.
    for (int row = 0; row < m_Tiles.size(); ++row)
        setData(index(row), m_Tiles[row].Checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
