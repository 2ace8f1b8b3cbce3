#pragma once
// How fast the bytes of a batch's transfers move: the rate over the last seconds,
// and the time left from the bytes still to send (not from step counts: one 40 MB
// install weighs as much as forty 1 MB ones). Times are given by the caller, in ms.
// Not thread-safe: the runner calls it under its lock.
#include <QtGlobal>

#include <deque>
#include <utility>

class TTransferMeter
{
public:
    // windowMs: how far back the rate looks.
    explicit TTransferMeter(qint64 windowMs = 5000);

    // Bytes the batch will send in all (planned transfers).
    void AddPlanned(qint64 bytes) { m_Planned += bytes; }
    // Bytes that will no longer be sent (a skipped or cancelled transfer).
    void DropPlanned(qint64 bytes) { m_Planned -= bytes; }
    // Bytes sent by nowMs (a finished transfer, or progress read from adb).
    void AddSent(qint64 bytes, qint64 nowMs);

    qint64 Sent() const { return m_Sent; }
    qint64 Left() const { return qMax<qint64>(0, m_Planned - m_Sent); }
    // Bytes per second over the window ending at nowMs; 0 before two samples.
    double BytesPerSecond(qint64 nowMs) const;
    // What is left at that rate, in ms; -1 while there is no rate yet.
    qint64 RemainingMs(qint64 nowMs) const;

private:
    const qint64 m_WindowMs;
    qint64 m_Planned = 0;
    qint64 m_Sent = 0;
    qint64 m_FirstMs = -1;
    std::deque<std::pair<qint64, qint64>> m_Samples;  // (time, bytes sent by then)
};
