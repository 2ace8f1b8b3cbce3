/*
 * Shows the tile model as a sortable table, without Qt's own selection handling. Data flows from
 * TDeviceListModel through a TDeviceColumnsModel, which this view creates and owns, and then
 * through a QSortFilterProxyModel that the table displays. The mouse handlers keep two proxy-side
 * persistent indexes: the pressed row and the anchor of the last click. A release on the pressed
 * row toggles that row's tick, or with shift ticks a range through CheckRows. Ctrl + wheel goes
 * through TileSizeStepOf, the same helper the tiles use, so both views change size in notch-sized
 * steps.
 */
#include "ui/DeviceTableView.h"

#include "device/DeviceModel.h"
#include "ui/DeviceTileView.h"
#include "ui/UiStyle.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSortFilterProxyModel>
#include <QWheelEvent>

#include <algorithm>

TDeviceTableView::TDeviceTableView(QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("deviceTable"));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(true);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(30);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_Sorted = new QSortFilterProxyModel(this);
    m_Sorted->setSortRole(TDeviceColumnsModel::SortRole);
    m_Sorted->setSortCaseSensitivity(Qt::CaseInsensitive);
    // Dynamic sorting re-sorts the rows whenever the tiles' data change.
    m_Sorted->setDynamicSortFilter(true);
    setModel(m_Sorted);
}

void TDeviceTableView::SetTiles(TDeviceListModel* tiles)
{
    if (tiles == m_Tiles)
        return;
    m_Tiles = tiles;
    TDeviceColumnsModel* old = m_Columns;
    // The new columns model goes into the proxy before the old one is deleted, so the proxy never
    // refers to a deleted source; null tiles leave the proxy with no source.
    m_Columns = tiles ? new TDeviceColumnsModel(tiles, this) : nullptr;
    m_Sorted->setSourceModel(m_Columns);
    delete old;
    if (m_Columns) {
        sortByColumn(TDeviceColumnsModel::colNumber, Qt::AscendingOrder);
        // Only the first five columns get these widths, in column order.
        const int widths[] = {90, 200, 200, 80, 220};
        for (int c = 0; c < int(std::size(widths)); ++c)
            setColumnWidth(c, widths[c]);
    }
}

void TDeviceTableView::SetHeaders(const QStringList& headers)
{
    if (m_Columns)
        m_Columns->SetHeaders(headers);
}

int TDeviceTableView::TileRowAt(const QPoint& pos) const
{
    const QModelIndex shown = indexAt(pos);
    // Columns-model rows are used as tile-model rows throughout this class, so mapping to the
    // source gives the tile row.
    return shown.isValid() ? m_Sorted->mapToSource(shown).row() : -1;
}

QRect TDeviceTableView::TileRowRect(int tileRow) const
{
    if (!m_Columns || tileRow < 0 || tileRow >= m_Columns->rowCount())
        return QRect();
    const QModelIndex shown = m_Sorted->mapFromSource(m_Columns->index(tileRow, 0));
    const QRect first = visualRect(shown);
    // The row's height comes from its first column, stretched to the full viewport width; an
    // unknown row gives an empty rectangle.
    return QRect(first.left(), first.top(), viewport()->width(), first.height());
}

QString TDeviceTableView::DeviceIdAt(const QPoint& pos) const
{
    const int row = TileRowAt(pos);
    return row >= 0 && m_Tiles ? m_Tiles->Tile(row).DeviceId : QString();
}

void TDeviceTableView::ToggleRow(const QModelIndex& shown)
{
    if (!m_Tiles || !shown.isValid())
        return;
    const QModelIndex tile = m_Tiles->index(m_Sorted->mapToSource(shown).row());
    const bool checked = tile.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    m_Tiles->setData(tile, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void TDeviceTableView::mousePressEvent(QMouseEvent* event)
{
    // Ticks are decided on release; the press only remembers the row and the focus.
    setFocus(Qt::MouseFocusReason);
    const QModelIndex shown = indexAt(event->position().toPoint());
    // Only a left press is remembered, as a persistent index so that it still names the same row
    // if the proxy re-sorts before the release.
    m_Pressed = event->button() == Qt::LeftButton ? QPersistentModelIndex(shown) : QPersistentModelIndex();
    if (shown.isValid())
        setCurrentIndex(shown);
    // The base handler is never called, so QTableView starts no selection or drag of its own.
    event->accept();
}

void TDeviceTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is a click of its own, as on the tiles.
    mousePressEvent(event);
}

void TDeviceTableView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void TDeviceTableView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_Tiles)
        return;
    const QModelIndex shown = indexAt(event->position().toPoint());
    // Press and release must land on the same shown row; a release elsewhere only forgets the
    // press.
    const bool same = shown.isValid() && m_Pressed.isValid() && m_Pressed.row() == shown.row();
    m_Pressed = QPersistentModelIndex();
    if (!same)
        return;
    if ((event->modifiers() & Qt::ShiftModifier) && m_Anchor.isValid()) {
        // The rows as shown (sorted), each mapped to its tile.
        QList<int> rows;
        // Rows are taken in shown (sorted) order, e.g. anchor at shown row 5 and a click on shown
        // row 2 collect shown rows 2 to 5, each mapped to its tile row.
        for (int r = std::min(m_Anchor.row(), shown.row()); r <= std::max(m_Anchor.row(), shown.row()); ++r)
            rows.append(m_Sorted->mapToSource(m_Sorted->index(r, 0)).row());
        m_Tiles->CheckRows(rows);
    } else {
        ToggleRow(shown);
    }
    // Set after every click that reached a row, shift or not, so the next shift-click ranges from
    // here.
    m_Anchor = QPersistentModelIndex(m_Sorted->index(shown.row(), 0));
}

void TDeviceTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        ToggleRow(currentIndex());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TDeviceTableView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Without Ctrl the call only clears any half-collected Ctrl turn, then the table scrolls
        // as usual.
        TileSizeStepOf(event, m_nWheelDelta);
        QTableView::wheelEvent(event);
        return;
    }
    // With Ctrl the event is accepted so the table does not scroll; a step is emitted only once a
    // full notch has been collected.
    event->accept();
    if (const int step = TileSizeStepOf(event, m_nWheelDelta))
        emit TileSizeStepRequested(step);
}
