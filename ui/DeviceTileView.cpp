/*
 * Shows the devices as a grid of tiles and handles clicking, ticking and band selection on them. A
 * delegate draws each tile from TDeviceListModel roles, in a large form or a compact form chosen
 * by the view, with a picture, an age label, a busy band, a failure mark, a battery mark and a
 * tick bar. The view replaces Qt's selection handling. The current index follows the mouse, and a
 * left release on the tile that was pressed emits a hot-spot signal, toggles the tick or ticks a
 * range from the anchor. A press on empty space starts a rubber band that ticks the previously
 * ticked devices plus every tile the band touches. Scrolls, resizes, show and hide, window-state
 * changes and model changes restart one single-shot timer, which then reports which tiles are
 * seen, and a one-second timer repaints the visible age labels.
 */
#include "ui/DeviceTileView.h"

#include "device/DeviceImage.h"
#include "device/DeviceModel.h"
#include "ui/UiStyle.h"

#include <algorithm>
#include <cstdlib>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

namespace {

// Frame around the tile under the mouse: the picture's own background is white,
// so a pale card around it shows which tile the actions apply to.
constexpr QColor kCurrentFill{240, 246, 253};
constexpr QColor kCurrentLine{200, 222, 247};
constexpr int kBarHeight = 10;
constexpr int kBarInset = 15;  // the bar is the label strip narrowed by 15 px at each side
// The marks of the batches and the battery.
constexpr QColor kBusyBand{14, 110, 184, 225};
constexpr QColor kFailedMark{220, 38, 38};
constexpr QColor kLowBattery{220, 38, 38};
constexpr QColor kCompactTicked{226, 238, 252};
constexpr QColor kMutedText{120, 128, 136};
constexpr QColor kWaitingText{196, 120, 0};

// Only Qt::Checked counts; a partial or missing state reads as not ticked.
bool Ticked(const QModelIndex& index)
{
    return index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

// A red disc with a white "!" centred at c.
void DrawFailedMark(QPainter* painter, const QPointF& c, qreal radius)
{
    // Larger discs get a thicker white ring.
    painter->setPen(QPen(Qt::white, radius > 8 ? 2 : 1.5));
    painter->setBrush(kFailedMark);
    painter->drawEllipse(c, radius, radius);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    // The "!" stroke width is a fraction of the radius (radius 11 gives about 2.9 px): a rounded
    // bar above the centre and a dot below it.
    const qreal w = radius * 0.26;
    painter->drawRoundedRect(QRectF(c.x() - w / 2, c.y() - radius * 0.58, w, radius * 0.7), w / 2, w / 2);
    painter->drawEllipse(QPointF(c.x(), c.y() + radius * 0.45), w * 0.62, w * 0.62);
}

// How old the picture is, in a dark label at the top of the screen area.
void DrawPictureAge(QPainter* painter, const QRect& screen, const QModelIndex& index, int fontPixels)
{
    const QString text = index.data(TDeviceListModel::PictureAgeRole).toString();
    // A tile with no age text gets no label.
    if (text.isEmpty())
        return;
    painter->setFont(InterfaceFont(fontPixels, true));
    // The label is the text plus 8 px of padding, but never wider than the screen area less 4 px.
    // For example, 60 px of text in a 50 px screen gives a 46 px label.
    const int width = std::min(screen.width() - 4, painter->fontMetrics().horizontalAdvance(text) + 8);
    const QRect label(screen.center().x() - width / 2, screen.top() + 2, width, painter->fontMetrics().height() + 2);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 170));
    painter->drawRoundedRect(QRectF(label), 4, 4);
    painter->setPen(Qt::white);
    painter->drawText(label, Qt::AlignCenter, text);
}

