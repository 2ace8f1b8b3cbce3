#pragma once
// TCommonThread: a worker that calls one work procedure RunCount times with
// Interval ms pauses, optionally handing each call to the user-interface thread.
//
// Usage: create it with new, set the properties and callables, call Start(),
// then forget it: the object destroys itself when its run ends (through the
// event loop of the user-interface thread). Nobody joins it; from Start() to the
// end of its run it counts as a running worker (TRunningWorkers), so the main
// window can wait, bounded, for all of them at close. An error thrown by the
// work ends the run quietly (a diagnostic only, no finished call), also when
// the work ran on the user-interface thread.
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>

using TDoWork = std::function<void()>;
using TFinished = std::function<void()>;

class TCommonThread : public QThread
{
    Q_OBJECT
public:
    TCommonThread();
    ~TCommonThread() override;

    int Interval() const { return m_nInterval; }
    void SetInterval(int ms) { m_nInterval = ms; }
    bool IsSynchronize() const { return m_bSynchronize; }
    void SetIsSynchronize(bool value) { m_bSynchronize = value; }
    int RunCount() const { return m_nRunCount; }
    void SetRunCount(int count) { m_nRunCount = count; }
    bool Pause() const { return m_bPause; }
    void SetPause(bool value) { m_bPause = value; }

    void SetDoWork(TDoWork work);
    void SetFinished(TFinished finished);

    // Starts the run at the lowest scheduling priority.
    void Start();
    // Asks the run to end at its next test, without calling the finished procedure.
    // Also wakes the run from its pause between rounds.
    void Terminate();

protected:
    void run() override;

private:
    void SleepInterval();
    void CallWork();

    std::atomic_int m_nInterval{100};
    std::atomic_bool m_bSynchronize{true};
    std::atomic_bool m_bRunning{true};
    std::atomic_bool m_bPause{false};
    std::atomic_int m_nRunCount{-1};
    std::atomic_bool m_bCounted{false};  // registered as a running worker by Start, released by run
    TDoWork m_DoWork;
    TFinished m_Finished;

    QMutex m_WakeMutex;
    QWaitCondition m_Wake;
};
