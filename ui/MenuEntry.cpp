/*
 * Draws and drives one menu entry. The constructor picks a preset size, icon rectangle and label
 * position by kind. paintEvent draws the current-entry card and bar, the icon, the elided label
 * and the bottom line. Enter, leave and mouse events track hover and press and emit clicked().
 * LabelRect, ShownText and paintEvent each build the same font, bold only for a current entry that
 * is not a main-menu entry, so measured and drawn widths agree. Setters repaint only on a real
 * change; geometry setters also call updateGeometry so layouts ask for sizeHint again.
 */
#include "ui/MenuEntry.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "ui/UiStyle.h"

namespace {
// Space kept free right of the label; sizing, eliding and LabelRect all subtract it.
constexpr int kLabelRightMargin = 6;
}  // namespace

TMenuEntry::TMenuEntry(TKind kind, QWidget* parent) : QWidget(parent), m_Kind(kind)
{
    switch (kind) {
    case mkMainMenu:
        // Only the main-menu kind fixes both dimensions; side entries and tabs fix only their
        // height, so a layout can widen them up to sizeHint.
        m_PresetSize = QSize(UiMetric::MenuColumnWidth, UiMetric::MenuEntryHeight);
        m_IconRect = QRect(10, 4, UiMetric::MenuIconSize, UiMetric::MenuIconSize);
        m_LabelPos = QPoint(62, 17);
        m_bSeparator = true;
        setFixedSize(m_PresetSize);
        break;
    case mkSideMenu:
        m_PresetSize = QSize(140, 56);
        m_IconRect = QRect(16, 12, 32, 32);
        // A negative y makes LabelRect centre the label vertically.
        m_LabelPos = QPoint(56, -1);
        setFixedHeight(m_PresetSize.height());
        break;
    case mkTab:
        m_PresetSize = QSize(129, 44);
        m_LabelPos = QPoint(22, -1);
        setFixedHeight(m_PresetSize.height());
        break;
    }
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, false);  // enter/leave are enough; no repaint per move
    setFocusPolicy(Qt::NoFocus);
}

TMenuEntry::TMenuEntry(TKind kind, const QIcon& icon, const QString& text, QWidget* parent) : TMenuEntry(kind, parent)
{
    SetIcon(icon);
    SetText(text);
}

