#include "foundation/RunCommand.h"

#include "foundation/Log.h"
#include "platform/Platform.h"
#include "platform/ProcessActivity.h"
#include "foundation/RunControl.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>

#include <atomic>

namespace {

// The child's output is collected in slices of this length, so memory holds at most
// one slice of undecoded bytes and the time limit is checked regularly.
constexpr int kRunSliceMs = 500;

// output followed by the runner's error line (on a line of its own); traced too.
QString ErrorText(QString output, const QString& reason)
{
    KestroTrace(QStringLiteral("Execute error\r\n") + reason);
    if (!output.isEmpty() && !output.endsWith(QLatin1Char('\n')))
        output.append(QLatin1Char('\n'));
    output.append(QStringLiteral("Execute error: %1\n").arg(reason));
    return output;
}

// What a child printed, decoded from UTF-8 (statefully: a character split between two
// reads decodes whole), within bounds: a tool that answers with hundreds of megabytes
// keeps its first kRunKeptHeadBytes and last kRunKeptTailBytes bytes, with a line
// saying how much was left out between them.
class TOutputCollector
{
public:
    void Add(const QByteArray& bytes)
    {
        qsizetype taken = 0;
        if (m_nHeadBytes < kRunKeptHeadBytes) {
            taken = qsizetype(qMin<qint64>(bytes.size(), kRunKeptHeadBytes - m_nHeadBytes));
            m_strHead += m_Decoder.decode(QByteArrayView(bytes).first(taken));
            m_nHeadBytes += taken;
        }
        if (taken == bytes.size())
            return;
        m_Tail.append(QByteArrayView(bytes).sliced(taken));
        if (m_Tail.size() > kRunKeptTailBytes) {
            const qsizetype drop = m_Tail.size() - kRunKeptTailBytes;
            m_nDropped += drop;
            m_Tail.remove(0, drop);
        }
    }

    QString Text()
    {
        if (m_nDropped == 0)
            return m_strHead + m_Decoder.decode(m_Tail);
        // The tail starts at a character's first byte.
        qsizetype start = 0;
        while (start < m_Tail.size() && (quint8(m_Tail.at(start)) & 0xC0) == 0x80)
            ++start;
        QStringDecoder tail(QStringDecoder::Utf8);
        return m_strHead + QStringLiteral("\n[... %1 bytes of output left out ...]\n").arg(m_nDropped + start)
               + tail.decode(QByteArrayView(m_Tail).sliced(start));
    }

private:
    QStringDecoder m_Decoder{QStringDecoder::Utf8};
    QString m_strHead;
    qint64 m_nHeadBytes = 0;
    QByteArray m_Tail;
    qint64 m_nDropped = 0;
};

// The children RunCommand runs now, so that a restart of a tool can end the ones this
// program started (and only those).
struct TChildEntry
{
    qint64 Pid = 0;
    QString Program;
    bool Killed = false;  // ended by KillRunningChildren
};

QMutex& ChildrenMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<quint64, TChildEntry>& Children()
{
    static QHash<quint64, TChildEntry> children;
    return children;
}

// Registered while the child runs; the run's end removes the entry and tells whether
// KillRunningChildren ended the child.
class TChildRegistration
{
public:
    TChildRegistration(qint64 pid, const QString& program)
    {
        static std::atomic<quint64> nextKey{1};
        m_nKey = nextKey++;
        QMutexLocker lock(&ChildrenMutex());
        Children().insert(m_nKey, {pid, program, false});
    }
    ~TChildRegistration() { Finish(); }
    quint64 Key() const { return m_nKey; }
    TChildRegistration(const TChildRegistration&) = delete;
    TChildRegistration& operator=(const TChildRegistration&) = delete;