// The busy band across the bottom of a screen area: what runs and "2/5", with a
// thin bar of the steps finished.
void DrawBusyBand(QPainter* painter, const QRect& screen, const QModelIndex& index, bool bWithText)
{
    const QString progress = index.data(TDeviceListModel::StepProgressRole).toString();
    const int height = bWithText ? 24 : 8;
    const QRect band(screen.left(), screen.bottom() + 1 - height, screen.width(), height);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kBusyBand);
    painter->drawRect(band);
    // Progress is read as "done/all": "2/5" gives done 2 and all 5. Empty or unparsable text gives
    // all 0 and no track, which also keeps the division below from seeing zero.
    const int slash = progress.indexOf(QLatin1Char('/'));
    const int done = progress.left(slash).toInt();
    const int all = progress.mid(slash + 1).toInt();
    if (all > 0) {
        const QRect track(band.left() + 3, band.bottom() - 3, band.width() - 6, 2);
        painter->setBrush(QColor(255, 255, 255, 80));
        painter->drawRect(track);
        painter->setBrush(Qt::white);
        // done is capped at all, so the filled part never runs past the track; with "2/5" and a
        // 100 px track, 40 px are filled.
        painter->drawRect(QRect(track.left(), track.top(), track.width() * std::min(done, all) / all, 2));
    }
    // The compact form draws only the 8 px band with its track, with no text.
    if (!bWithText)
        return;
    painter->setPen(Qt::white);
    painter->setFont(InterfaceFont(12, true));
    const QString text = index.data(TDeviceListModel::StepTextRole).toString() + QLatin1Char(' ') + progress;
    // The bottom 4 px are kept free for the progress track.
    const QRect textRect = band.adjusted(5, 0, -5, -4);
    painter->drawText(textRect, Qt::AlignCenter,
                      painter->fontMetrics().elidedText(text, Qt::ElideMiddle, textRect.width()));
}

}  // namespace

// ---- TDeviceTileDelegate --------------------------------------------------------

TDeviceTileDelegate::TDeviceTileDelegate(TDeviceTileView* view) : QStyledItemDelegate(view), m_View(view) {}

void TDeviceTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Saved and restored so that pen, brush, font and render hints do not leak into the next
    // tile's painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // With single selection, the selected index is the current tile, which FollowMouse moves under
    // the mouse; the frame covers the whole compact cell or surrounds the large picture.
    if (option.state & QStyle::State_Selected) {
        const QRect frame = m_View->IsCompact() ? option.rect.adjusted(2, 1, -2, -1)
                                                : TDeviceTileView::PictureRect(option.rect).adjusted(-6, -3, 6, 3);
        painter->setPen(QPen(kCurrentLine, 1));
        painter->setBrush(kCurrentFill);
        // The half-pixel inset puts the 1 px antialiased outline on whole pixels.
        painter->drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    if (m_View->IsCompact())
        PaintCompact(painter, option.rect, index);
    else
        PaintLarge(painter, option.rect, index);
    painter->restore();
}

void TDeviceTileDelegate::PaintLarge(QPainter* painter, const QRect& cell, const QModelIndex& index) const
{
    const QRect picture = TDeviceTileView::PictureRect(cell);
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull()) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // A picture that already has the target size is drawn 1:1; any other size is scaled into
        // the picture rectangle.
        if (image.size() == picture.size())
            painter->drawImage(picture.topLeft(), image);
        else
            painter->drawImage(picture, image);
    }
    const QPoint origin = picture.topLeft();
    // Overlays are placed in picture coordinates: the tile-space rectangles are shifted by the
    // picture's top-left corner.
    DrawPictureAge(painter, kTileScreenArea.translated(origin), index, 12);
    if (index.data(TDeviceListModel::BusyRole).toBool())
        DrawBusyBand(painter, kTileScreenArea.translated(origin), index, true);
    if (index.data(TDeviceListModel::FailedRole).toBool())
        DrawFailedMark(painter, QPointF(origin) + QPointF(163, 16), 11);
    if (index.data(TDeviceListModel::LowBatteryRole).toBool()) {
        // Over the battery symbol only: its level digits start right beside it.
        painter->setPen(QPen(kLowBattery, 1.5));
        painter->setBrush(QColor(220, 38, 38, 90));
        painter->drawRoundedRect(QRectF(kTileBatterySymbol.translated(origin)).adjusted(-1, -1, 0, 1), 3, 3);
    }
    // The tick bar is drawn in the strip below the picture, from SelectionBarRect.
    if (Ticked(index)) {
        painter->setPen(QPen(UiColor::SelectionBar, 1));
        painter->setBrush(UiColor::SelectionBar);
        painter->drawRoundedRect(TDeviceTileView::SelectionBarRect(cell), 5, 5);
    }
}

