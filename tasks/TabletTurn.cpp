/*
 * Keeps a process-wide table of one gate per tablet id, each with a limit of one and counted by
 * its TTabletTurn holders. A TTabletTurn takes a ticket when built, and Wait enters in ticket
 * order. The destructor leaves the gate or abandons the ticket, and the last user removes the
 * table entry. The gate's turn moves past every ticket that has entered or given up, so an
 * abandoned ticket never holds back later ones.
 */
#include "tasks/TabletTurn.h"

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

TWorkerGate::TWorkerGate(int nLimit) : m_nLimit(qMax(1, nLimit)) {}

int TWorkerGate::TakeTicket()
{
    QMutexLocker lock(&m_Mutex);
    return m_nNextTicket++;
}

bool TWorkerGate::Enter(int nTicket, const std::function<bool()>& stop)
{
    QMutexLocker lock(&m_Mutex);
    for (;;) {
        // Entering settles the ticket at once, so the next ticket's turn comes while this one is
        // still inside; that ticket then waits for the free place.
        if (nTicket == m_nTurn && m_nInside < m_nLimit) {
            ++m_nInside;
            SettleLocked(nTicket);
            return true;
        }
        if (stop && stop()) {
            SettleLocked(nTicket);
            return false;
        }
        // The stop condition (the closing flag) does not signal: look again soon.
        m_Changed.wait(&m_Mutex, QDeadlineTimer(50));
    }
}

void TWorkerGate::Leave()
{
    QMutexLocker lock(&m_Mutex);
    --m_nInside;
    m_Changed.wakeAll();
}

void TWorkerGate::Abandon(int nTicket)
{
    QMutexLocker lock(&m_Mutex);
    SettleLocked(nTicket);
}

void TWorkerGate::SettleLocked(int nTicket)
{
    // A ticket below m_nTurn is already settled; inserting it would leave it at the set's front,
    // below m_nTurn, and stop the loop below from advancing.
    if (nTicket < m_nTurn)
        return;
    m_Settled.insert(nTicket);
    // Example: turn 0 with tickets 1 and 2 settled; when 0 settles, the loop erases 0, 1 and 2,
    // and the turn becomes 3.
    while (!m_Settled.empty() && *m_Settled.begin() == m_nTurn) {
        m_Settled.erase(m_Settled.begin());
        ++m_nTurn;
    }
    m_Changed.wakeAll();
}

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
    // The entry goes with its last user, so the next step on that tablet gets a fresh gate whose
    // tickets start from zero.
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
