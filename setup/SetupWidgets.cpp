/*
 * Implements the shared setup widgets: a spinner whose timer advances a frame counter that
 * paintEvent draws as a ring of fading dots, a label that turns a left-button release inside its
 * rectangle into Clicked, and an event filter that drags a window either through the window system
 * or by moving it with the mouse. Start must be called for the spinner to reset its frame and
 * appear, and Stop hides it again.
 */
#include "setup/SetupWidgets.h"

#include "ui/UiStyle.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <cmath>

namespace {

// Number of dots in the ring, and the modulus of the frame counter; the timer and paintEvent both
// rely on it.
constexpr int kDots = 8;

}  // namespace

TLoadingAnimation::TLoadingAnimation(QWidget* parent, int nIntervalMs) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_Timer.setInterval(nIntervalMs);
    connect(&m_Timer, &QTimer::timeout, this, [this] {
        m_nFrame = (m_nFrame + 1) % kDots;
        update();
    });
    // Hidden until Start, so an idle spinner is not drawn.
    hide();
}

void TLoadingAnimation::Start()
{
    m_nFrame = 0;
    show();
    m_Timer.start();
}

void TLoadingAnimation::Stop()
{
    m_Timer.stop();
    hide();
}

void TLoadingAnimation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal dot = side / 7.0;
    // The ring leaves one dot radius of margin: for a 70-pixel widget, dot is 10 and the ring
    // radius is 25, so each dot's outer edge reaches 35, the edge of the widget.
    const qreal radius = side / 2.0 - dot;
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    for (int i = 0; i < kDots; ++i) {
        // The bright dot is the current frame; the ones behind it fade.
        const int age = (m_nFrame - i + kDots) % kDots;
        QColor colour = UiColor::SelectionBar;
        // Alpha drops by 0.11 per step of age: age 0 is opaque, and age 7, the oldest of eight, is
        // 0.23.
        colour.setAlphaF(1.0 - 0.11 * age);
        // Subtracting a quarter turn puts dot 0 at the top; dots then go clockwise because screen
        // y grows downward.
        const qreal angle = 2 * M_PI * i / kDots - M_PI / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), dot, dot);
    }
}

TClickLabel::TClickLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
}

void TClickLabel::Click()
{
    if (isEnabled())
        emit Clicked();
}

void TClickLabel::mousePressEvent(QMouseEvent* event)
{
    // Taken here, so pressing the label never drags the window.
    event->accept();
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Only a release inside the label counts, so pressing and then sliding off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

TWindowDragger::TWindowDragger(QWidget* window) : QObject(window), m_Window(window)
{
    window->installEventFilter(this);
}

bool TWindowDragger::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_Window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The window system moves the window where it can (Wayland requires it);
        // otherwise the window follows the mouse itself.
        if (m_Window->windowHandle() && m_Window->windowHandle()->startSystemMove())
            return true;
        // Fallback path: later MouseMove events move the window by hand.
        m_bDragging = true;
        // Offset from the frame's top-left to the cursor, kept so the window does not jump to put
        // its corner under the mouse.
        m_Offset = mouse->globalPosition().toPoint() - m_Window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_bDragging || !(mouse->buttons() & Qt::LeftButton))
            return false;
        m_Window->move(mouse->globalPosition().toPoint() - m_Offset);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_bDragging)
            return false;
        m_bDragging = false;
        return true;
    default:
        return false;
    }
}