// Caches one cropped and scaled picture per device serial. An entry is rebuilt when the source
// image (by cacheKey), the device pixel ratio or the size changes. The returned reference points
// into the cache, which the next call may change or rebuild, so it is drawn at once.
const QImage& TDeviceTileDelegate::CompactPicture(const QModelIndex& index, const QImage& image,
                                                  const QSize& size) const
{
    const QString serial = index.data(TDeviceListModel::DeviceIdRole).toString();
    const qreal dpr = m_View->devicePixelRatioF();
    const int rows = index.model()->rowCount();
    // Pruning happens only when a new serial would be added to a full cache: at 2 × rows + 16
    // entries (36 for 10 rows), only the entries of serials still in the model are kept.
    if (!m_CompactPictures.contains(serial) && m_CompactPictures.size() >= 2 * rows + 16) {
        // Tablets come and go: keep the pictures of the tiles there are.
        QHash<QString, TCompactPicture> kept;
        for (int row = 0; row < rows; ++row) {
            const QString id = index.model()->index(row, 0).data(TDeviceListModel::DeviceIdRole).toString();
            const auto it = m_CompactPictures.constFind(id);
            if (it != m_CompactPictures.constEnd())
                kept.insert(id, *it);
        }
        m_CompactPictures = std::move(kept);
    }
    // A new serial gets an empty entry here; its null image forces the build below.
    TCompactPicture& entry = m_CompactPictures[serial];
    if (entry.SourceKey != image.cacheKey() || entry.Dpr != dpr || entry.Size != size || entry.Image.isNull()) {
        // kCompactSource is in tile coordinates; scaling by the image width over kTileSize maps it
        // onto the image at any resolution, so an image twice kTileSize wide gets a source
        // rectangle twice as large.
        const qreal scale = qreal(image.width()) / kTileSize;
        const QRect source(qRound(TDeviceTileView::kCompactSource.x() * scale),
                           qRound(TDeviceTileView::kCompactSource.y() * scale),
                           qRound(TDeviceTileView::kCompactSource.width() * scale),
                           qRound(TDeviceTileView::kCompactSource.height() * scale));
        // Built at size × dpr physical pixels and tagged with dpr, so drawing at the logical size
        // stays sharp on high-density screens.
        entry.Image = image.copy(source).scaled(size * dpr, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        entry.Image.setDevicePixelRatio(dpr);
        entry.SourceKey = image.cacheKey();
        entry.Dpr = dpr;
        entry.Size = size;
    }
    return entry.Image;
}

void TDeviceTileDelegate::PaintCompact(QPainter* painter, const QRect& cell, const QModelIndex& index) const
{
    const bool bTicked = Ticked(index);
    // The ticked background goes first so that the picture and text are drawn over it.
    if (bTicked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(kCompactTicked);
        painter->drawRoundedRect(QRectF(cell.adjusted(2, 1, -2, -1)), 6, 6);
    }
    const QRect picture = TDeviceTileView::CompactPictureRect(cell);
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull())
        painter->drawImage(picture.topLeft(), CompactPicture(index, image, picture.size()));
    // The screen area of the tile picture, at the compact scale.
    const qreal sx = qreal(picture.width()) / TDeviceTileView::kCompactSource.width();
    const qreal sy = qreal(picture.height()) / TDeviceTileView::kCompactSource.height();
    const QRect screen(picture.left() + qRound(kTileScreenArea.left() * sx),
                       picture.top() + qRound(kTileScreenArea.top() * sy), qRound(kTileScreenArea.width() * sx),
                       qRound(kTileScreenArea.height() * sy));
    const bool bBusy = index.data(TDeviceListModel::BusyRole).toBool();
    const bool bFailed = index.data(TDeviceListModel::FailedRole).toBool();
    DrawPictureAge(painter, screen, index, 10);
    if (bBusy)
        DrawBusyBand(painter, screen, index, false);
    if (bFailed)
        DrawFailedMark(painter, QPointF(picture.right() - 7, picture.top() + 8), 7.5);

    // Number at the left, battery at the right; the state below them.
    const int top = picture.bottom() + 3;
    const QRect line1(cell.left() + 8, top, cell.width() - 16, 16);
    const QRect line2(cell.left() + 6, line1.bottom() + 1, cell.width() - 12, 15);
    const QString number = index.data(TDeviceListModel::NumberTextRole).toString();
    painter->setPen(UiColor::Text);
    painter->setFont(InterfaceFont(13, true));
    // A tile without a number shows a dash.
    painter->drawText(line1, Qt::AlignLeft | Qt::AlignVCenter, number.isEmpty() ? QStringLiteral("–") : number);
    const int level = index.data(TDeviceListModel::BatteryLevelRole).toInt();
    // A negative level means no battery reading, and no percentage is drawn.
    if (level >= 0) {
        const bool bLow = index.data(TDeviceListModel::LowBatteryRole).toBool();
        painter->setPen(bLow ? kLowBattery : kMutedText);
        painter->setFont(InterfaceFont(12, bLow));
        painter->drawText(line1, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1%").arg(level));
    }
    const auto connection = TDeviceConnection(index.data(TDeviceListModel::ConnectionRole).toInt());
    // Colour precedence: not ready wins, then busy, then failed, else muted; any of the first
    // three also makes the text bold.
    QColor colour = kMutedText;
    if (connection != dcReady)
        colour = kWaitingText;
    else if (bBusy)
        colour = UiColor::TitleBar;
    else if (bFailed)
        colour = kFailedMark;
    painter->setPen(colour);
    painter->setFont(InterfaceFont(11, bBusy || bFailed || connection != dcReady));
    const QString state = index.data(TDeviceListModel::StateTextRole).toString();
    painter->drawText(line2, Qt::AlignHCenter | Qt::AlignVCenter,
                      painter->fontMetrics().elidedText(state, Qt::ElideRight, line2.width()));
    // The tick bar is drawn last, along the bottom of the cell over everything else.
    if (bTicked) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(UiColor::SelectionBar);
        painter->drawRoundedRect(QRectF(cell.left() + 10, cell.bottom() - 5, cell.width() - 20, 4), 2, 2);
    }
}

