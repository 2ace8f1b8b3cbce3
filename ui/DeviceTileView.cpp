#include "DeviceTileView.h"

#include "DeviceImage.h"
#include "DeviceModel.h"
#include "UiStyle.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Frame around the tile under the mouse: the picture's own background is white,
// so a pale card around it shows which tile the actions apply to.
constexpr QColor kCurrentFill{240, 246, 253};
constexpr QColor kCurrentLine{200, 222, 247};
constexpr int kBarHeight = 10;
constexpr int kBarInset = 15;  // the bar is the label strip narrowed by 15 px at each side

} // namespace

// ---- TDeviceTileDelegate --------------------------------------------------------

void TDeviceTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    const QRect picture = TDeviceTileView::PictureRect(cell);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (option.state & QStyle::State_Selected) {
        painter->setPen(QPen(kCurrentLine, 1));
        painter->setBrush(kCurrentFill);
        painter->drawRoundedRect(QRectF(picture.adjusted(-6, -3, 6, 3)).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        if (image.size() == picture.size())
            painter->drawImage(picture.topLeft(), image);
        else
            painter->drawImage(picture, image);
    }

    if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
        painter->setPen(QPen(UiColor::SelectionBar, 1));
        painter->setBrush(UiColor::SelectionBar);
        painter->drawRoundedRect(TDeviceTileView::SelectionBarRect(cell), 5, 5);
    }
    painter->restore();
}

QSize TDeviceTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(TDeviceTileView::kCellSize, TDeviceTileView::kCellSize);
}

bool TDeviceTileDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    return false;
}

// ---- TDeviceTileView ------------------------------------------------------------

TDeviceTileView::TDeviceTileView(QWidget* parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    setSpacing(0);
    setGridSize(QSize(kCellSize, kCellSize));
    setIconSize(QSize(kPictureSize, kPictureSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSelectionRectVisible(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(kCellSize / 4);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setItemDelegate(new TDeviceTileDelegate(this));
    setObjectName(QStringLiteral("deviceView"));
    setStyleSheet(QStringLiteral("#deviceView { border: none; background: #ffffff; }"));
}

QRect TDeviceTileView::PictureRect(const QRect& itemRect)
{
    return QRect(itemRect.left() + (itemRect.width() - kPictureSize) / 2, itemRect.top() + kPictureTop, kPictureSize,
                 kPictureSize);
}

QRect TDeviceTileView::LocationHotSpot(const QRect& itemRect)
{
    return kTileLocationButton.translated(PictureRect(itemRect).topLeft());
}

QRect TDeviceTileView::DetailedHotSpot(const QRect& itemRect)
{
    return kTileDetailedButton.translated(PictureRect(itemRect).topLeft());
}

QRect TDeviceTileView::SelectionBarRect(const QRect& itemRect)
{
    const QRect picture = PictureRect(itemRect);
    const int top = picture.bottom() + 1 + (itemRect.bottom() - picture.bottom() - kBarHeight) / 2;
    return QRect(itemRect.left() + kBarInset, top, itemRect.width() - 2 * kBarInset, kBarHeight);
}

TDeviceTileView::THotSpot TDeviceTileView::HotSpotAt(const QPoint& pos, QModelIndex* index) const
{
    const QModelIndex idx = indexAt(pos);
    if (index)
        *index = idx;
    if (!idx.isValid())
        return hsNone;
    const QRect cell = visualRect(idx);
    if (LocationHotSpot(cell).contains(pos))
        return hsLocation;
    if (DetailedHotSpot(cell).contains(pos))
        return hsDetailed;
    return hsNone;
}

QString TDeviceTileView::SelectedDeviceId() const
{
    const QModelIndex idx = currentIndex();
    return idx.isValid() ? idx.data(TDeviceListModel::DeviceIdRole).toString() : QString();
}

void TDeviceTileView::FollowMouse(const QPoint& pos)
{
    QModelIndex idx;
    const THotSpot spot = HotSpotAt(pos, &idx);
    if (!idx.isValid()) {
        viewport()->unsetCursor();
        return;
    }
    if (idx != currentIndex())
        setCurrentIndex(idx);
    if (spot != hsNone)
        viewport()->setCursor(Qt::PointingHandCursor);
    else
        viewport()->unsetCursor();
}

void TDeviceTileView::ToggleTick(const QModelIndex& index)
{
    if (!index.isValid() || !model())
        return;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void TDeviceTileView::mouseMoveEvent(QMouseEvent* event)
{
    // No rubber band and no dragging: moving only decides the current tile and the cursor.
    FollowMouse(event->position().toPoint());
    event->accept();
}

void TDeviceTileView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    FollowMouse(pos);
    m_PressedIndex = event->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(pos)) : QPersistentModelIndex();
    m_bSecondClick = false;
    event->accept();
}

void TDeviceTileView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is a click of its own on the tile (it ticks
    // again), but not on its buttons: a double click there is one press, so the power
    // key is not pressed twice (the screen would go on and off again).
    mousePressEvent(event);
    m_bSecondClick = true;
}

void TDeviceTileView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    QModelIndex idx;
    const THotSpot spot = HotSpotAt(pos, &idx);
    const bool sameTile = idx.isValid() && m_PressedIndex.isValid() && QModelIndex(m_PressedIndex) == idx;
    const bool secondClick = m_bSecondClick;
    m_PressedIndex = QPersistentModelIndex();
    m_bSecondClick = false;
    if (secondClick && spot != hsNone)
        return;
    // A click between tiles, or a press on one tile released over another, does nothing.
    if (!sameTile)
        return;
    const QString deviceId = idx.data(TDeviceListModel::DeviceIdRole).toString();
    switch (spot) {
    case hsLocation:
        emit LocateRequested(deviceId);
        break;
    case hsDetailed:
        emit DetailsRequested(deviceId);
        break;
    case hsNone:
        ToggleTick(idx);
        break;
    }
}

void TDeviceTileView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        ToggleTick(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TDeviceTileView::leaveEvent(QEvent* event)
{
    viewport()->unsetCursor();
    QListView::leaveEvent(event);
}
