/*
 * Emulates a tablet's adb daemon on one TCP connection: OnReadyRead decodes messages, Handle
 * answers CNXN and AUTH, and once online it creates one stream object per OPEN and routes OKAY,
 * WRTE and CLSE to it by local id. TSimStream adds the transport's flow control: one WRTE at a
 * time awaits the host's OKAY, output is queued and cut to the negotiated payload, and transfer
 * delays are reserved on the tablet. Shell commands run on a thread pool and report back on the
 * tablet's thread through a QPointer, so a stream closed meanwhile is skipped. Streams close
 * through StreamClosed, which deletes them later from the event loop.
 */
#include "simfarm/SimConnection.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QPointer>
#include <QRandomGenerator>
#include <QRunnable>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>

#include <deque>
#include <functional>

#include "simfarm/SimShell.h"
#include "simfarm/SimTablet.h"

using namespace simadb;

// ---------------------------------------------------------------- streams

class TSimStream : public QObject
{
public:
    TSimStream(TSimConnection& conn, quint32 nLocalId, quint32 nRemoteId)
        : m_Conn(conn), m_nLocalId(nLocalId), m_nRemoteId(nRemoteId)
    {
    }

    virtual void Start() = 0;
    // Data the host wrote; the stream acknowledges it (at once or, when
    // throttled, later) so that the host may send the next packet.
    virtual void OnData(const QByteArray& data) = 0;
    // The host closed its end.
    virtual void OnRemoteClose() {}
    // Everything queued has been acknowledged by the host.
    virtual void OnDrained() {}

    // The host acknowledged the last WRTE, so the next chunk, a requested close or OnDrained may
    // now follow.
    void OnOkay()
    {
        m_bAwaitingAck = false;
        Pump();
    }

protected:
    void Write(const QByteArray& data)
    {
        // Empty writes are skipped so no zero-length WRTE is sent and then waited on.
        if (data.isEmpty())
            return;
        m_Out.push_back(data);
        Pump();
    }

    // Closes the stream once everything written has reached the host.
    void CloseWhenFlushed()
    {
        m_bCloseRequested = true;
        Pump();
    }

    // With nThrottledBytes the ack is held back by the delay the tablet reserves for moving that
    // many bytes, which slows the host to the simulated link speed; otherwise it goes at once.
    void Ack(qint64 nThrottledBytes = 0)
    {
        const int delay = nThrottledBytes > 0 ? m_Conn.Tablet().ReserveTransfer(nThrottledBytes) : 0;
        if (delay <= 0) {
            SendAck();
            return;
        }
        // The stream is the timer's context, so the ack is dropped if the stream is deleted first.
        QTimer::singleShot(delay, this, [this] { SendAck(); });
    }

    void SetThrottleOutput(bool bOn) { m_bThrottleOut = bOn; }
    bool OutputIdle() const { return m_Out.empty() && !m_bAwaitingAck && !m_bDelayedSend; }

    TSimConnection& m_Conn;
    const quint32 m_nLocalId;
    const quint32 m_nRemoteId;

private:
    void SendAck()
    {
        // After its CLSE a stream sends no more acks.
        if (!m_bClosed)
            m_Conn.Send(A_OKAY, m_nLocalId, m_nRemoteId);
    }

    void Pump()
    {
        // Only one chunk is in flight: nothing more is sent until OnOkay clears m_bAwaitingAck,
        // and a chunk waiting on its throttle timer holds the queue too.
        if (m_bClosed || m_bAwaitingAck || m_bDelayedSend)
            return;
        if (m_Out.empty()) {
            // Close waits until the queue is empty and the last chunk was acknowledged, so the
            // host has received everything before CLSE.
            if (m_bCloseRequested) {
                m_bClosed = true;
                m_Conn.Send(A_CLSE, m_nLocalId, m_nRemoteId);
                m_Conn.StreamClosed(m_nLocalId);  // deletes this
                return;
            }
            OnDrained();
            return;
        }
        QByteArray& front = m_Out.front();
        // A write longer than the payload limit goes out in pieces: with a limit of 4096, 10000
        // bytes leave as 4096, 4096 and 1808.
        const qsizetype n = qMin<qsizetype>(front.size(), m_Conn.MaxPayload());
        QByteArray chunk = front.left(n);
        front.remove(0, n);
        if (front.isEmpty())
            m_Out.pop_front();
        // Throttled streams wait the time the tablet reserves for this chunk before sending it.
        const int delay = m_bThrottleOut ? m_Conn.Tablet().ReserveTransfer(chunk.size()) : 0;
        // Marked in flight before the send, delayed or not, so the next Pump waits for the host's
        // OKAY.
        m_bAwaitingAck = true;
        if (delay <= 0) {
            m_Conn.Send(A_WRTE, m_nLocalId, m_nRemoteId, chunk);
            return;
        }
        m_bDelayedSend = true;
        // The chunk is captured by value because the queue front has already been trimmed.
        QTimer::singleShot(delay, this, [this, chunk] {
            m_bDelayedSend = false;
            if (!m_bClosed)
                m_Conn.Send(A_WRTE, m_nLocalId, m_nRemoteId, chunk);
        });
    }