QSize TDeviceTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Every item has the same size in a given mode, which matches setUniformItemSizes and the grid
    // size.
    return m_View->IsCompact() ? TDeviceTileView::kCompactCell
                               : QSize(TDeviceTileView::kCellSize, TDeviceTileView::kCellSize);
}

bool TDeviceTileDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    // Returning false keeps the base delegate from toggling check states on clicks; ticks change
    // only through the view's own mouse and key handlers.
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
    // Spacing 0 with a grid of the cell size lays tiles edge to edge, each item rectangle being
    // one cell.
    setGridSize(QSize(kCellSize, kCellSize));
    setIconSize(QSize(kPictureSize, kPictureSize));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSelectionRectVisible(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One scroll step is a quarter of a cell; SetCompact keeps this ratio for the compact cell.
    verticalScrollBar()->setSingleStep(kCellSize / 4);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setItemDelegate(new TDeviceTileDelegate(this));
    setObjectName(QStringLiteral("deviceView"));
    setStyleSheet(QStringLiteral("#deviceView { border: none; background: #ffffff; }"));
    // The band is a child of the viewport, so its geometry is in viewport coordinates; it stays
    // hidden until a drag starts.
    m_Band = new QRubberBand(QRubberBand::Rectangle, viewport());
    // What can be seen is told once things settle: a scroll or a resize moves many
    // tiles at once, and in many small steps.
    m_ViewsTimer = new QTimer(this);
    m_ViewsTimer->setSingleShot(true);
    m_ViewsTimer->setInterval(kViewsSettleMs);
    // Each restart pushes the timeout back, so a burst of scroll or resize events gives one report
    // kViewsSettleMs after the last.
    connect(m_ViewsTimer, &QTimer::timeout, this, [this] { emit TileViewsChanged(TileViews()); });
    // Old pictures say how old: the labels in view are drawn again as they age.
    m_AgeTimer = new QTimer(this);
    // The timer runs all the time; UpdatePictureAges returns at once while the view is hidden.
    m_AgeTimer->setInterval(1000);
    connect(m_AgeTimer, &QTimer::timeout, this, &TDeviceTileView::UpdatePictureAges);
    m_AgeTimer->start();
}

