#pragma once
// Answers the next modal dialog of a type the way the operator would, for tests
// that then start whatever opens it.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Runs act on the next modal dialog of type T once it is the active, visible modal
// window (its exec() runs the event loop that delivers the check). Gives up after
// the deadline; Handled() tells whether the dialog was met.
template <typename T>
class TModalAnswer
{
public:
    explicit TModalAnswer(std::function<void(T*)> act, int nTimeoutMs = 60000) : m_Timer(std::make_unique<QTimer>())
    {
        m_Elapsed.start();
        m_Timer->setInterval(5);
        QObject::connect(m_Timer.get(), &QTimer::timeout, [this, act = std::move(act), nTimeoutMs] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) {
                m_Timer->stop();
                m_bHandled = true;
                act(dialog);
            } else if (m_Elapsed.elapsed() > nTimeoutMs) {
                m_Timer->stop();
            }
        });
        m_Timer->start();
    }
    bool Handled() const { return m_bHandled; }

private:
    std::unique_ptr<QTimer> m_Timer;
    QElapsedTimer m_Elapsed;
    bool m_bHandled = false;
};