    // Writes not yet sent; the front entry may already be partly sent.
    std::deque<QByteArray> m_Out;
    bool m_bAwaitingAck = false;
    bool m_bDelayedSend = false;
    bool m_bCloseRequested = false;
    bool m_bClosed = false;
    bool m_bThrottleOut = false;
};

namespace {

// Runs work (a shell command) on the connection's worker pool and hands its
// result to done on the tablet's thread, unless the stream has gone meanwhile.
template <class TStream>
void RunOnPool(TSimConnection& conn, TStream* stream, std::function<TSimShellResult()> work,
               void (TStream::*done)(const TSimShellResult&))
{
    // The tablet, not the stream, is the context of the queued call, since the stream may be
    // deleted while the work runs; the QPointer then drops the result.
    TSimTablet* tablet = &conn.Tablet();
    QPointer<TStream> self(stream);
    conn.Pool().start([tablet, self, work = std::move(work), done] {
        // Runs on a pool thread, so the work must not touch the stream.
        const TSimShellResult result = work();
        QMetaObject::invokeMethod(
            tablet,
            [self, result, done] {
                if (self)
                    (self.data()->*done)(result);
            },
            Qt::QueuedConnection);
    });
}

// A command that shut the tablet down or rebooted it takes effect once its
// answer has left, as on a tablet that shuts down.
void PowerOffAfterAnswer(TSimTablet* tablet, const TSimShellResult& result)
{
    if (!result.PowerOff && !result.Reboot)
        return;
    const bool reboot = result.Reboot;
    // The tablet is the timer's context, so the power-off is dropped if the tablet is destroyed
    // first.
    QTimer::singleShot(50, tablet, [tablet, reboot] {
        if (reboot)
            tablet->PowerOffForReboot();
        else
            tablet->PowerOff();
    });
}

// How a command's output travels: "shell:" on the tablet's pseudo-terminal (LF
// becomes CR LF, stderr is mixed in); "exec:" raw, and it may read an APK from its
// input; "shell,v2:" in shell-protocol packets (stdout, stderr, exit code apart).
enum class TShellMode { Pty, Raw, V2 };

// One shell-protocol packet: id, payload length (little-endian), payload.
QByteArray ShellPacket(quint8 id, const QByteArray& payload)
{
    // A payload "ok\n" becomes the id byte, then 03 00 00 00, then its three bytes: eight bytes in
    // all.
    QByteArray out(1, char(id));
    AppendU32(out, quint32(payload.size()));
    return out + payload;
}

class TShellStream : public TSimStream
{
public:
    // cutBytes: the answer stops after that many bytes (-1: whole).
    TShellStream(TSimConnection& conn, quint32 localId, quint32 remoteId, const QString& command, TShellMode mode,
                 int cutBytes = -1)
        : TSimStream(conn, localId, remoteId), m_strCommand(command), m_Mode(mode), m_CutBytes(cutBytes)
    {
        // Output crosses the USB link too (a screenshot streamed by exec: is megabytes).
        SetThrottleOutput(true);
    }

    // The stdin file is removed here only if the command never ran; once Run has started, the
    // worker removes it after use.
    ~TShellStream() override
    {
        if (!m_strStdinFile.isEmpty() && !m_bRunning)
            QFile::remove(m_strStdinFile);
    }

    void Start() override
    {
        TSimTablet& tablet = m_Conn.Tablet();
        // A non-negative size marks a streamed install whose APK arrives as input; other commands
        // get -1.
        m_nStdinSize = TSimShell::StreamedInstallSize(m_strCommand);
        if (m_nStdinSize >= 0) {
            m_strStdinFile =
                tablet.FileSystem().PrivateHostPath() + QStringLiteral("/vmdl%1.apk").arg(tablet.NextStreamId());
            m_StdinFile.setFileName(m_strStdinFile);
            m_StdinFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
        }
        const int latency = tablet.Timing().LatencyFor(TSimShell::LatencyKey(m_strCommand));
        // The latency clock starts now, so time spent receiving the APK counts toward it.
        m_LatencyDeadline = QDeadlineTimer(latency);
        // When input is expected the command waits for all of it; with no input, or an empty one,
        // it is scheduled at once.
        if (m_nStdinSize <= 0)
            ScheduleRun();
    }