void TDeviceTileView::setModel(QAbstractItemModel* model)
{
    // The model's signals are connected with m_ViewsTimer as context, so disconnecting that
    // receiver removes exactly those connections.
    if (this->model())
        disconnect(this->model(), nullptr, m_ViewsTimer, nullptr);
    QListView::setModel(model);
    if (!model)
        return;
    auto later = [this] { ReportTileViews(); };
    connect(model, &QAbstractItemModel::rowsInserted, m_ViewsTimer, later);
    connect(model, &QAbstractItemModel::rowsRemoved, m_ViewsTimer, later);
    connect(model, &QAbstractItemModel::layoutChanged, m_ViewsTimer, later);
    connect(model, &QAbstractItemModel::modelReset, m_ViewsTimer, later);
    // A new model, or none, is also reported once things settle.
    ReportTileViews();
}

QHash<QString, TTileView> TDeviceTileView::TileViews() const
{
    QHash<QString, TTileView> views;
    if (!model())
        return views;
    // Not shown (the list instead of tiles) or in a minimised window: nothing is seen.
    const bool shown = isVisible() && !window()->isMinimized();
    const QRect area = viewport()->rect();
    const TTileView inView = m_bCompact ? TTileView::Compact : TTileView::Large;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        // Partly visible tiles count as seen.
        const bool seen = shown && visualRect(index).intersects(area);
        views.insert(index.data(TDeviceListModel::DeviceIdRole).toString(), seen ? inView : TTileView::Hidden);
    }
    return views;
}

void TDeviceTileView::ReportTileViews()
{
    // start() on a running single-shot timer restarts it.
    m_ViewsTimer->start();
}

void TDeviceTileView::UpdatePictureAges()
{
    // Only tiles in view with a non-empty age label are repainted.
    if (!model() || !isVisible())
        return;
    const QRect area = viewport()->rect();
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        const QRect rect = visualRect(index);
        if (rect.intersects(area) && !index.data(TDeviceListModel::PictureAgeRole).toString().isEmpty())
            viewport()->update(rect);
    }
}

void TDeviceTileView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    ReportTileViews();
}

void TDeviceTileView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    ReportTileViews();
}

void TDeviceTileView::showEvent(QShowEvent* event)
{
    QListView::showEvent(event);
    // The window's minimising and restoring reach its own widget only.
    if (m_WatchedWindow != window()) {
        if (m_WatchedWindow)
            m_WatchedWindow->removeEventFilter(this);
        m_WatchedWindow = window();
        m_WatchedWindow->installEventFilter(this);
    }
    ReportTileViews();
}

void TDeviceTileView::hideEvent(QHideEvent* event)
{
    QListView::hideEvent(event);
    ReportTileViews();
}

bool TDeviceTileView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_WatchedWindow && event->type() == QEvent::WindowStateChange)
        ReportTileViews();
    // The base result is returned, so the window still receives its events.
    return QListView::eventFilter(watched, event);
}

void TDeviceTileView::SetCompact(bool bCompact)
{
    // Setting the current mode again does nothing.
    if (bCompact == m_bCompact)
        return;
    m_bCompact = bCompact;
    const QSize cell = bCompact ? kCompactCell : QSize(kCellSize, kCellSize);
    setGridSize(cell);
    setIconSize(bCompact ? kCompactPicture : QSize(kPictureSize, kPictureSize));
    verticalScrollBar()->setSingleStep(cell.height() / 4);
    // The cells change size: laid out again.
    doItemsLayout();
    viewport()->update();
    ReportTileViews();
}

QRect TDeviceTileView::CompactPictureRect(const QRect& itemRect)
{
    // The compact picture is centred across the cell and 4 px below its top.
    return QRect(itemRect.left() + (itemRect.width() - kCompactPicture.width()) / 2, itemRect.top() + 4,
                 kCompactPicture.width(), kCompactPicture.height());
}

