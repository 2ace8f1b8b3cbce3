#pragma once
// The transfers of every running batch together, for the status line: how fast
// their bytes move, how many links carry one now, and the time left from the bytes
// still to send. The runners report to it; any thread.
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QString>

#include "tasks/TransferMeter.h"

struct TTransferStatus
{
    double BytesPerSecond = 0;
    int BusyLinks = 0;        // links with at least one transfer at work
    qint64 BytesLeft = 0;     // planned and not yet sent
    qint64 RemainingMs = -1;  // BytesLeft at the rate now; -1 while there is no rate
    bool Active() const { return BusyLinks > 0; }
};

class TTransferBoard
{
public:
    TTransferBoard();

    void AddPlanned(qint64 bytes);
    // Bytes that will not be sent after all (skipped, failed part way, cancelled).
    void DropPlanned(qint64 bytes);
    void AddSent(qint64 bytes);
    void BeginOn(const QString& link);
    void EndOn(const QString& link);

    TTransferStatus Now() const;

private:
    mutable QMutex m_Mutex;
    QElapsedTimer m_Clock;
    TTransferMeter m_Meter;
    QHash<QString, int> m_Busy;  // link -> transfers at work there
};

// "Sending 168 MB/s · 7 hubs busy" in the current language ("7 hubs busy" before the
// first bytes are counted); empty while no transfer runs.
QString SendingText(const TTransferStatus& status);

// The program's board.
TTransferBoard& Transfers();