    void OnData(const QByteArray& data) override
    {
        if (m_nStdinSize > 0 && m_nStdinReceived < m_nStdinSize) {
            // Bytes beyond the announced size are acknowledged but not written, and the ack is
            // paced by the whole packet size so the upload runs at link speed.
            const qint64 n = qMin<qint64>(data.size(), m_nStdinSize - m_nStdinReceived);
            m_StdinFile.write(data.constData(), n);
            m_nStdinReceived += n;
            Ack(data.size());
            if (m_nStdinReceived >= m_nStdinSize)
                ScheduleRun();
            return;
        }
        Ack();  // input to commands that read none is dropped, as a tablet's shell does
    }

private:
    void ScheduleRun()
    {
        if (m_StdinFile.isOpen())
            m_StdinFile.close();
        // Only the rest of the latency is waited: if receiving took longer, Run starts at once.
        qint64 wait = m_LatencyDeadline.remainingTime();
        // The tablet's own install starts once the whole APK is there.
        if (TSimShell::LatencyKey(m_strCommand) == QLatin1String("install"))
            wait = qMax<qint64>(wait, m_Conn.Tablet().Profile().InstallMs);
        if (wait > 0)
            QTimer::singleShot(int(wait), this, [this] { Run(); });
        else
            Run();
    }

    void Run()
    {
        // From here the worker owns the stdin file, so the destructor leaves it alone.
        m_bRunning = true;
        TSimTablet* tablet = &m_Conn.Tablet();
        const QString command = m_strCommand;
        const QString stdinFile = m_strStdinFile;
        const bool separateStderr = m_Mode == TShellMode::V2;
        RunOnPool(
            m_Conn, this,
            [tablet, command, stdinFile, separateStderr] {
                const TSimShellResult result = TSimShell(*tablet).Run(command, stdinFile, separateStderr);
                if (!stdinFile.isEmpty())
                    QFile::remove(stdinFile);
                return result;
            },
            &TShellStream::Finished);
    }

    void Finished(const TSimShellResult& result)
    {
        QByteArray out = result.Output;
        if (m_Mode == TShellMode::Pty)
            out.replace("\n", LineEndBytes(m_Conn.Tablet().Profile().PtyLineEnd));
        QByteArray answer;
        if (m_Mode == TShellMode::V2) {
            if (!out.isEmpty())
                answer += ShellPacket(1, out);
            if (!result.Error.isEmpty())
                answer += ShellPacket(2, result.Error);
            // The exit code travels as one byte, so 256 arrives as 0 and 257 as 1.
            answer += ShellPacket(3, QByteArray(1, char(quint8(result.ExitCode))));
        } else {
            answer = out;
        }
        // A shell that died mid-answer: what it sent so far, then the stream ends.
        Write(m_CutBytes >= 0 ? answer.left(m_CutBytes) : answer);
        // The close travels behind the answer through the queue, so CLSE goes only after the host
        // acknowledged the last chunk.
        CloseWhenFlushed();
        PowerOffAfterAnswer(&m_Conn.Tablet(), result);
    }

    QString m_strCommand;
    TShellMode m_Mode;
    int m_CutBytes = -1;
    // -1 when the command takes no input; otherwise the number of APK bytes expected.
    qint64 m_nStdinSize = -1;
    qint64 m_nStdinReceived = 0;
    QString m_strStdinFile;
    QFile m_StdinFile;
    QDeadlineTimer m_LatencyDeadline;
    bool m_bRunning = false;
};

// A service taken by a hanging tablet: accepted, then never a word and never closed
// (input is still acknowledged, as adbd's transport does).
class THungStream : public TSimStream
{
public:
    using TSimStream::TSimStream;
    void Start() override {}
    void OnData(const QByteArray&) override { Ack(); }
};

// "shell:" without a command: a terminal session (the terminal echoes input;
// cd and variables carry over from line to line).
class TInteractiveShellStream : public TSimStream
{
public:
    // The shell lives as long as the session; if the stream is deleted while a line runs, the
    // worker's copy of the shared pointer keeps the shell alive until the line ends.
    TInteractiveShellStream(TSimConnection& conn, quint32 localId, quint32 remoteId)
        : TSimStream(conn, localId, remoteId), m_pShell(std::make_shared<TSimShell>(conn.Tablet()))
    {
    }

    void Start() override { Write(Prompt()); }

    void OnData(const QByteArray& data) override
    {
        // Input is acknowledged before processing, so the host can type ahead while a line still
        // runs; it waits in m_Pending.
        Ack();
        m_Pending.append(data);
        Consume();
    }

private:
    QByteArray Prompt() const
    {
        // Called only between lines, while no worker uses the shell.
        return (m_Conn.Tablet().Prop(QStringLiteral("ro.product.device")) + QLatin1Char(':') + m_pShell->Cwd()
                + QStringLiteral(" $ "))
            .toUtf8();
    }

