#pragma once
// A clickable menu entry: an icon and a label, an optional one-pixel line at its
// bottom and an optional marker that shows it is the current entry. The label
// turns blue while the mouse is over the entry and black again when it leaves;
// a click anywhere on the entry emits clicked().
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QWidget>

class TMenuEntry : public QWidget
{
    Q_OBJECT
public:
    // Preset geometries:
    // mkMainMenu  145 x 59, icon 48 x 48 at (10, 4), label at (62, 17), silver line at the bottom;
    // mkSideMenu  140 x 56, icon 32 x 32 at (16, 12), label from x 56 centred vertically
    //             (the settings dialog's menu; shows the current-entry marker);
    // mkTab       129 x 44, no icon, label from x 22 centred vertically
    //             (the all-apps / app-group tabs; shows the current-entry marker).
    enum TKind { mkMainMenu, mkSideMenu, mkTab };

    explicit TMenuEntry(TKind kind = mkMainMenu, QWidget* parent = nullptr);
    TMenuEntry(TKind kind, const QIcon& icon, const QString& text, QWidget* parent = nullptr);

    TKind Kind() const { return m_Kind; }

    void SetText(const QString& text);
    QString Text() const { return m_strText; }
    void SetIcon(const QIcon& icon);
    QIcon Icon() const { return m_Icon; }

    // The highlight marker of the current entry (the window keeps exactly one current).
    void SetCurrent(bool bCurrent);
    bool IsCurrent() const { return m_bCurrent; }

    void SetSeparator(bool bShow);
    bool HasSeparator() const { return m_bSeparator; }

    // Fine-tuning of the preset geometry, in the entry's coordinates. An empty icon
    // rectangle means no icon; a negative label y centres the label vertically.
    void SetIconRect(const QRect& rect);
    QRect IconRect() const { return m_IconRect; }
    void SetLabelPos(const QPoint& pos);
    // Where the label is drawn now (its text's bounding box, elided to fit).
    QRect LabelRect() const;

    bool IsHovered() const { return m_bHovered; }
    QColor LabelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SetHovered(bool bHovered);
    QString ShownText() const;

    TKind m_Kind;
    QIcon m_Icon;
    QString m_strText;
    QRect m_IconRect;
    QPoint m_LabelPos;
    QSize m_PresetSize;
    bool m_bCurrent = false;
    bool m_bSeparator = false;
    bool m_bHovered = false;
    bool m_bPressed = false;
};
