#include "tasks/TabletTurn.h"

#include "tasks/BatchThread.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The line of each tablet with a step at work or waiting; a line goes with its last step.
struct TLine
{
    std::shared_ptr<TWorkerGate> Gate;
    int Users = 0;
};

struct TLines
{
    QMutex Mutex;
    QHash<QString, TLine> ByTablet;
};

TLines& Lines()
{
    // Never destroyed: a batch step may still end while the program exits.
    static TLines* lines = new TLines;
    return *lines;
}

}  // namespace

TTabletTurn::TTabletTurn(const QString& deviceId) : m_DeviceId(deviceId)
{
    if (m_DeviceId.isEmpty())
        return;
    TLines& lines = Lines();
    {
        QMutexLocker lock(&lines.Mutex);
        TLine& line = lines.ByTablet[m_DeviceId];
        if (!line.Gate)
            line.Gate = std::make_shared<TWorkerGate>(1);
        ++line.Users;
        m_Gate = line.Gate;
    }
    m_Ticket = m_Gate->TakeTicket();
}

TTabletTurn::~TTabletTurn()
{
    if (!m_Gate)
        return;
    if (m_Inside)
        m_Gate->Leave();
    else if (!m_Settled)
        m_Gate->Abandon(m_Ticket);
    TLines& lines = Lines();
    QMutexLocker lock(&lines.Mutex);
    const auto it = lines.ByTablet.find(m_DeviceId);
    if (it != lines.ByTablet.end() && --it->Users <= 0)
        lines.ByTablet.erase(it);
}

bool TTabletTurn::Wait(const std::function<bool()>& stop)
{
    if (!m_Gate || m_Inside)
        return true;
    if (m_Settled)
        return false;
    m_Inside = m_Gate->Enter(m_Ticket, stop);
    m_Settled = !m_Inside;
    return m_Inside;
}

int TTabletTurn::InLine(const QString& deviceId)
{
    TLines& lines = Lines();
    QMutexLocker lock(&lines.Mutex);
    return lines.ByTablet.value(deviceId).Users;
}