    void Consume()
    {
        // Reading pauses while a line runs and resumes from LineDone; after exit or Ctrl-D nothing
        // more is read.
        while (!m_bBusy && !m_bDone && !m_Pending.isEmpty()) {
            const char c = m_Pending.front();
            m_Pending.remove(0, 1);
            if (c == '\r' || c == '\n') {
                // CR LF ends one line, not two: an LF right after a CR is dropped, while a lone CR
                // or lone LF each end a line.
                if (c == '\n' && m_bLastWasCr) {
                    m_bLastWasCr = false;
                    continue;
                }
                m_bLastWasCr = c == '\r';
                // The line end is echoed as CR LF whichever one was typed.
                Write("\r\n");
                const QString line = QString::fromUtf8(m_Line).trimmed();
                m_Line.clear();
                if (line == QLatin1String("exit")) {
                    m_bDone = true;
                    CloseWhenFlushed();
                    return;
                }
                if (line.isEmpty()) {
                    Write(Prompt());
                    continue;
                }
                RunLine(line);
                continue;
            }
            m_bLastWasCr = false;
            // DEL or backspace removes the last byte and erases it on screen with back, space,
            // back; on an empty line nothing is echoed.
            if (c == 0x7f || c == 0x08) {
                if (!m_Line.isEmpty()) {
                    m_Line.chop(1);
                    Write("\b \b");
                }
            } else if (c == 0x03) {
                m_Line.clear();
                Write(QByteArray("^C\r\n") + Prompt());
            } else if (c == 0x04 && m_Line.isEmpty()) {
                m_bDone = true;
                CloseWhenFlushed();
                return;
            } else {
                m_Line.append(c);
                Write(QByteArray(1, c));
            }
        }
    }

    void RunLine(const QString& line)
    {
        // Set before dispatch so Consume stops until LineDone.
        m_bBusy = true;
        std::shared_ptr<TSimShell> shell = m_pShell;
        RunOnPool(
            m_Conn, this, [line, shell] { return shell->Run(line); }, &TInteractiveShellStream::LineDone);
    }

    void LineDone(const TSimShellResult& result)
    {
        m_bBusy = false;
        QByteArray out = result.Output;
        Write(out.replace("\n", LineEndBytes(m_Conn.Tablet().Profile().PtyLineEnd)));
        // A line that powered off or rebooted ends the session instead of showing a prompt.
        if (result.PowerOff || result.Reboot) {
            m_bDone = true;
            CloseWhenFlushed();
            PowerOffAfterAnswer(&m_Conn.Tablet(), result);
            return;
        }
        Write(Prompt());
        // Picks up input typed while the line ran.
        Consume();
    }

    std::shared_ptr<TSimShell> m_pShell;  // shared with the worker running a line
    QByteArray m_Line;
    QByteArray m_Pending;
    bool m_bBusy = false;
    bool m_bDone = false;
    bool m_bLastWasCr = false;
};

// File transfers ("sync:"): STAT, LIST, SEND, RECV, QUIT.
class TSyncStream : public TSimStream
{
public:
    TSyncStream(TSimConnection& conn, quint32 localId, quint32 remoteId) : TSimStream(conn, localId, remoteId)
    {
        SetThrottleOutput(true);
    }

    void Start() override
    {
        // Requests that arrive before the sync latency has passed are buffered and left
        // unacknowledged until the timer fires.
        const int latency = m_Conn.Tablet().Timing().LatencyFor(QStringLiteral("sync"));
        if (latency <= 0) {
            m_bReady = true;
            return;
        }
        QTimer::singleShot(latency, this, [this] {
            m_bReady = true;
            Process();
            FlushAcks();
        });
    }

    void OnData(const QByteArray& data) override
    {
        m_In.append(data);
        // Bytes are counted so the pending ack can be delayed by their time on the simulated link.
        m_nPendingAckBytes += data.size();
        ++m_nPendingAcks;
        if (!m_bReady)
            return;
        Process();
        FlushAcks();
    }

    void OnDrained() override
    {
        // A pull in progress sends its next batch once the previous one is fully acknowledged.
        if (m_RecvFile.isOpen())
            SendNextChunk();
    }

private:
    void FlushAcks()
    {
        // One packet is in flight at a time, so at most one ack is pending.
        if (m_nPendingAcks > 0) {
            Ack(m_nPendingAckBytes);
            m_nPendingAcks = 0;
            m_nPendingAckBytes = 0;
        }
    }

    static QByteArray Header(quint32 id, quint32 len)
    {
        QByteArray h;
        AppendU32(h, id);
        AppendU32(h, len);
        return h;
    }

    void Fail(const QString& text)
    {
        const QByteArray msg = text.toUtf8();
        Write(Header(ID_FAIL, quint32(msg.size())) + msg);
    }

    QString AbsPath(const QByteArray& raw) const
    {
        return TSimFileSystem::Normalize(QStringLiteral("/"), QString::fromUtf8(raw));
    }

