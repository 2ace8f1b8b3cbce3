#pragma once
// Watching and ending the tool runs of one job (a batch), without handing anything
// through the code between the job and RunCommand.
//
// A job holds a TRunControl, shared by all its threads. Around each of its steps a
// thread puts a TRunScope; every RunCommand on that thread while the scope lives
// then
// - starts no child once the control is cancelled, and ends its child at once when
//   the control is cancelled while it runs;
// - ends its child when the child has made no progress for the scope's limit:
//   printed nothing and moved no data (platform::ReadProcessActivity: bytes read or
//   written, or bytes draining from its sockets), so a long transfer that moves is
//   never cut, while a tool that waits for a tablet that no longer answers is;
// - for a run that sends data and then waits for the far side to act on it (an
//   install: the APK goes to the tablet, which then installs it, printing nothing
//   and moving nothing meanwhile), switches from the no-progress limit to a limit of
//   its own once the data is out (SetAnswerPhase);
// - notes in the scope what happened, for the step to report.
// Such ended runs return their output so far followed by an "Execute error: ..." line,
// like every other failed run. RunCommand outside a scope behaves as without this module.
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

class TRunControl
{
public:
    TRunControl() = default;
    TRunControl(const TRunControl&) = delete;
    TRunControl& operator=(const TRunControl&) = delete;

    // Ends every child running under this control now and keeps later runs from
    // starting. Safe on any thread; a second call does nothing more.
    void Cancel();
    bool IsCancelled() const;

    // For RunCommand: a child that runs under this control from now on. False when
    // the control was cancelled already (the caller ends its child itself).
    bool AddChild(quint64 nKey, qint64 nPid);
    // The child has ended and been waited for; true when Cancel ended it.
    bool RemoveChild(quint64 nKey);

private:
    struct TChild
    {
        qint64 Pid = 0;
        bool Ended = false;
    };
    mutable QMutex m_Mutex;
    bool m_bCancelled = false;
    QHash<quint64, TChild> m_Children;
};

// What the runs under one scope met.
struct TRunOutcome
{
    bool NoProgress = false;        // a child was ended after making no progress for the limit
    bool Cancelled = false;         // a child was ended, or not started, because the control was cancelled
    bool NotStarted = false;        // a program could not be started
    bool EndedFromOutside = false;  // a child was ended by KillRunningChildren (a restart of the tool)
    // A child had sent its data but got no answer within the answer limit, which is
    // AnswerLimitMs (SetAnswerPhase).
    bool AnswerTooLate = false;
    int AnswerLimitMs = 0;
};

// Lives on the stack of one thread. Scopes nest: the innermost one counts, and when
// it ends what it noted is noted in the one around it too.
class TRunScope
{
public:
    // nNoProgressLimitMs <= 0: no limit. control may be null (no cancelling).
    TRunScope(std::shared_ptr<TRunControl> control, int nNoProgressLimitMs);
    ~TRunScope();
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

    const std::shared_ptr<TRunControl>& Control() const { return m_Control; }
    int NoProgressLimitMs() const { return m_nNoProgressLimitMs; }

    // For the runs of this scope that send bytesOut bytes and then wait for the far
    // side's answer: once a child has written that many bytes and its sockets have
    // drained, neither the no-progress limit nor RunCommand's time limit applies any
    // more; it may wait answerLimitMs from that moment, and is ended after that.
    // stillAnswers (optional) is asked on the running thread each time the child has
    // waited as long as the no-progress limit: false (the far side does not answer at
    // all any more) ends the child as having made no progress. bytesOut <= 0: no such phase.
    void SetAnswerPhase(qint64 bytesOut, int answerLimitMs, std::function<bool()> stillAnswers = {});
    qint64 AnswerAfterBytes() const { return m_AnswerAfterBytes; }
    int AnswerLimitMs() const { return m_AnswerLimitMs; }
    const std::function<bool()>& StillAnswers() const { return m_StillAnswers; }
    // Told, on the running thread, how many more bytes a child of this scope (or of a
    // scope inside it) has handed on towards the far side since it was last told: a
    // transfer's progress while the tool prints nothing.
    void SetSentWatcher(std::function<void(qint64 bytes)> watcher) { m_SentWatcher = std::move(watcher); }
    // The watcher of the innermost scope around this one (itself included) that has one.
    const std::function<void(qint64)>* SentWatcher() const;
    const TRunOutcome& Outcome() const { return m_Outcome; }
    TRunOutcome& Outcome() { return m_Outcome; }

    // The innermost scope of the calling thread, or null.
    static TRunScope* Current();

private:
    std::shared_ptr<TRunControl> m_Control;
    int m_nNoProgressLimitMs = 0;
    qint64 m_AnswerAfterBytes = 0;
    int m_AnswerLimitMs = 0;
    std::function<bool()> m_StillAnswers;
    std::function<void(qint64)> m_SentWatcher;
    TRunOutcome m_Outcome;
    TRunScope* m_pPrevious = nullptr;
};
