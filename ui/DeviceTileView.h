#pragma once
// The device view of the main window: one 210 x 210 cell per tablet over the
// registry's tile model, each showing the 180 x 180 tile picture and, for a
// ticked tablet, the blue selection bar below it.
//
// The two buttons drawn into the tile picture (locate, details) are hot spots:
// a click on one asks the window for that action, a click anywhere else on a
// tile toggles its tick. The tile under the mouse is the view's current tile
// (the one the context menu and the two actions apply to); over a button the
// cursor becomes a hand, and the tile's tool tip is the tablet's serial.
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Draws one tile: the picture centred at the top of its cell, the selection bar
// below it when the tile is ticked, a light frame around the current tile.
class TDeviceTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Ticks are the view's business (hot spots decide what a click means).
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

class TDeviceTileView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kCellSize = 210;     // icon spacing of the view
    static constexpr int kPictureSize = 180;  // the tile picture
    static constexpr int kPictureTop = 4;     // picture's distance from the cell's top

    enum THotSpot { hsNone, hsLocation, hsDetailed };

    explicit TDeviceTileView(QWidget* parent = nullptr);

    // Geometry of one cell (itemRect: the cell in viewport coordinates).
    static QRect PictureRect(const QRect& itemRect);
    static QRect LocationHotSpot(const QRect& itemRect);
    static QRect DetailedHotSpot(const QRect& itemRect);
    static QRect SelectionBarRect(const QRect& itemRect);

    // What lies under a point of the viewport; index receives the tile (if any).
    THotSpot HotSpotAt(const QPoint& pos, QModelIndex* index = nullptr) const;

    // The serial of the current tile (the last one under the mouse), empty when none.
    QString SelectedDeviceId() const;

signals:
    // A click on a tile's locate or details button.
    void LocateRequested(const QString& deviceId);
    void DetailsRequested(const QString& deviceId);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void FollowMouse(const QPoint& pos);
    void ToggleTick(const QModelIndex& index);

    QPersistentModelIndex m_PressedIndex;

    bool m_bSecondClick = false;  // the press was the second click of a double click
};