    void Process()
    {
        // During a pull, further requests wait in m_In; SendNextChunk calls Process again once the
        // file is done.
        while (!m_bQuit && !m_RecvFile.isOpen()) {
            // During a push, m_In holds DATA messages and then DONE, whose length field carries
            // the file's modification time.
            if (m_bReceiving) {
                if (m_In.size() < 8)
                    return;
                const quint32 id = ReadU32(m_In.constData());
                const quint32 len = ReadU32(m_In.constData() + 4);
                if (id == ID_DATA) {
                    // DATA longer than four times kSyncDataMax ends the session instead of being
                    // buffered.
                    if (len > kSyncDataMax * 4) {
                        Fail(QStringLiteral("invalid data message"));
                        Quit();
                        return;
                    }
                    if (m_In.size() < 8 + qsizetype(len))
                        return;
                    // A failed write is remembered, not reported yet: the rest of the data is
                    // still consumed and the error goes out at DONE.
                    if (m_SendFile.isOpen() && m_SendFile.write(m_In.constData() + 8, len) != qint64(len))
                        m_strSendError = QStringLiteral("write failed: No space left on device");
                    m_In.remove(0, 8 + len);
                    continue;
                }
                // Anything but DATA or DONE ends the session; DONE's length is handed to
                // FinishSend as the file time.
                m_In.remove(0, 8);
                if (id != ID_DONE) {
                    Fail(QStringLiteral("invalid data message: expected ID_DONE"));
                    Quit();
                    return;
                }
                FinishSend(len);
                continue;
            }
            if (m_In.size() < 8)
                return;
            const quint32 id = ReadU32(m_In.constData());
            const quint32 len = ReadU32(m_In.constData() + 4);
            if (id == ID_QUIT) {
                m_In.clear();
                Quit();
                return;
            }
            // Request arguments may be at most 1024 bytes; a longer length ends the session.
            if (len > 1024) {
                Fail(QStringLiteral("path too long"));
                Quit();
                return;
            }
            if (m_In.size() < 8 + qsizetype(len))
                return;
            const QByteArray arg = m_In.mid(8, len);
            m_In.remove(0, 8 + len);
            if (id == ID_STAT)
                DoStat(arg);
            else if (id == ID_LIST)
                DoList(arg);
            else if (id == ID_SEND)
                BeginSend(arg);
            else if (id == ID_RECV)
                BeginRecv(arg);
            else {
                Fail(QStringLiteral("unknown command %1").arg(CommandName(id)));
                Quit();
                return;
            }
        }
    }

    void Quit()
    {
        m_bQuit = true;
        m_RecvFile.close();
        CloseWhenFlushed();
    }

    struct TStat
    {
        quint32 Mode = 0, Size = 0, Time = 0;
    };

    TStat StatOf(const QString& abs) const
    {
        TStat st;
        const TSimFileSystem::TNode node = m_Conn.Tablet().FileSystem().Lookup(abs);
        const QFileInfo fi(node.HostPath);
        const quint32 now = quint32(QDateTime::currentSecsSinceEpoch());
        switch (node.Kind) {
        case TSimFileSystem::TKind::Dir:
            // File-type bits plus permissions in octal: a folder without a host path reports
            // 040755, one backed by a host folder 040771.
            st.Mode = 0040000 | (node.HostPath.isEmpty() ? 0755 : 0771);
            st.Size = 4096;
            st.Time = node.HostPath.isEmpty() ? now : quint32(fi.lastModified().toSecsSinceEpoch());
            break;
        case TSimFileSystem::TKind::File:
            st.Mode = 0100000 | 0660;
            st.Size = quint32(fi.size());
            st.Time = quint32(fi.lastModified().toSecsSinceEpoch());
            break;
        case TSimFileSystem::TKind::Null:
            st.Mode = 0020000 | 0666;
            st.Time = now;
            break;
        // A missing path reports mode, size and time of 0.
        case TSimFileSystem::TKind::None:
            break;
        }
        return st;
    }

    void DoStat(const QByteArray& path)
    {
        const TStat st = StatOf(AbsPath(path));
        QByteArray out;
        AppendU32(out, ID_STAT);
        AppendU32(out, st.Mode);
        AppendU32(out, st.Size);
        AppendU32(out, st.Time);
        Write(out);
    }

    void DoList(const QByteArray& path)
    {
        const QString abs = AbsPath(path);
        TSimFileSystem& fs = m_Conn.Tablet().FileSystem();
        QByteArray out;
        // A path that is not a folder lists nothing: the answer is the DONE entry alone.
        if (fs.Lookup(abs).Kind == TSimFileSystem::TKind::Dir) {
            QStringList names = fs.List(abs);
            // "." and ".." come first, stat'ed as the folder itself and its parent.
            names.prepend(QStringLiteral(".."));
            names.prepend(QStringLiteral("."));
            for (const QString& name : names) {
                const QString child = name == QLatin1String(".")    ? abs
                                      : name == QLatin1String("..") ? TSimFileSystem::ParentOf(abs)
                                                                    : TSimFileSystem::Normalize(abs, name);
                const TStat st = StatOf(child);
                const QByteArray n = name.toUtf8();
                AppendU32(out, ID_DENT);
                AppendU32(out, st.Mode);
                AppendU32(out, st.Size);
                AppendU32(out, st.Time);
                AppendU32(out, quint32(n.size()));
                out.append(n);
            }
        }
        AppendU32(out, ID_DONE);
        // Four zero words give DONE the same 20-byte size as a DENT header.
        for (int i = 0; i < 4; ++i)
            AppendU32(out, 0);
        Write(out);
    }

