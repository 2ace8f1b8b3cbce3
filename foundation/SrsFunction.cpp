#include "SrsFunction.h"

#include "Log.h"
#include "Platform.h"
#include "ProcessActivity.h"
#include "RunControl.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include <atomic>

// ---- Running console tools -------------------------------------------------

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

} // namespace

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
    const bool watchActivity = noProgressLimitMs > 0 || answerAfterBytes > 0;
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
            const bool sent = answerAfterBytes > 0 && known && now.WrittenBytes >= quint64(answerAfterBytes);
            if (sent && now.QueuedBytes == 0) {
                // Everything is out: the far side works on it now, silently, for as long
                // as the answer limit allows.
                answering = true;
                deadline = answerLimitMs > 0 ? QDeadlineTimer(answerLimitMs) : QDeadlineTimer(QDeadlineTimer::Forever);
                sinceAsked.start();
            } else if (noProgressLimitMs > 0 && sinceProgress.hasExpired(noProgressLimitMs)) {
                scope->Outcome().NoProgress = true;
                stopReason = QStringLiteral("%1 made no progress for %2 ms and was stopped").arg(program).arg(noProgressLimitMs);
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

QStringList SplitText(const QString& text, const QString& separator)
{
    QString joined = text;
    if (!separator.isEmpty())
        joined.replace(separator, QStringLiteral("\r\n"));
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = joined.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = joined.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(joined.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && joined.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.append(joined.mid(start));
    return lines;
}

QString Md5Hex(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text)
        bytes.append(c.unicode() > 127 ? '?' : char(c.unicode()));
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// ---- Files and paths -------------------------------------------------------

namespace {

QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

// "*.*" names every entry, those without a dot included, as it does on Windows.
QString NormalizeMask(const QString& mask)
{
    return (mask.isEmpty() || mask == QLatin1String("*.*")) ? QStringLiteral("*") : mask;
}

void ListFilesInto(const QString& directory, const QString& mask, QStringList* list, QSet<QString>* visited)
{
    // A folder reached twice (a link back to a parent) is listed once; without this a
    // link loop would recurse until the stack runs out.
    const QString canonical = QFileInfo(directory).canonicalFilePath();
    if (canonical.isEmpty() || visited->contains(canonical))
        return;
    visited->insert(canonical);

    const QString dir = WithSlash(directory);
    // Regular files and folders, hidden ones included; sockets, pipes and device
    // nodes are no files to distribute.
    QDirIterator it(dir, {mask}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString path = dir + info.fileName();
        if (info.isDir())
            ListFilesInto(path, mask, list, visited);
        else
            list->append(path);
    }
}

} // namespace

void ListFilesRecursive(const QString& directory, const QString& mask, QStringList* list)
{
    if (!list)
        return;
    QSet<QString> visited;
    ListFilesInto(directory, NormalizeMask(mask), list, &visited);
}

QString GetTempDir()
{
    return platform::TempDir();
}

QString GetLocalAppDataDir()
{
    return platform::LocalAppDataDir();
}

QString ToShortPath(const QString& path)
{
    return (!path.isEmpty() && QFileInfo::exists(path)) ? path : QString();
}

bool KillProcessByPath(const QString& exePath, bool sameDirOnly)
{
    // The system reports a process's executable with every link resolved, so the given
    // path is resolved the same way: a link (tools/adb -> the system's adb) names the
    // file it points to, and "the same folder" means the folder of that real file.
    const QFileInfo given(exePath);
    const QString target = given.exists() ? given.canonicalFilePath() : QDir::cleanPath(given.absoluteFilePath());
    const QFileInfo targetInfo(target);
    const QString name = targetInfo.fileName();
    const QString dir = targetInfo.absolutePath();
    if (name.isEmpty())
        return false;

    const qint64 self = QCoreApplication::applicationPid();
    bool attempted = false;
    bool lastResult = false;
    for (const platform::TProcessEntry& process : platform::ListProcesses()) {
        if (process.Pid == self)
            continue;
        const QFileInfo running(process.ExePath);
        if (running.fileName().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Folder names are compared exactly: two folders that differ in case are two folders here.
        if (sameDirOnly && running.absolutePath() != dir)
            continue;
        attempted = true;
        lastResult = platform::KillProcess(process.Pid);
    }
    return attempted && lastResult;
}

qint64 GetFileSizeOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.isFile() ? info.size() : 0;
}

QString FormatFileSize(qint64 size)
{
    constexpr qint64 kK = 1024;
    constexpr qint64 kM = kK * 1024;
    constexpr qint64 kG = kM * 1024;
    if (size < kK)
        return QString::number(size) + QLatin1Char('B');
    QLocale locale;
    // The user's decimal separator, but no thousands separator ("1023.99K", never "1,023.99K").
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (size < kM)
        return locale.toString(double(size) / kK, 'f', 2) + QLatin1Char('K');
    if (size < kG)
        return locale.toString(double(size) / kM, 'f', 2) + QLatin1Char('M');
    return locale.toString(double(size) / kG, 'f', 2) + QLatin1Char('G');
}

QString GetLastPathName(const QString& path)
{
    const QStringList pieces = SplitText(path, QStringLiteral("/"));
    if (pieces.isEmpty())
        return QString();
    if (!pieces.last().isEmpty() || pieces.size() == 1)
        return pieces.last();
    return pieces.at(pieces.size() - 2);
}

TResType GetResType(const QString& extension)
{
    static const struct
    {
        const char* Extensions;
        TResType Type;
    } kTable[] = {
        {".avi .flv .mp4 .mpg .wmv", rtVideo},
        {".mp3 .wav .mid", rtAudio},
        {".jpg .jpeg .bmp .png .gif .psd", rtImage},
        {".doc .docx .rtf", rtWord},
        {".xls .xlsx", rtExcel},
        {".ppt .pptx", rtPpt},
        {".rar .zip", rtRar},
        {".txt .ini .log", rtTxt},
        {".pdf", rtPdf},
    };
    if (extension.isEmpty())
        return rtFolder;
    const QString ext = extension.toLower();
    for (const auto& row : kTable) {
        if (QString::fromLatin1(row.Extensions).split(QLatin1Char(' ')).contains(ext))
            return row.Type;
    }
    return rtOther;
}

namespace {

bool RemovePath(const QString& path)
{
    const QFileInfo info(path);
    // A link is removed itself, never what it points to.
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(path);
        const QFileInfo after(path);
        return !after.exists() && !after.isSymLink();
    }
    return QDir(path).removeRecursively();
}

} // namespace

bool ShellDelete(const QString& path, TDeleteMode mode)
{
    if (path.isEmpty())
        return false;
    QString target = path;
    while (target.size() > 1 && target.endsWith(QLatin1Char('/')))
        target.chop(1);
    const QFileInfo info(target);
    if (mode == TDeleteMode::Exact) {
        // Something already gone counts as deleted.
        if (!info.exists() && !info.isSymLink())
            return true;
        return RemovePath(target);
    }
    const QString dir = info.path();
    if (!QFileInfo(dir).isDir())
        return true;
    bool ok = true;
    const QStringList entries = QDir(dir).entryList({NormalizeMask(info.fileName())},
                                                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        ok = RemovePath(dir + QLatin1Char('/') + entry) && ok;
    return ok;
}

QString MakeStoreFileName(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QLatin1Char('[') + name + QLatin1Char(']');
    const QString ext = name.mid(dot);
    return QLatin1Char('[') + name.left(name.indexOf(ext)) + QLatin1Char(']') + ext;
}

QImage ResizeImageToBitmap(const QString& imageFile, const QString& bitmapFile, int width)
{
    const QImage source(imageFile);
    if (source.isNull() || width <= 0)
        return QImage();
    // Height by the aspect ratio, rounded, for every shape: a tall image stays undistorted.
    const int height = qMax(1, int(qRound64(double(width) * source.height() / source.width())));
    QImage bitmap(width, height, QImage::Format_RGB16);
    // 16-bit colour has no alpha: transparent parts of an icon come out white.
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), source);
    }
    // Complete or not at all: a half-written icon cache would load as garbage later.
    QSaveFile file(bitmapFile);
    if (file.open(QIODevice::WriteOnly)) {
        QImageWriter writer(&file, "bmp");
        if (writer.write(bitmap))
            file.commit();
        else
            file.cancelWriting();
    }
    return bitmap;
}
