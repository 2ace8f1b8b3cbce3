// The display goes away under a working Kestro: a private X server (Xvfb) is killed
// while a hundred virtual tablets are shown and a batch runs on them. Kestro must end
// as a quit request ends it (the running steps recorded, its adb commands ended, the
// database closed) and never crash; this is repeated, as the crash came in some tries
// only.
#include "MainWindowTestUtil.h"

#include "ProgramRunEnv.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>

using namespace mainwindowtest;

namespace {

constexpr int kTablets = 100;
constexpr int kRounds = 5;

// A private X server on a display number it picks itself (-displayfd).
class TPrivateXServer
{
public:
    TPrivateXServer()
    {
        m_Server.setProcessChannelMode(QProcess::SeparateChannels);
        m_Server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        if (!m_Server.waitForStarted(20000))
            return;
        QByteArray line;
        WaitFor(
            [&] {
                m_Server.waitForReadyRead(50);
                line += m_Server.readAllStandardOutput();
                return line.contains('\n') || m_Server.state() != QProcess::Running;
            },
            30000);
        bool ok = false;
        m_Display = line.trimmed().toInt(&ok);
        if (!ok)
            m_Display = -1;
    }
    ~TPrivateXServer() { Kill(); }

    bool Ok() const { return m_Display >= 0 && m_Server.state() == QProcess::Running; }
    QString Display() const { return QStringLiteral(":%1").arg(m_Display); }

    // As a display goes when its server dies: at once, without a word to its clients.
    void Kill()
    {
        if (m_Server.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_Server.processId()), SIGKILL);
            m_Server.waitForFinished(30000);
        }
        // What a killed server leaves behind.
        if (m_Display >= 0) {
            QFile::remove(QStringLiteral("/tmp/.X%1-lock").arg(m_Display));
            QFile::remove(QStringLiteral("/tmp/.X11-unix/X%1").arg(m_Display));
        }
    }

private:
    QProcess m_Server;
    int m_Display = -1;
};

// The running children of a process, with their start times (a pid may be reused).
QList<QPair<qint64, QByteArray>> ChildrenOf(qint64 pid)
{
    QList<QPair<qint64, QByteArray>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 child = entry.toLongLong(&ok);
        if (!ok)
            continue;
        const QByteArray stat = testsupport::ReadAll(QStringLiteral("/proc/%1/stat").arg(child));
        // pid (comm) state ppid ...; comm may hold blanks, so read after its ')'.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 19 && fields[1].toLongLong() == pid)
            children.append({child, fields[19]});
    }
    return children;
}

bool StillRuns(const QPair<qint64, QByteArray>& process)
{
    const QByteArray stat = testsupport::ReadAll(QStringLiteral("/proc/%1/stat").arg(process.first));
    if (stat.isEmpty())
        return false;
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 19 && fields[19] == process.second && fields[0] != "Z";
}

int TraceNumber(const QByteArray& output, const char* pattern)
{
    const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromUtf8(output));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

TEST(DisplayLoss, KestroClosesInOrderWhenItsDisplayDiesUnderARunningBatch)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) << "Xvfb (package xvfb) is missing";
    TAdbTestOptions options;
    options.Tablets = kTablets;
    // Every recycle step runs long enough to be under way when the display goes (and
    // well inside the limit after which a silent tool counts as not responding).
    options.Timing.CommandLatencyMs.insert(QStringLiteral("rm"), 40000);
    TAdbTestEnv adb(options);  // the probes below talk to its server
    ASSERT_TRUE(adb.Ok()) << adb.Error();
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/kestro_display_probe");

    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        TProgramRunEnv env(probe);
        ASSERT_TRUE(env.Ok()) << env.Error();
        TPrivateXServer x;
        ASSERT_TRUE(x.Ok());
        QProcessEnvironment environment = env.Environment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), x.Display());
        QProcess kestro;
        ASSERT_TRUE(env.Start(kestro,
                              {"--program-dir", env.Dir().Dir(), "--tablets", QString::number(kTablets), "--debug"},
                              environment));
        QByteArray output;
        ASSERT_TRUE(TProgramRunEnv::WaitForOutput(kestro, output, "batch running", 240000)) << output.toStdString();
        // The steps' adb commands (a step is recorded as executing just before its adb starts).
        QList<QPair<qint64, QByteArray>> children;
        EXPECT_TRUE(WaitFor([&] { return !(children = ChildrenOf(kestro.processId())).isEmpty(); }, 30000))
            << "no adb command was running";

        x.Kill();
        ASSERT_TRUE(kestro.waitForFinished(120000));
        output += kestro.readAll();
        // Not a crash (a segmentation fault was status 139), and not a plain exit under
        // working threads: the close ran first.
        EXPECT_EQ(kestro.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(kestro.exitCode(), 1) << output.toStdString();
        EXPECT_TRUE(output.contains("Display lost: closing without the window")) << output.toStdString();
        // Every step that was running ended and was recorded (those cut short as failed).
        EXPECT_EQ(TraceNumber(output, "Close: steps .* still executing (\\d+)"), 0) << output.toStdString();
        EXPECT_GT(TraceNumber(output, "Close: steps succeeded \\d+, failed (\\d+)"), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("Close: database closed")) << output.toStdString();
        for (const auto& child : children)
            EXPECT_FALSE(StillRuns(child)) << "adb child " << child.first << " still runs";
        // Closed cleanly: no transaction left for the next start to roll back.
        EXPECT_FALSE(QFile::exists(env.Dir().DbFile() + QStringLiteral("-journal")));
        ASSERT_TRUE(g_Db.ConnectDb(env.Dir().DbFile()));
        const auto check = g_Db.OpenQuery(QStringLiteral("PRAGMA integrity_check"));
        EXPECT_TRUE(check && check->FieldAsString(0) == QLatin1String("ok"));
        g_Db.DisconnectDb();
    }
}