    void BeginSend(const QByteArray& target)
    {
        // "PATH,MODE": the mode follows the last comma.
        const qsizetype comma = target.lastIndexOf(',');
        // "/sdcard/a.txt,33188" writes /sdcard/a.txt; without a comma the whole text is the path.
        const QString abs = AbsPath(comma >= 0 ? target.left(comma) : target);
        // Receiving starts even when the target cannot be opened, so the pushed data is still read
        // and dropped, and the error is sent at DONE.
        m_bReceiving = true;
        m_strSendError.clear();
        m_strSendPath.clear();
        TSimFileSystem& fs = m_Conn.Tablet().FileSystem();
        const QString host = fs.WritableHostPath(abs);
        if (host.isEmpty()) {
            m_strSendError = QStringLiteral("couldn't create file: %1").arg(fs.DeniedReason(abs));
            return;
        }
        // The daemon creates missing folders on the way, as adb push relies on.
        QStringList levels;
        // For /sdcard/a/b/c.txt the levels are /sdcard, /sdcard/a and /sdcard/a/b, created from
        // the top down.
        for (QString p = TSimFileSystem::ParentOf(abs); p != QLatin1String("/"); p = TSimFileSystem::ParentOf(p))
            levels.prepend(p);
        for (const QString& level : levels) {
            const TSimFileSystem::TNode n = fs.Lookup(level);
            if (n.Kind == TSimFileSystem::TKind::Dir)
                continue;
            // A level that is a file, has no host folder or cannot be created stops the push: a
            // file in the way reports Not a directory, anything else Permission denied.
            if (n.Kind != TSimFileSystem::TKind::None || n.HostPath.isEmpty() || fs.WritableHostPath(level).isEmpty()
                || !QDir().mkdir(fs.WritableHostPath(level))) {
                m_strSendError = QStringLiteral("secure_mkdirs failed: %1")
                                     .arg(n.Kind == TSimFileSystem::TKind::File ? QStringLiteral("Not a directory")
                                                                                : QStringLiteral("Permission denied"));
                return;
            }
        }
        if (fs.Lookup(abs).Kind == TSimFileSystem::TKind::Dir) {
            m_strSendError = QStringLiteral("couldn't create file: Is a directory");
            return;
        }
        m_SendFile.setFileName(host);
        if (!m_SendFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_strSendError = QStringLiteral("couldn't create file: Permission denied");
            return;
        }
        // Set only once the file is open, so an error removes only a file this push opened.
        m_strSendPath = host;
    }

    void FinishSend(quint32 mtime)
    {
        m_bReceiving = false;
        if (m_SendFile.isOpen()) {
            m_SendFile.close();
            // A time of 0 leaves the modification time the write gave the file.
            if (mtime != 0) {
                QFile f(m_strSendPath);
                if (f.open(QIODevice::ReadWrite))
                    f.setFileTime(QDateTime::fromSecsSinceEpoch(mtime), QFileDevice::FileModificationTime);
            }
        }
        if (!m_strSendError.isEmpty()) {
            // On error the partly written file is deleted before FAIL is sent.
            if (!m_strSendPath.isEmpty())
                QFile::remove(m_strSendPath);
            Fail(m_strSendError);
            return;
        }
        Write(Header(ID_OKAY, 0));
    }

    void BeginRecv(const QByteArray& path)
    {
        const TSimFileSystem::TNode node = m_Conn.Tablet().FileSystem().Lookup(AbsPath(path));
        // The null device is pulled as an empty file: DONE with no data.
        if (node.Kind == TSimFileSystem::TKind::Null) {
            Write(Header(ID_DONE, 0));
            return;
        }
        if (node.Kind != TSimFileSystem::TKind::File) {
            Fail(node.Kind == TSimFileSystem::TKind::Dir ? QStringLiteral("Is a directory")
                                                         : QStringLiteral("No such file or directory"));
            return;
        }
        m_RecvFile.setFileName(node.HostPath);
        if (!m_RecvFile.open(QIODevice::ReadOnly)) {
            Fail(QStringLiteral("Permission denied"));
            return;
        }
        SendNextChunk();
    }

