#pragma once
// The device view of the main window in its two tile sizes, over the registry's
// tile model:
// - large: one 210 x 210 cell per tablet showing the 180 x 180 tile picture and,
//   for a ticked tablet, the blue selection bar below it. The two buttons drawn
//   into the picture (locate, details) are hot spots: a click on one asks the
//   window for that action.
// - compact: one 116 x 112 cell per tablet (a hundred fit a 1920 x 1080 screen):
//   the tablet's picture at about half size, its number, battery and state.
// Over the picture each tile shows what the batches do to its tablet (the running
// step and "2/5"), a red mark when a step of its latest batch failed, and its
// battery in red when it is below the low-battery setting.
//
// A click on a tile toggles its tick; a shift-click ticks every tile from the last
// clicked one to this one; dragging a band over empty space ticks what it covers.
// The model decides which tiles may be ticked. The tile under the mouse is the
// view's current tile (the one the context menu and the two actions apply to);
// over a button the cursor becomes a hand. Ctrl + wheel asks for the next size.
#include <QHash>
#include <QImage>
#include <QListView>
#include <QPersistentModelIndex>
#include <QSet>
#include <QPointer>
#include <QStyledItemDelegate>

#include "device/TileView.h"

class QRubberBand;
class QTimer;
class QWheelEvent;
class TDeviceTileView;

// How the main window shows its tablets (Config.ini [WINDOW] TILE_SIZE).
enum TTileSize { tsLarge = 0, tsCompact = 1, tsList = 2 };

// Ctrl + wheel over a view of the tablets: +1 a smaller size, -1 a larger one, 0 no
// step yet (a touchpad's small steps add up in accumulated to one notch, 120). A
// wheel without Ctrl returns 0 and forgets what was added up; then the view scrolls.
int TileSizeStepOf(const QWheelEvent* event, int& accumulated);

// Draws one tile: the picture at the top of its cell, the batch marks over it, the
// selection bar below it when the tile is ticked, a light frame around the current tile.
class TDeviceTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TDeviceTileDelegate(TDeviceTileView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Ticks are the view's business (hot spots decide what a click means).
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void PaintLarge(QPainter* painter, const QRect& cell, const QModelIndex& index) const;
    void PaintCompact(QPainter* painter, const QRect& cell, const QModelIndex& index) const;

    // The compact picture of one tile, scaled once per screenshot: a hundred smooth
    // scalings at every repaint would stall the window.
    struct TCompactPicture
    {
        qint64 SourceKey = 0;  // cache key of the tile picture it was made from
        qreal Dpr = 0;
        QSize Size;  // in device-independent pixels
        QImage Image;
    };
    // The compact picture of an index's tile, made again only when its picture, the
    // screen's pixel ratio or the picture's size has changed.
    const QImage& CompactPicture(const QModelIndex& index, const QImage& image, const QSize& size) const;

    TDeviceTileView* m_View;
    // One per tablet (by serial), so that no tile's picture is ever dropped while it
    // is shown: dropping them all at once made every tile scale again in one paint.
    mutable QHash<QString, TCompactPicture> m_CompactPictures;
};

class TDeviceTileView : public QListView
{
    Q_OBJECT
public:
    static constexpr int kCellSize = 210;     // icon spacing of the view
    static constexpr int kPictureSize = 180;  // the tile picture
    static constexpr int kPictureTop = 4;     // picture's distance from the cell's top
    static constexpr QSize kCompactCell{116, 112};
    // The part of the tile picture a compact tile shows (badge and tablet), and how big.
    static constexpr QRect kCompactSource{0, 0, 180, 128};
    static constexpr QSize kCompactPicture{100, 71};

    enum THotSpot { hsNone, hsLocation, hsDetailed };

    explicit TDeviceTileView(QWidget* parent = nullptr);

    // Large or compact tiles.
    void SetCompact(bool bCompact);
    bool IsCompact() const { return m_bCompact; }

    // Geometry of one cell (itemRect: the cell in viewport coordinates), large tiles.
    static QRect PictureRect(const QRect& itemRect);
    // Where the compact tile's picture lies in its cell.
    static QRect CompactPictureRect(const QRect& itemRect);
    static QRect LocationHotSpot(const QRect& itemRect);
    static QRect DetailedHotSpot(const QRect& itemRect);
    static QRect SelectionBarRect(const QRect& itemRect);

    // What lies under a point of the viewport; index receives the tile (if any).
    THotSpot HotSpotAt(const QPoint& pos, QModelIndex* index = nullptr) const;

    // The serial of the current tile (the last one under the mouse), empty when none.
    QString SelectedDeviceId() const;

    // The rubber band while one is dragged (viewport coordinates), else empty.
    QRect BandRect() const;

    // How each tablet's tile can be seen now (by serial): in view at the view's size, or
    // hidden (scrolled out of view, the view not shown, the window minimised).
    QHash<QString, TTileView> TileViews() const;
    // TileViewsChanged follows a short moment after the last scroll, resize, size
    // change, minimise or change of the tiles.
    static constexpr int kViewsSettleMs = 150;

    void setModel(QAbstractItemModel* model) override;

signals:
    // A click on a tile's locate or details button.
    void LocateRequested(const QString& deviceId);
    void DetailsRequested(const QString& deviceId);
    // Ctrl + wheel: +1 a smaller size, -1 a larger one.
    void TileSizeStepRequested(int nStep);
    // What can be seen of the tiles changed (TileViews).
    void TileViewsChanged(const QHash<QString, TTileView>& views);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReportTileViews();
    void UpdatePictureAges();

    void FollowMouse(const QPoint& pos);
    void ToggleTick(const QModelIndex& index);
    // Shift-click: every tile from the last clicked one to index.
    void TickRange(const QModelIndex& index);
    void DragBand(const QPoint& pos);

    QPersistentModelIndex m_PressedIndex;
    QPersistentModelIndex m_Anchor;  // the last tile clicked without shift
    bool m_bCompact = false;
    int m_nWheelDelta = 0;
    // The rubber band: where it started (content coordinates) and the ticks before it.
    QRubberBand* m_Band = nullptr;
    bool m_bBand = false;
    QPoint m_BandOrigin;
    QStringList m_BandBase;

    bool m_bSecondClick = false;  // the press was the second click of a double click
    QTimer* m_ViewsTimer = nullptr;
    QTimer* m_AgeTimer = nullptr;
    QPointer<QWidget> m_WatchedWindow;
};
