/*
 * Builds the title bar as one horizontal layout holding a logo label, a small spacing, a
 * stretching caption label and the icon buttons, and paints its own background colour. AddIcon
 * creates each button and returns an index. IconClicked carries that same index, and IconButton,
 * SetIconHint and IconRect look buttons up by it.
 */
#include "ui/TitlePanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QtMath>

#include "ui/UiStyle.h"

namespace {
constexpr int kLeftMargin = 12;
constexpr int kRightMargin = 8;
constexpr int kIconSpacing = 6;
constexpr int kLogoHeight = 32;
constexpr int kCaptionPx = 18;
}  // namespace

TTitlePanel::TTitlePanel(QWidget* parent) : QWidget(parent)
{
    // Fixed height with expanding width. sizeHint reports the same height, so layouts that ask for
    // a hint agree with it.
    setFixedHeight(UiMetric::TitleBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The panel's own sheet keeps its buttons flat on the blue whatever the
    // application sheet says about tool buttons.
    setStyleSheet(QStringLiteral(
        "TTitlePanel QToolButton { border: none; border-radius: 4px; background: transparent; padding: 0px; }"
        "TTitlePanel QToolButton:hover { background: rgba(255, 255, 255, 46); }"
        "TTitlePanel QToolButton:pressed { background: rgba(0, 0, 0, 46); }"
        "TTitlePanel QLabel { background: transparent; }"));

    m_Layout = new QHBoxLayout(this);
    m_Layout->setContentsMargins(kLeftMargin, 0, kRightMargin, 0);
    m_Layout->setSpacing(kIconSpacing);

    m_LogoLabel = new QLabel(this);
    m_LogoLabel->setFixedHeight(kLogoHeight);
    // Stays hidden until SetLogo gets a non-null pixmap; HasLogo reads this visibility.
    m_LogoLabel->hide();
    m_Layout->addWidget(m_LogoLabel, 0, Qt::AlignVCenter);
    m_Layout->addSpacing(2);

    m_CaptionLabel = new QLabel(this);
    m_CaptionLabel->setFont(InterfaceFont(kCaptionPx, true));
    QPalette palette = m_CaptionLabel->palette();
    palette.setColor(QPalette::WindowText, UiColor::TitleText);
    m_CaptionLabel->setPalette(palette);
    m_CaptionLabel->setTextFormat(Qt::PlainText);
    // The Ignored horizontal policy lets the caption shrink below its text width, so a long
    // caption is clipped instead of widening the window. Stretch 1 gives it all the spare width,
    // which pushes the icons to the right edge.
    m_CaptionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_Layout->addWidget(m_CaptionLabel, 1, Qt::AlignVCenter);
}

TTitlePanel::TTitlePanel(const QString& caption, QWidget* parent) : TTitlePanel(parent)
{
    SetCaption(caption);
}

void TTitlePanel::SetCaption(const QString& caption)
{
    m_CaptionLabel->setText(caption);
    setAccessibleName(caption);
}

QString TTitlePanel::Caption() const
{
    return m_CaptionLabel->text();
}

void TTitlePanel::SetLogo(const QPixmap& logo)
{
    if (logo.isNull()) {
        m_LogoLabel->clear();
        m_LogoLabel->hide();
        return;
    }
    // Only pixmaps taller than 32 logical pixels are scaled, and the target height is in device
    // pixels. For example, a pixmap with ratio 2 that is 100 pixels high (50 logical) is scaled to
    // 64 pixels.
    QPixmap shown = logo;
    const qreal dRatio = logo.devicePixelRatio();
    if (logo.height() / dRatio > kLogoHeight)
        shown = logo.scaledToHeight(qRound(kLogoHeight * dRatio), Qt::SmoothTransformation);
    m_LogoLabel->setPixmap(shown);
    // The label width is the logical width rounded up, so a fractional last pixel is not cut off.
    m_LogoLabel->setFixedWidth(qCeil(shown.width() / shown.devicePixelRatio()));
    m_LogoLabel->show();
}

bool TTitlePanel::HasLogo() const
{
    return !m_LogoLabel->isHidden();
}

int TTitlePanel::AddIcon(const QIcon& icon, const QString& hint)
{
    auto* button = new QToolButton(this);
    button->setIcon(icon);
    button->setIconSize(QSize(UiMetric::TitleIconSize, UiMetric::TitleIconSize));
    button->setFixedSize(UiMetric::TitleIconSize + 4, UiMetric::TitleIconSize + 4);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    // The index equals the count before appending, so indexes run 0, 1, 2 in the order of adding
    // and do not change as more icons arrive.
    const int nIndex = m_Buttons.size();
    m_Buttons.append(button);
    // The caption sits at layout index 2 (logo, spacing, caption); each new icon
    // goes directly after it, so it lands left of the earlier ones.
    m_Layout->insertWidget(3, button, 0, Qt::AlignVCenter);
    // The lambda captures this button's index, so one signal serves every icon.
    connect(button, &QToolButton::clicked, this, [this, nIndex] { emit IconClicked(nIndex); });
    return nIndex;
}

QAbstractButton* TTitlePanel::IconButton(int nIndex) const
{
    // An out-of-range index gives null, which SetIconHint and IconRect treat as nothing to do.
    return nIndex >= 0 && nIndex < m_Buttons.size() ? m_Buttons.at(nIndex) : nullptr;
}

void TTitlePanel::SetIconHint(int nIndex, const QString& hint)
{
    if (QAbstractButton* button = IconButton(nIndex)) {
        button->setToolTip(hint);
        button->setAccessibleName(hint);
    }
}

QRect TTitlePanel::IconRect(int nIndex, const QWidget* target) const
{
    const QAbstractButton* button = IconButton(nIndex);
    if (!button)
        return QRect();
    // The icon is centred in its slightly larger button.
    const QSize icon(UiMetric::TitleIconSize, UiMetric::TitleIconSize);
    QRect rect(QPoint(0, 0), icon);
    rect.moveCenter(button->rect().center());
    rect.translate(button->pos());
    // Maps through global coordinates, so the target can be any widget, including one outside this
    // panel's parent chain.
    if (target && target != this)
        rect.moveTopLeft(target->mapFromGlobal(mapToGlobal(rect.topLeft())));
    return rect;
}

QSize TTitlePanel::sizeHint() const
{
    return QSize(QWidget::sizeHint().width(), UiMetric::TitleBarHeight);
}

void TTitlePanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The panel paints its own background; its sheet only keeps the child buttons and labels
    // transparent over it.
    painter.fillRect(rect(), UiColor::TitleBar);
}
