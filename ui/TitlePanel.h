#pragma once
// The 46-pixel blue title bar at the top of every window: an optional logo at the
// left, the caption in white bold, and optional 32 x 32 clickable icons at the
// right, each with a hint. Icons are placed from the right edge leftwards in the
// order they are added.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

class TTitlePanel : public QWidget
{
    Q_OBJECT
public:
    explicit TTitlePanel(QWidget* parent = nullptr);
    explicit TTitlePanel(const QString& caption, QWidget* parent = nullptr);

    void SetCaption(const QString& caption);
    QString Caption() const;
    QLabel* CaptionLabel() const { return m_CaptionLabel; }

    // A picture at the left end (scaled to fit 32 pixels high); a null pixmap removes it.
    void SetLogo(const QPixmap& logo);
    bool HasLogo() const;

    // Adds a clickable icon left of the ones already there; returns its index.
    int AddIcon(const QIcon& icon, const QString& hint = QString());
    int IconCount() const { return m_Buttons.size(); }
    QAbstractButton* IconButton(int nIndex) const;
    void SetIconHint(int nIndex, const QString& hint);
    // The icon's rectangle in the coordinates of `target` (the panel when null),
    // e.g. to pop up a menu or place the task hint below it.
    QRect IconRect(int nIndex, const QWidget* target = nullptr) const;

    QSize sizeHint() const override;

signals:
    void IconClicked(int nIndex);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* m_Layout = nullptr;
    QLabel* m_LogoLabel = nullptr;
    QLabel* m_CaptionLabel = nullptr;
    QList<QAbstractButton*> m_Buttons;
};