QRect TDeviceTileView::BandRect() const
{
    // An empty rectangle while no band is being dragged.
    return m_bBand ? m_Band->geometry() : QRect();
}

QRect TDeviceTileView::PictureRect(const QRect& itemRect)
{
    return QRect(itemRect.left() + (itemRect.width() - kPictureSize) / 2, itemRect.top() + kPictureTop, kPictureSize,
                 kPictureSize);
}

QRect TDeviceTileView::LocationHotSpot(const QRect& itemRect)
{
    // The hot spots are defined in picture coordinates and shifted onto the cell's picture.
    return kTileLocationButton.translated(PictureRect(itemRect).topLeft());
}

QRect TDeviceTileView::DetailedHotSpot(const QRect& itemRect)
{
    return kTileDetailedButton.translated(PictureRect(itemRect).topLeft());
}

QRect TDeviceTileView::SelectionBarRect(const QRect& itemRect)
{
    const QRect picture = PictureRect(itemRect);
    // The bar is centred between the picture and the cell bottom: picture bottom 200, cell bottom
    // 230 and height 10 give top 200 + 1 + (230 − 200 − 10) / 2 = 211.
    const int top = picture.bottom() + 1 + (itemRect.bottom() - picture.bottom() - kBarHeight) / 2;
    return QRect(itemRect.left() + kBarInset, top, itemRect.width() - 2 * kBarInset, kBarHeight);
}

TDeviceTileView::THotSpot TDeviceTileView::HotSpotAt(const QPoint& pos, QModelIndex* index) const
{
    const QModelIndex idx = indexAt(pos);
    // The index is reported even when no hot spot is hit, so callers can still tell which tile is
    // under the point.
    if (index)
        *index = idx;
    if (!idx.isValid())
        return hsNone;
    // Compact tiles draw no buttons: locate and details are in the context menu.
    if (m_bCompact)
        return hsNone;
    const QRect cell = visualRect(idx);
    // A tablet that does not answer cannot light its screen (its button is drawn disabled).
    if (LocationHotSpot(cell).contains(pos))
        return idx.data(TDeviceListModel::ConnectionRole).toInt() == dcReady ? hsLocation : hsNone;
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
    // Outside every tile the cursor is reset, but the current tile stays as it was.
    if (!idx.isValid()) {
        viewport()->unsetCursor();
        return;
    }
    // The current index follows the mouse, which moves the delegate's selection frame.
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

void TDeviceTileView::TickRange(const QModelIndex& index)
{
    auto* tiles = qobject_cast<TDeviceListModel*>(model());
    if (!tiles || !index.isValid())
        return;
    // Without an anchor the range is the clicked tile alone. Rows go in model order, which is the
    // order the tiles are laid out.
    const int from = m_Anchor.isValid() ? m_Anchor.row() : index.row();
    QList<int> rows;
    for (int row = std::min(from, index.row()); row <= std::max(from, index.row()); ++row)
        rows.append(row);
    tiles->CheckRows(rows);
}

void TDeviceTileView::DragBand(const QPoint& pos)
{
    auto* tiles = qobject_cast<TDeviceListModel*>(model());
    if (!tiles)
        return;
    // The origin is stored in content coordinates; subtracting the current offsets brings it back
    // to the viewport. Pressed at y 50 and scrolled down 30, it sits at y 20.
    const QPoint offset(horizontalOffset(), verticalOffset());
    const QRect band = QRect(m_BandOrigin - offset, pos).normalized();
    m_Band->setGeometry(band);
    m_Band->show();
    // The ticks the band started from, and every tile it touches.
    QSet<int> rows;
    // The base is kept as device IDs and looked up again each move; a device no longer in the
    // model (RowOf −1) is dropped.
    for (const QString& id : std::as_const(m_BandBase)) {
        if (const int row = tiles->RowOf(id); row >= 0)
            rows.insert(row);
    }
    for (int row = 0; row < tiles->rowCount(); ++row) {
        if (visualRect(tiles->index(row)).intersects(band))
            rows.insert(row);
    }
    // The whole tick set is replaced: a tile the band has left is unticked again unless it was
    // ticked before the band started.
    tiles->SetCheckedRows(rows);
}

void TDeviceTileView::mouseMoveEvent(QMouseEvent* event)
{
    // No dragging of tiles: moving decides the current tile and the cursor, or the band.
    const QPoint pos = event->position().toPoint();
    if (m_bBand) {
        DragBand(pos);
        // Near the top or bottom edge the view scrolls, so a band can reach tiles out of sight.
        const int edge = 16;
        // Each mouse move within 16 px of an edge scrolls one step, so holding the mouse still
        // does not keep scrolling.
        if (pos.y() < edge)
            verticalScrollBar()->setValue(verticalScrollBar()->value() - verticalScrollBar()->singleStep());
        else if (pos.y() > viewport()->height() - edge)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + verticalScrollBar()->singleStep());
    } else {
        FollowMouse(pos);
    }
    event->accept();
}