void TMenuEntry::SetText(const QString& text)
{
    if (m_strText == text)
        return;
    m_strText = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void TMenuEntry::SetIcon(const QIcon& icon)
{
    m_Icon = icon;
    update();
}

void TMenuEntry::SetCurrent(bool bCurrent)
{
    if (m_bCurrent == bCurrent)
        return;
    m_bCurrent = bCurrent;
    update();
}

void TMenuEntry::SetSeparator(bool bShow)
{
    if (m_bSeparator == bShow)
        return;
    m_bSeparator = bShow;
    update();
}

void TMenuEntry::SetIconRect(const QRect& rect)
{
    m_IconRect = rect;
    updateGeometry();
    update();
}

void TMenuEntry::SetLabelPos(const QPoint& pos)
{
    m_LabelPos = pos;
    updateGeometry();
    update();
}

QRect TMenuEntry::LabelRect() const
{
    QFont font = this->font();
    font.setBold(m_bCurrent && m_Kind != mkMainMenu);
    const QFontMetrics metrics(font);
    const int nHeight = metrics.height();
    // Example: a 56-pixel entry with a 16-pixel font height puts the label top at (56 - 16) / 2 =
    // 20.
    const int nTop = m_LabelPos.y() >= 0 ? m_LabelPos.y() : (height() - nHeight) / 2;
    // Example: width 140 with label x 56 leaves 140 - 56 - 6 = 78 pixels; the result is clamped to
    // 0 once the label starts past the margin.
    const int nAvailable = qMax(0, width() - m_LabelPos.x() - kLabelRightMargin);
    const int nWidth = qMin(nAvailable, metrics.horizontalAdvance(m_strText));
    return QRect(m_LabelPos.x(), nTop, nWidth, nHeight);
}

QColor TMenuEntry::LabelColor() const
{
    if (!isEnabled())
        return QColor(150, 158, 166);
    return m_bHovered ? UiColor::LabelHover : UiColor::LabelText;
}

QSize TMenuEntry::sizeHint() const
{
    if (m_Kind == mkMainMenu)
        return m_PresetSize;
    const int nText = fontMetrics().horizontalAdvance(m_strText);
    // Example: a tab with label x 22 and a 120-pixel text asks for 22 + 120 + 6 = 148, which is
    // wider than its preset 129.
    return QSize(qMax(m_PresetSize.width(), m_LabelPos.x() + nText + kLabelRightMargin), m_PresetSize.height());
}

QSize TMenuEntry::minimumSizeHint() const
{
    // Example: a side entry may shrink to 56 + 24 = 80 pixels, after which ShownText elides the
    // label.
    return QSize(qMin(m_PresetSize.width(), m_LabelPos.x() + 24), m_PresetSize.height());
}

QString TMenuEntry::ShownText() const
{
    QFont font = this->font();
    font.setBold(m_bCurrent && m_Kind != mkMainMenu);
    const int nAvailable = qMax(0, width() - m_LabelPos.x() - kLabelRightMargin);
    return QFontMetrics(font).elidedText(m_strText, Qt::ElideRight, nAvailable);
}

bool TMenuEntry::event(QEvent* event)
{
    // A label cut short by a narrow pane shows its whole text as a hint.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The hint appears only when the label is elided; otherwise any visible hint is hidden. An
        // explicit toolTip() skips this branch and gets Qt's default handling.
        if (ShownText() != m_strText)
            QToolTip::showText(help->globalPos(), m_strText, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void TMenuEntry::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (m_bCurrent) {
        // A white card, and an accent bar at the entry's left edge: readable on
        // the light-blue column and clear of the icon.
        const QRectF card = QRectF(rect()).adjusted(6.5, 4.5, -5.5, -4.5);
        QPainterPath path;
        path.addRoundedRect(card, 6, 6);
        painter.fillPath(path, QColor(255, 255, 255));
        painter.setPen(QPen(QColor(30, 140, 255, 70), 1));
        painter.drawPath(path);
        // The bar starts at x -2, so its rounded left end is clipped by the widget edge. It spans
        // from a quarter to three quarters of the height.
        const QRectF bar(-2, height() * 0.25, 5, height() * 0.5);
        QPainterPath barPath;
        barPath.addRoundedRect(bar, 2.5, 2.5);
        painter.fillPath(barPath, UiColor::SelectionBar);
    }

    if (!m_Icon.isNull() && !m_IconRect.isEmpty())
        m_Icon.paint(&painter, m_IconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);

    QFont font = this->font();
    font.setBold(m_bCurrent && m_Kind != mkMainMenu);
    painter.setFont(font);
    painter.setPen(LabelColor());
    const QRect label = LabelRect();
    // The rectangle runs to the right edge rather than the label width; ShownText has already
    // elided the text to fit.
    painter.drawText(QRect(label.left(), label.top(), width() - label.left(), label.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, ShownText());

    if (m_bSeparator) {
        // Antialiasing is off so the line fills exactly the bottom pixel row.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(UiColor::Separator, 1));
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
    }
}

void TMenuEntry::enterEvent(QEnterEvent* event)
{
    SetHovered(true);
    QWidget::enterEvent(event);
}

void TMenuEntry::leaveEvent(QEvent* event)
{
    SetHovered(false);
    QWidget::leaveEvent(event);
}

void TMenuEntry::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A press only records the button; clicked() waits for the release.
        m_bPressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TMenuEntry::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_bPressed) {
        m_bPressed = false;
        event->accept();
        // A release outside the entry emits nothing, so dragging off the entry cancels the click.
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TMenuEntry::changeEvent(QEvent* event)
{
    // Clearing hover on disable means a re-enabled entry does not show the hover colour until the
    // mouse enters again.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        SetHovered(false);
    // A new font changes the text width, and so sizeHint.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void TMenuEntry::SetHovered(bool bHovered)
{
    if (m_bHovered == bHovered)
        return;
    m_bHovered = bHovered;
    update();
}
