#pragma once
// One step at a time per tablet, across batches. Two batches may hold one tablet (an
// install beside a push, a retried recycle beside the push it would empty); their
// steps there take turns in the order they came to it, so a step never runs beside
// another step on the same tablet. A batch's own steps already come one after the
// other, so its order stays as planned.
#include <QString>

#include <functional>
#include <memory>

class TWorkerGate;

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
