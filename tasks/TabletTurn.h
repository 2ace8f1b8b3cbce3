#pragma once
// One step at a time per tablet, across batches. Two batches may hold one tablet (an
// install beside a push, a retried recycle beside the push it would empty); their
// steps there take turns in the order they came to it, so a step never runs beside
// another step on the same tablet. A batch's own steps already come one after the
// other, so its order stays as planned.
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <set>

// Lets at most Limit holders of a ticket in at once, in the order of their tickets:
// a ticket's turn comes when every earlier ticket has entered or given up. Each
// tablet's line is one, with a limit of one.
class TWorkerGate
{
public:
    explicit TWorkerGate(int nLimit);
    // Tickets in the order the dispatcher creates the workers.
    int TakeTicket();
    // Waits for the ticket's turn and a free place. Returns false, without a
    // place, when stop() becomes true meanwhile (tested at least every 50 ms).
    bool Enter(int nTicket, const std::function<bool()>& stop);
    void Leave();
    // A ticket that will never come (its worker did not run): later ones go on.
    void Abandon(int nTicket);
    int Limit() const { return m_nLimit; }

private:
    void SettleLocked(int nTicket);

    QMutex m_Mutex;
    QWaitCondition m_Changed;
    const int m_nLimit;
    int m_nNextTicket = 0;
    int m_nTurn = 0;          // lowest ticket that has neither entered nor given up
    std::set<int> m_Settled;  // settled tickets above m_nTurn
    int m_nInside = 0;
};

class TTabletTurn
{
public:
    // Takes a place in the tablet's line (deviceId empty: no tablet, no line).
    explicit TTabletTurn(const QString& deviceId);
    // Leaves the tablet, or the line when the turn never came.
    ~TTabletTurn();
    TTabletTurn(const TTabletTurn&) = delete;
    TTabletTurn& operator=(const TTabletTurn&) = delete;

    // Waits until the tablet is this step's. False, and out of the line, once stop()
    // becomes true meanwhile (tested at least every 50 ms): a cancelled batch or a
    // closing program never waits here for another batch's step.
    bool Wait(const std::function<bool()>& stop);

    // Steps at work or in line on the tablet now (tests).
    static int InLine(const QString& deviceId);

private:
    QString m_DeviceId;
    std::shared_ptr<TWorkerGate> m_Gate;
    int m_Ticket = -1;
    bool m_Inside = false;
    bool m_Settled = false;
};
