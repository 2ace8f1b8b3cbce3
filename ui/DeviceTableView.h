#pragma once
// The list form of the device view: one row per tablet with its number (and tick),
// name, serial, battery, state and the result of its latest batch; every column
// sorts. It shows the same tile model as the tiles, through TDeviceColumnsModel.
//
// A click on a row toggles the tablet's tick, a shift-click ticks every row from the
// last clicked one to this one, in the order the rows are shown. Ctrl + wheel asks
// for the next size, as over the tiles.
#include <QPersistentModelIndex>
#include <QTableView>

class QSortFilterProxyModel;
class TDeviceColumnsModel;
class TDeviceListModel;

class TDeviceTableView : public QTableView
{
    Q_OBJECT
public:
    explicit TDeviceTableView(QWidget* parent = nullptr);

    // The tiles to show (null: none).
    void SetTiles(TDeviceListModel* tiles);
    TDeviceColumnsModel* Columns() const { return m_Columns; }
    QSortFilterProxyModel* Sorted() const { return m_Sorted; }
    // The column captions, in the language of the moment.
    void SetHeaders(const QStringList& headers);

    // The tile model's row shown at a viewport point, -1 when none.
    int TileRowAt(const QPoint& pos) const;
    // The viewport rectangle of a tile model's row.
    QRect TileRowRect(int tileRow) const;
    // The serial of the row at a viewport point, empty when none.
    QString DeviceIdAt(const QPoint& pos) const;

signals:
    void TileSizeStepRequested(int nStep);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void ToggleRow(const QModelIndex& shown);

    TDeviceListModel* m_Tiles = nullptr;
    TDeviceColumnsModel* m_Columns = nullptr;
    QSortFilterProxyModel* m_Sorted = nullptr;
    QPersistentModelIndex m_Pressed;
    QPersistentModelIndex m_Anchor;  // the last row clicked without shift (shown model)
    int m_nWheelDelta = 0;
};
