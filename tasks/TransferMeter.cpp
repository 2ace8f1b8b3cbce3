#include "tasks/TransferMeter.h"

TTransferMeter::TTransferMeter(qint64 windowMs) : m_WindowMs(qMax<qint64>(1, windowMs)) {}

void TTransferMeter::AddSent(qint64 bytes, qint64 nowMs)
{
    if (m_FirstMs < 0) {
        m_FirstMs = nowMs;
        m_Samples.emplace_back(nowMs, m_Sent);
    }
    m_Sent += bytes;
    m_Samples.emplace_back(nowMs, m_Sent);
    // Keep one sample at or before the window's start, so the rate spans all of it.
    while (m_Samples.size() > 2 && m_Samples[1].first <= nowMs - m_WindowMs)
        m_Samples.pop_front();
}

double TTransferMeter::BytesPerSecond(qint64 nowMs) const
{
    if (m_Samples.empty())
        return 0;
    // From the window's start (or the first byte, when younger) to now: a pause in
    // the sending lowers the rate as the window moves on.
    const qint64 startMs = qMax(m_Samples.front().first, nowMs - m_WindowMs);
    qint64 bytesAtStart = m_Samples.front().second;
    for (const auto& [time, sent] : m_Samples) {
        if (time > startMs)
            break;
        bytesAtStart = sent;
    }
    const qint64 spanMs = nowMs - startMs;
    if (spanMs <= 0)
        return 0;
    return double(m_Sent - bytesAtStart) * 1000.0 / double(spanMs);
}

qint64 TTransferMeter::RemainingMs(qint64 nowMs) const
{
    if (Left() == 0)
        return 0;
    const double rate = BytesPerSecond(nowMs);
    if (rate <= 0)
        return -1;
    return qint64(double(Left()) * 1000.0 / rate);
}
