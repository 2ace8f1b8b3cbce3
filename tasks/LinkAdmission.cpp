/*
 * Decides which waiting tablet's step may start next, under a limit on total running steps and on
 * transfers per link. Offer files a tablet into its link's waiting list, kept sorted by
 * ComesBefore. Take searches the links round-robin from m_Next, first for tablets already started
 * and then for any tablet, and records the chosen step as running. Each taken tablet must later be
 * passed to Release, which frees its thread place and any link place it held.
 */
#include "tasks/LinkAdmission.h"

#include <algorithm>

namespace {

// Tablets under way first; then numbered tablets, by number; those without one after
// them, by serial.
bool ComesBefore(const TAdmissionItem& a, const TAdmissionItem& b)
{
    // Started tablets come before unstarted ones, whatever their numbers.
    if (a.Started != b.Started)
        return a.Started;
    const bool aNumbered = a.Number > 0;
    const bool bNumbered = b.Number > 0;
    if (aNumbered != bNumbered)
        return aNumbered;
    if (a.Number != b.Number)
        return a.Number < b.Number;
    return a.Tablet < b.Tablet;
}

}  // namespace

TLinkAdmission::TLinkAdmission(int threads, int perLink) : m_Threads(qMax(1, threads)), m_PerLink(qMax(1, perLink)) {}

void TLinkAdmission::Offer(const TAdmissionItem& item)
{
    // Withdrawing first keeps one waiting entry per tablet: a second Offer replaces the earlier
    // one.
    Withdraw(item.Tablet);
    auto link = std::find_if(m_Links.begin(), m_Links.end(), [&](const TLink& l) { return l.Key == item.Link; });
    if (link == m_Links.end()) {
        m_Links.append(TLink{item.Link, {}});
        link = m_Links.end() - 1;
    }
    auto& waiting = link->Waiting;
    // upper_bound puts the item after any equal ones, so equals keep their offer order; with
    // waiting numbers 2 and 5, a new unstarted 3 lands between them.
    waiting.insert(std::upper_bound(waiting.begin(), waiting.end(), item, ComesBefore), item);
}

std::optional<TAdmissionItem> TLinkAdmission::Take()
{
    // Every running step counts against m_Threads, short or transfer.
    if (Running() >= m_Threads || m_Links.isEmpty())
        return std::nullopt;
    const int count = int(m_Links.size());
    // First the tablets under way, then the others: each pass round the links.
    for (const bool started : {true, false}) {
        for (int k = 0; k < count; ++k) {
            // Example: with three links and m_Next at 2, a pass visits links 2, 0, 1.
            const int index = (m_Next + k) % count;
            TLink& link = m_Links[index];
            const bool room = m_Transfers.value(link.Key) < m_PerLink;
            // The first in turn that may go: a short step always, a transfer while
            // the link has room.
            const auto it = std::find_if(link.Waiting.begin(), link.Waiting.end(), [&](const TAdmissionItem& item) {
                // In the first pass only started tablets qualify; in the second pass any tablet
                // does, as long as the link's transfer rule lets it.
                return (room || !item.Transfer) && (item.Started || !started);
            });
            if (it == link.Waiting.end())
                continue;
            const TAdmissionItem item = *it;
            link.Waiting.erase(it);
            m_Running.insert(item.Tablet, item);
            if (item.Transfer)
                ++m_Transfers[item.Link];
            // The next search begins after the link just served, so one busy link cannot keep the
            // others waiting.
            m_Next = (index + 1) % count;
            return item;
        }
    }
    return std::nullopt;
}

void TLinkAdmission::Release(const QString& tablet)
{
    const auto it = m_Running.constFind(tablet);
    if (it == m_Running.constEnd())
        return;
    if (it->Transfer) {
        int& transfers = m_Transfers[it->Link];
        // The entry is dropped at zero so that BusyLinks counts only links with a transfer at
        // work.
        if (--transfers <= 0)
            m_Transfers.remove(it->Link);
    }
    m_Running.erase(it);
}

bool TLinkAdmission::Withdraw(const QString& tablet)
{
    qsizetype removed = 0;
    for (TLink& link : m_Links)
        removed += link.Waiting.removeIf([&](const TAdmissionItem& item) { return item.Tablet == tablet; });
    return removed > 0;
}

int TLinkAdmission::Waiting() const
{
    int waiting = 0;
    for (const TLink& link : m_Links)
        waiting += int(link.Waiting.size());
    return waiting;
}

int TLinkAdmission::BusyLinks() const
{
    return int(m_Transfers.size());
}