    // Reads the file a chunk at a time as the host takes it, so that large
    // pulls do not sit in memory.
    void SendNextChunk()
    {
        if (!OutputIdle())
            return;
        // Fill one transport packet with as many sync messages as fit: one
        // packet is in flight at a time, so small packets would cap the rate.
        QByteArray batch;
        // The budget is the transport payload, but never less than one full DATA message with its
        // header.
        const qsizetype budget = qMax<qsizetype>(m_Conn.MaxPayload(), kSyncDataMax + 8);
        // Messages are added while another full DATA still fits, and an empty batch always takes
        // at least one.
        while (batch.size() + 8 + qsizetype(kSyncDataMax) <= budget || batch.isEmpty()) {
            const QByteArray chunk = m_RecvFile.read(kSyncDataMax);
            // At end of file, DONE rides in the same batch as the last data.
            if (chunk.isEmpty()) {
                m_RecvFile.close();
                batch += Header(ID_DONE, 0);
                Write(batch);
                Process();  // requests that arrived during the transfer
                FlushAcks();
                return;
            }
            batch += Header(ID_DATA, quint32(chunk.size())) + chunk;
        }
        Write(batch);
    }

    QByteArray m_In;
    bool m_bReady = false;
    bool m_bQuit = false;
    int m_nPendingAcks = 0;
    qint64 m_nPendingAckBytes = 0;
    bool m_bReceiving = false;
    QFile m_SendFile;
    QString m_strSendPath;
    QString m_strSendError;
    QFile m_RecvFile;
};

}  // namespace

// ---------------------------------------------------------------- connection

TSimConnection::TSimConnection(TSimTablet& tablet, QTcpSocket* pSocket, QThreadPool& pool)
    : m_Tablet(tablet), m_pSocket(pSocket), m_Pool(pool)
{
    // The connection owns the socket from here, so the socket is deleted with it.
    m_pSocket->setParent(this);
    m_pSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_pSocket, &QTcpSocket::readyRead, this, &TSimConnection::OnReadyRead);
    connect(m_pSocket, &QTcpSocket::disconnected, this, &TSimConnection::OnDisconnected);
}

TSimConnection::~TSimConnection()
{
    // Streams are destroyed in the destructor body, before any member is destroyed.
    m_Streams.clear();
}

void TSimConnection::Send(quint32 nCommand, quint32 nArg0, quint32 nArg1, const QByteArray& data)
{
    // Writes to a socket that is no longer connected are dropped, so streams need no check of
    // their own.
    if (m_pSocket->state() != QAbstractSocket::ConnectedState)
        return;
    m_pSocket->write(EncodeMessage({nCommand, nArg0, nArg1, data}));
}

void TSimConnection::StreamClosed(quint32 nLocalId)
{
    const auto it = m_Streams.find(nLocalId);
    if (it == m_Streams.end())
        return;
    // The stream may be on the call stack: delete it from the event loop.
    it->second.release()->deleteLater();
    m_Streams.erase(it);
}

// Reached on a malformed message: streams go, the socket is aborted without flushing, and the
// tablet is told this connection is gone.
void TSimConnection::Drop()
{
    m_Streams.clear();
    m_pSocket->abort();
    m_Tablet.ConnectionGone(this);
}

void TSimConnection::OnDisconnected()
{
    m_Streams.clear();
    m_Tablet.ConnectionGone(this);
}