void TDeviceTileView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    FollowMouse(pos);
    const QModelIndex idx = indexAt(pos);
    // Only a left press is remembered for the click test on release.
    m_PressedIndex = event->button() == Qt::LeftButton ? QPersistentModelIndex(idx) : QPersistentModelIndex();
    // Cleared here and set by mouseDoubleClickEvent after this call, so only the second press of a
    // double click carries it.
    m_bSecondClick = false;
    // A press on empty space starts a band.
    if (event->button() == Qt::LeftButton && !idx.isValid() && model()) {
        auto* tiles = qobject_cast<TDeviceListModel*>(model());
        // A band needs the tile model; with any other model no band starts.
        m_bBand = tiles != nullptr;
        m_BandOrigin = pos + QPoint(horizontalOffset(), verticalOffset());
        m_BandBase.clear();
        // The devices ticked when the press happens become the band's base, kept by ID.
        if (tiles) {
            for (int row : tiles->CheckedRows())
                m_BandBase.append(tiles->Tile(row).DeviceId);
        }
        // The band starts with zero size and is shown on the first move.
        m_Band->setGeometry(QRect(pos, QSize()));
    }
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
    if (m_bBand) {
        // Ending a band leaves the ticks exactly as the last DragBand set them.
        m_bBand = false;
        m_Band->hide();
        m_BandBase.clear();
        return;
    }
    QModelIndex idx;
    const THotSpot spot = HotSpotAt(pos, &idx);
    // The click counts only if the tile released on is the one pressed; the persistent index still
    // names that tile after model changes.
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
        // Shift ranges from the anchor; a plain click toggles one tile. The anchor moves after
        // either.
        if (event->modifiers() & Qt::ShiftModifier) {
            TickRange(idx);
        } else {
            ToggleTick(idx);
        }
        m_Anchor = QPersistentModelIndex(idx);
        break;
    }
}

// Collects Ctrl + wheel turns into size steps; with no Ctrl it clears the sum and returns 0.
int TileSizeStepOf(const QWheelEvent* event, int& accumulated)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        accumulated = 0;
        return 0;
    }
    accumulated += event->angleDelta().y();
    // 120 is one standard wheel notch, so finer touchpad deltas add up: 40, 40, 40 gives a step on
    // the third event.
    if (std::abs(accumulated) < 120)
        return 0;
    // Turning away from the user (positive) gives −1 and turning toward gives +1; the whole sum is
    // then cleared, so 150 still gives one step.
    const int step = accumulated > 0 ? -1 : 1;
    accumulated = 0;
    return step;
}

void TDeviceTileView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // Called only to clear a half-collected Ctrl turn, then the view scrolls as usual.
        TileSizeStepOf(event, m_nWheelDelta);
        QListView::wheelEvent(event);
        return;
    }
    // With Ctrl the event is accepted so the view does not scroll.
    event->accept();
    if (const int step = TileSizeStepOf(event, m_nWheelDelta))
        emit TileSizeStepRequested(step);
}

void TDeviceTileView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Space toggles the current tile, which is the tile last under the mouse or reached with
        // the keys.
        ToggleTick(currentIndex());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void TDeviceTileView::leaveEvent(QEvent* event)
{
    // Reset here so the pointing hand set by FollowMouse does not stay after the mouse leaves.
    viewport()->unsetCursor();
    QListView::leaveEvent(event);
}
