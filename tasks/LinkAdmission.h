#pragma once
// Which tablet's next step may begin now. Tablets below one USB link share its
// bandwidth, so transfers (installs, sends) are let in round-robin across links, at
// most PerLink at once on one link, and never more steps in all than Threads. Short
// steps (uninstall, recycle, shutdown, a folder) take a thread but no link place.
// Within a link the tablets take their turns in number order. A tablet whose steps
// have begun goes on before tablets that have not: it finishes, and comes free, first.
//
// Not thread-safe: the runner calls it under its own lock.
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct TAdmissionItem
{
    QString Tablet;  // the serial; one entry per tablet at a time
    QString Link;    // LinkOf: tablets of one link share its bandwidth
    int Number = 0;  // the tablet's number; 0: none (after the numbered ones)
    bool Transfer = false;
    bool Started = false;  // an earlier step of the tablet has run: it goes on first
};

class TLinkAdmission
{
public:
    TLinkAdmission(int threads, int perLink);

    // A tablet whose next step waits for its turn.
    void Offer(const TAdmissionItem& item);
    // Takes the next step that may begin and its places; none when every waiting
    // step must wait for a place to come free.
    std::optional<TAdmissionItem> Take();
    // The step taken for this tablet has ended: its places are free again.
    void Release(const QString& tablet);
    // A waiting tablet leaves the line without a step (cancelled, gone); false when
    // it was not waiting.
    bool Withdraw(const QString& tablet);

    int Running() const { return int(m_Running.size()); }
    int Waiting() const;
    // Links with at least one transfer at work.
    int BusyLinks() const;
    int TransfersOn(const QString& link) const { return m_Transfers.value(link); }

private:
    struct TLink
    {
        QString Key;
        QList<TAdmissionItem> Waiting;  // in number order
    };
    const int m_Threads;
    const int m_PerLink;
    QList<TLink> m_Links;  // in the order they were first seen
    QHash<QString, TAdmissionItem> m_Running;
    QHash<QString, int> m_Transfers;
    int m_Next = 0;  // where the next search starts: the link after the one served last
};
