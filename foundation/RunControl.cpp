/*
 * Tracks the child processes of one cancellable run and a thread-local chain of nested scopes.
 * Cancel kills the children under the same lock that AddChild and RemoveChild take, and each inner
 * scope's outcome flags pass to the outer one when it ends.
 */
#include "foundation/RunControl.h"

#include "platform/Platform.h"

#include <QMutexLocker>

void TRunControl::Cancel()
{
    QMutexLocker lock(&m_Mutex);
    m_bCancelled = true;
    // Under the lock, so no child leaves meanwhile: an entry leaves right after its
    // child was waited for, so its pid still names that child here.
    for (TChild& child : m_Children) {
        // Ended marks the children killed here, so RemoveChild can report that cancelling ended
        // them.
        if (!child.Ended && child.Pid > 0 && platform::KillProcess(child.Pid))
            child.Ended = true;
    }
}

bool TRunControl::IsCancelled() const
{
    QMutexLocker lock(&m_Mutex);
    return m_bCancelled;
}

bool TRunControl::AddChild(quint64 nKey, qint64 nPid)
{
    QMutexLocker lock(&m_Mutex);
    // A child started after Cancel is refused, so the caller must end it itself.
    if (m_bCancelled)
        return false;
    m_Children.insert(nKey, {nPid, false});
    return true;
}

bool TRunControl::RemoveChild(quint64 nKey)
{
    QMutexLocker lock(&m_Mutex);
    return m_Children.take(nKey).Ended;
}

namespace {

// Each thread has its own innermost scope; scopes must end in reverse order on the thread that
// made them.
thread_local TRunScope* t_pCurrentScope = nullptr;

}  // namespace

TRunScope::TRunScope(std::shared_ptr<TRunControl> control, int nNoProgressLimitMs)
    : m_Control(std::move(control)), m_nNoProgressLimitMs(nNoProgressLimitMs), m_pPrevious(t_pCurrentScope)
{
    t_pCurrentScope = this;
}

TRunScope::~TRunScope()
{
    // Restores the outer scope, then ORs this scope's flags into it; a late answer also overwrites
    // the outer answer limit.
    t_pCurrentScope = m_pPrevious;
    if (m_pPrevious) {
        TRunOutcome& outer = m_pPrevious->m_Outcome;
        outer.NoProgress = outer.NoProgress || m_Outcome.NoProgress;
        outer.Cancelled = outer.Cancelled || m_Outcome.Cancelled;
        outer.NotStarted = outer.NotStarted || m_Outcome.NotStarted;
        outer.EndedFromOutside = outer.EndedFromOutside || m_Outcome.EndedFromOutside;
        if (m_Outcome.AnswerTooLate) {
            outer.AnswerTooLate = true;
            outer.AnswerLimitMs = m_Outcome.AnswerLimitMs;
        }
    }
}

void TRunScope::SetAnswerPhase(qint64 bytesOut, int answerLimitMs, std::function<bool()> stillAnswers)
{
    m_AnswerAfterBytes = bytesOut;
    m_AnswerLimitMs = answerLimitMs;
    m_StillAnswers = std::move(stillAnswers);
}

const std::function<void(qint64)>* TRunScope::SentWatcher() const
{
    // The nearest scope that has a watcher wins, searching outward from this one.
    for (const TRunScope* scope = this; scope; scope = scope->m_pPrevious) {
        if (scope->m_SentWatcher)
            return &scope->m_SentWatcher;
    }
    return nullptr;
}

TRunScope* TRunScope::Current()
{
    return t_pCurrentScope;
}