    // Removes the entry; true when the child was ended by KillRunningChildren.
    bool Finish()
    {
        QMutexLocker lock(&ChildrenMutex());
        const TChildEntry entry = Children().take(m_nKey);
        return entry.Killed;
    }

private:
    quint64 m_nKey = 0;
};

// The program a child was started as: what QProcess runs for this name (a bare name is
// looked up on PATH), with links resolved. A name that resolves to nothing stays as it is.
QString ResolvedProgram(const QString& program)
{
    QString path = program;
    if (!program.contains(QLatin1Char('/'))) {
        path = QStandardPaths::findExecutable(program);
        if (path.isEmpty())
            return program;
    }
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QString RunCommand(const QString& program, const QStringList& arguments, int timeoutMs, bool bCloseInput)
{
    TRunScope* scope = TRunScope::Current();
    const std::shared_ptr<TRunControl> control = scope ? scope->Control() : nullptr;
    if (control && control->IsCancelled()) {
        scope->Outcome().Cancelled = true;
        return ErrorText(QString(), QStringLiteral("%1 was not started: cancelled").arg(program));
    }

    QProcess process;
    // One pipe for both streams keeps stdout and stderr in the order written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Standard input stays the default pipe: open, never written, closed at the end;
    // or the null device, which reads as empty.
    if (bCloseInput)
        process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments, bCloseInput ? QIODevice::ReadOnly : QIODevice::ReadWrite);
    if (!process.waitForStarted(-1)) {
        // A missing program, or no processes or pipes left: a failure the callers see
        // (they look for "error"), never an empty answer that could pass for success.
        if (scope)
            scope->Outcome().NotStarted = true;
        return ErrorText(QString(), QStringLiteral("%1 could not be started: %2").arg(program, process.errorString()));
    }
    TChildRegistration registration(process.processId(), program);
    // A control cancelled between the test above and now: the child ends at once.
    const bool watched = control && control->AddChild(registration.Key(), process.processId());
    if (control && !watched)
        process.kill();

    TOutputCollector output;
    QString stopReason;  // why the runner ended the child itself
    QDeadlineTimer deadline = timeoutMs > 0 ? QDeadlineTimer(timeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    const int noProgressLimitMs = scope ? scope->NoProgressLimitMs() : 0;
    // A sender that waits for the far side once its data is out (SetAnswerPhase).
    const qint64 answerAfterBytes = scope ? scope->AnswerAfterBytes() : 0;
    const int answerLimitMs = scope ? scope->AnswerLimitMs() : 0;
    const std::function<bool()> stillAnswers = scope ? scope->StillAnswers() : std::function<bool()>();
    bool answering = false;
    QElapsedTimer sinceAsked;  // since the far side was last asked whether it still answers
    const std::function<void(qint64)>* sentWatcher = scope ? scope->SentWatcher() : nullptr;
    quint64 reportedSent = 0;  // what the watcher was told of this child
    const bool watchActivity = noProgressLimitMs > 0 || answerAfterBytes > 0 || sentWatcher;
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    platform::TProcessActivity activity;
    bool activityKnown = watchActivity && platform::ReadProcessActivity(process.processId(), &activity);
    for (;;) {
        const qint64 remaining = deadline.remainingTime();
        const int slice = remaining < 0 ? kRunSliceMs : int(qMin<qint64>(remaining, kRunSliceMs));
        // waitForFinished reacts to the child's exit, not to the end of the pipe: a
        // background program the child started (the adb server) may keep the pipe open.
        const bool finished = process.waitForFinished(slice);
        const QByteArray chunk = process.readAll();
        output.Add(chunk);
        if (finished || process.state() == QProcess::NotRunning)
            break;
        if (watchActivity && !answering) {
            // Progress: something printed, or data moving (read, written, or draining
            // from the child's sockets towards the tablet).
            platform::TProcessActivity now;
            const bool known = platform::ReadProcessActivity(process.processId(), &now);
            if (!chunk.isEmpty() || (known && (!activityKnown || !(now == activity))))
                sinceProgress.restart();
            activityKnown = known;
            activity = now;
            // Handed on: written and no longer queued in its sockets.
            const quint64 drained = now.WrittenBytes > now.QueuedBytes ? now.WrittenBytes - now.QueuedBytes : 0;
            if (sentWatcher && known && drained > reportedSent) {
                (*sentWatcher)(qint64(drained - reportedSent));
                reportedSent = drained;
            }
            const bool sent = answerAfterBytes > 0 && known && now.WrittenBytes >= quint64(answerAfterBytes);
            if (sent && now.QueuedBytes == 0) {
                // Everything is out: the far side works on it now, silently, for as long
                // as the answer limit allows.
                answering = true;
                deadline = answerLimitMs > 0 ? QDeadlineTimer(answerLimitMs) : QDeadlineTimer(QDeadlineTimer::Forever);
                sinceAsked.start();
            } else if (noProgressLimitMs > 0 && sinceProgress.hasExpired(noProgressLimitMs)) {
                scope->Outcome().NoProgress = true;
                stopReason =
                    QStringLiteral("%1 made no progress for %2 ms and was stopped").arg(program).arg(noProgressLimitMs);
            }
        }
        if (answering && stillAnswers && noProgressLimitMs > 0 && sinceAsked.hasExpired(noProgressLimitMs)) {
            // A far side that works on the data still answers other requests; one that
            // answers nothing any more has hung.
            if (!stillAnswers()) {
                scope->Outcome().NoProgress = true;
                stopReason = QStringLiteral("%1 sent its data, but the other side stopped answering; it was stopped")
                                 .arg(program);
            }
            sinceAsked.restart();
        }
        if (stopReason.isEmpty() && deadline.hasExpired()) {
            if (answering) {
                scope->Outcome().AnswerTooLate = true;
                scope->Outcome().AnswerLimitMs = answerLimitMs;
                stopReason = QStringLiteral("%1 sent its data but had no answer within %2 ms and was stopped")
                                 .arg(program)
                                 .arg(answerLimitMs);
            } else {
                stopReason = QStringLiteral("%1 did not end within %2 ms and was stopped").arg(program).arg(timeoutMs);
            }
        }
        if (!stopReason.isEmpty()) {
            process.kill();
            process.waitForFinished(-1);
            output.Add(process.readAll());
            break;
        }
    }
    // A child that ended on its own just before it was to be killed keeps its output as is.
    const bool endedByRestart = registration.Finish();
    const bool endedByCancel = control && (watched ? control->RemoveChild(registration.Key()) : true);
    if (stopReason.isEmpty() && (endedByRestart || endedByCancel) && process.exitStatus() == QProcess::CrashExit) {
        if (endedByCancel) {
            scope->Outcome().Cancelled = true;
            stopReason = QStringLiteral("%1 was ended: cancelled").arg(program);
        } else {
            if (scope)
                scope->Outcome().EndedFromOutside = true;
            stopReason = QStringLiteral("%1 was ended before it finished").arg(program);
        }
    }
    return stopReason.isEmpty() ? output.Text() : ErrorText(output.Text(), stopReason);
}

QList<TRunningChild> RunningChildren()
{
    QList<TRunningChild> children;
    QMutexLocker lock(&ChildrenMutex());
    for (const TChildEntry& entry : std::as_const(Children())) {
        if (!entry.Killed)
            children.append({entry.Pid, entry.Program});
    }
    return children;
}

int KillRunningChildren(const QString& program)
{
    if (program.isEmpty())
        return 0;
    const QString target = ResolvedProgram(program);
    QHash<QString, QString> resolved;  // each distinct name is resolved once
    int ended = 0;
    // Under the lock, so no entry leaves meanwhile. An entry leaves right after its child
    // was reaped; for the pid to name another process in that moment, the system would
    // have to hand out every other pid first.
    QMutexLocker lock(&ChildrenMutex());
    for (TChildEntry& entry : Children()) {
        if (entry.Killed || entry.Pid <= 0)
            continue;
        auto it = resolved.constFind(entry.Program);
        if (it == resolved.cend())
            it = resolved.insert(entry.Program, ResolvedProgram(entry.Program));
        if (*it != target)
            continue;
        if (platform::KillProcess(entry.Pid)) {
            entry.Killed = true;
            ++ended;
        }
    }
    return ended;
}
