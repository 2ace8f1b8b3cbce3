/*
 * Gathers the byte counts and busy links of every running transfer behind one mutex, so runners on
 * any thread can report planned, dropped and sent bytes and the start and end of a transfer on a
 * link. Now takes one consistent snapshot of all of it for the status line, and SendingText words
 * that snapshot. One clock, started at construction, stamps every sent count, so the meter's rate
 * and remaining time share one time base.
 */
#include "tasks/TransferBoard.h"

#include "foundation/Texts.h"

#include <QLocale>

TTransferBoard::TTransferBoard()
{
    m_Clock.start();
}

void TTransferBoard::AddPlanned(qint64 bytes)
{
    QMutexLocker lock(&m_Mutex);
    m_Meter.AddPlanned(bytes);
}

void TTransferBoard::DropPlanned(qint64 bytes)
{
    QMutexLocker lock(&m_Mutex);
    m_Meter.DropPlanned(bytes);
}

void TTransferBoard::AddSent(qint64 bytes)
{
    QMutexLocker lock(&m_Mutex);
    m_Meter.AddSent(bytes, m_Clock.elapsed());
}

void TTransferBoard::BeginOn(const QString& link)
{
    QMutexLocker lock(&m_Mutex);
    // Counts transfers per link: a link with two transfers at work stays busy until both have
    // called EndOn.
    ++m_Busy[link];
}

void TTransferBoard::EndOn(const QString& link)
{
    QMutexLocker lock(&m_Mutex);
    const auto it = m_Busy.find(link);
    // An EndOn with no matching BeginOn is ignored, so the count cannot go negative.
    if (it == m_Busy.end())
        return;
    if (--it.value() <= 0)
        m_Busy.erase(it);
}

TTransferStatus TTransferBoard::Now() const
{
    QMutexLocker lock(&m_Mutex);
    const qint64 now = m_Clock.elapsed();
    TTransferStatus status;
    status.BytesPerSecond = m_Meter.BytesPerSecond(now);
    status.BusyLinks = int(m_Busy.size());
    status.BytesLeft = m_Meter.Left();
    status.RemainingMs = m_Meter.RemainingMs(now);
    return status;
}

TTransferBoard& Transfers()
{
    // A function-local static: built on first use, and C++ makes that construction thread-safe.
    static TTransferBoard board;
    return board;
}

QString SendingText(const TTransferStatus& status)
{
    if (!status.Active())
        return QString();
    // Units and digits the same in both languages, as in the task view.
    const QString rate =
        QLocale(QLocale::C).formattedDataSize(qint64(status.BytesPerSecond), 0, QLocale::DataSizeSIFormat);
    const QString links = status.BusyLinks == 1 ? Tr(TTextId::MainStatusHubBusy)
                                                : FormatText(Tr(TTextId::MainStatusHubsBusy), status.BusyLinks);
    // Before the first bytes are counted only the hubs are named.
    if (status.BytesPerSecond < 1)
        return links;
    return FormatText(Tr(TTextId::MainStatusSending), rate) + QStringLiteral(" \u00B7 ") + links;
}