void TSimConnection::OnReadyRead()
{
    // One read may hold several messages or part of one; m_Buffer carries what is left into the
    // next call.
    m_Buffer.append(m_pSocket->readAll());
    for (;;) {
        TAdbMessage msg;
        const TDecodeResult r = DecodeMessage(m_Buffer, msg);
        if (r == TDecodeResult::Incomplete)
            return;
        if (r == TDecodeResult::Malformed) {
            Drop();
            return;
        }
        Handle(msg);
        // Decoding stops once the socket is no longer connected after a message.
        if (m_pSocket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}

void TSimConnection::Handle(const TAdbMessage& msg)
{
    switch (msg.Command) {
    case A_CNXN:
        HandleConnect(msg);
        return;
    case A_AUTH:
        HandleAuth(msg);
        return;
    default:
        break;
    }
    // Until the handshake finishes, all other messages are ignored.
    if (!m_bOnline)
        return;
    switch (msg.Command) {
    case A_OPEN:
        HandleOpen(msg);
        break;
    case A_OKAY: {
        // For OKAY, WRTE and CLSE from the host, Arg1 is this side's local id; unknown ids are
        // ignored.
        const auto it = m_Streams.find(msg.Arg1);
        if (it != m_Streams.end())
            it->second->OnOkay();
        break;
    }
    case A_WRTE: {
        const auto it = m_Streams.find(msg.Arg1);
        if (it != m_Streams.end())
            it->second->OnData(msg.Data);
        break;
    }
    case A_CLSE: {
        const auto it = m_Streams.find(msg.Arg1);
        if (it != m_Streams.end()) {
            it->second->OnRemoteClose();
            // The stream is removed directly, so no CLSE is sent back.
            StreamClosed(msg.Arg1);
        }
        break;
    }
    default:
        break;
    }
}

void TSimConnection::HandleConnect(const TAdbMessage& msg)
{
    // The host's version, capped at A_VERSION_SKIP_CHECKSUM and raised to at least A_VERSION_MIN.
    m_nVersion = qMin(msg.Arg0, A_VERSION_SKIP_CHECKSUM);
    if (m_nVersion < A_VERSION_MIN)
        m_nVersion = A_VERSION_MIN;
    // The host's payload limit, held between 4096 and kDeviceMaxPayload.
    m_nMaxPayload = qBound<quint32>(4096, msg.Arg1, kDeviceMaxPayload);
    if (!m_Tablet.IsAuthorized()) {
        // An unauthorized tablet sends a token and waits; the session goes online only through
        // HandleAuth or Authorize.
        m_bAwaitingAuth = true;
        SendToken();
        return;
    }
    SendConnect();
}

void TSimConnection::HandleAuth(const TAdbMessage& msg)
{
    // AUTH outside a pending handshake is ignored.
    if (!m_bAwaitingAuth)
        return;
    // A tablet authorized meanwhile accepts any AUTH reply.
    if (m_Tablet.IsAuthorized()) {
        SendConnect();
        return;
    }
    // A signature is never accepted: ask again, as a tablet that does not
    // know the key. The public key that follows waits for the user's consent.
    if (msg.Arg0 == AUTH_SIGNATURE)
        SendToken();
}

void TSimConnection::SendToken()
{
    QByteArray token(20, '\0');
    for (char& c : token)
        c = char(QRandomGenerator::global()->bounded(256));
    Send(A_AUTH, AUTH_TOKEN, 0, token);
}

void TSimConnection::SendConnect()
{
    m_bAwaitingAuth = false;
    m_bOnline = true;
    // Answers with kDeviceMaxPayload as this side's limit and the tablet's banner as the payload.
    Send(A_CNXN, m_nVersion, kDeviceMaxPayload, m_Tablet.Banner().toUtf8());
}

// Completes a handshake that waits for the user's consent; does nothing otherwise.
void TSimConnection::Authorize()
{
    if (m_bAwaitingAuth)
        SendConnect();
}

void TSimConnection::HandleOpen(const TAdbMessage& msg)
{
    QByteArray raw = msg.Data;
    // Trailing NULs are stripped, so "sync:" followed by a NUL matches "sync:".
    while (raw.endsWith('\0'))
        raw.chop(1);
    const QString service = QString::fromUtf8(raw);
    const quint32 remoteId = msg.Arg0;
    m_Tablet.LogCommand(service);
    // A failing or unknown service is refused with local id 0 before any local id is used up.
    if (m_Tablet.ServiceFails(service) || !m_Tablet.KnowsService(service)) {
        Send(A_CLSE, 0, remoteId);
        return;
    }
    const quint32 localId = m_nNextLocalId++;
    std::unique_ptr<TSimStream> stream;
    // Hanging is checked first, so any service, shell or sync alike, can be made to hang.
    if (m_Tablet.ServiceHangs(service))
        stream = std::make_unique<THungStream>(*this, localId, remoteId);
    else if (service == QLatin1String("shell:"))
        stream = std::make_unique<TInteractiveShellStream>(*this, localId, remoteId);
    else if (service.startsWith(QLatin1String("shell:")))
        stream = std::make_unique<TShellStream>(*this, localId, remoteId, service.mid(6), TShellMode::Pty,
                                                m_Tablet.ServiceCutBytes(service));
    else if (service.startsWith(QLatin1String("shell,v2"))) {
        // "shell,v2[,OPTION...]:COMMAND"; an interactive session (no command) is not modelled.
        const QString command = service.mid(service.indexOf(QLatin1Char(':')) + 1);
        // An empty command leaves stream empty, so the service is refused below.
        if (!command.trimmed().isEmpty())
            stream = std::make_unique<TShellStream>(*this, localId, remoteId, command, TShellMode::V2,
                                                    m_Tablet.ServiceCutBytes(service));
    } else if (service.startsWith(QLatin1String("exec:")))
        stream = std::make_unique<TShellStream>(*this, localId, remoteId, service.mid(5), TShellMode::Raw,
                                                m_Tablet.ServiceCutBytes(service));
    else if (service == QLatin1String("sync:"))
        stream = std::make_unique<TSyncStream>(*this, localId, remoteId);
    else if (service.startsWith(QLatin1String("reboot:"))) {
        // Reboot answers OKAY and CLSE at once with no stream object, then powers off for reboot
        // 50 ms later.
        Send(A_OKAY, localId, remoteId);
        Send(A_CLSE, localId, remoteId);
        TSimTablet* tablet = &m_Tablet;
        QTimer::singleShot(50, tablet, [tablet] { tablet->PowerOffForReboot(); });
        return;
    }
    if (!stream) {
        // Unknown services are refused as adbd refuses them.
        Send(A_CLSE, 0, remoteId);
        return;
    }
    TSimStream* s = stream.get();
    // The stream is registered and OKAY sent before Start, so anything Start writes follows the
    // OKAY and its id is already in m_Streams.
    m_Streams.emplace(localId, std::move(stream));
    Send(A_OKAY, localId, remoteId);
    s->Start();
}
