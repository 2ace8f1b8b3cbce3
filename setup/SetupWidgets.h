#pragma once
// Small widgets the installer's and the uninstaller's windows share: the loading
// animation, a text that acts as a button, and dragging a borderless window.
#include <QLabel>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <functional>

// A ring of dots whose bright dot goes round while the animation runs.
class TLoadingAnimation : public QWidget
{
    Q_OBJECT
public:
    // nIntervalMs: time from one dot to the next.
    explicit TLoadingAnimation(QWidget* parent = nullptr, int nIntervalMs = 100);

    void Start();  // shows the widget and starts the animation
    void Stop();   // stops and hides it
    bool IsRunning() const { return m_Timer.isActive(); }
    int Frame() const { return m_nFrame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_Timer;
    int m_nFrame = 0;
};

// A label that runs an action when it is clicked (pressed and released over it with
// the left button) while enabled; hand cursor.
class TClickLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TClickLabel(QWidget* parent = nullptr);
    // Acts as if clicked (tests, keyboard).
    void Click();

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Lets a borderless window be moved by pressing the mouse on its background or on
// any child that leaves the press to its parent (labels, pictures).
class TWindowDragger : public QObject
{
public:
    explicit TWindowDragger(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_Window;
    bool m_bDragging = false;
    QPoint m_Offset;
};
