#include "foundation/Format.h"
#include "platform/Platform.h"
#include "foundation/RunCommand.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

QString Sh(const QString& script, int timeoutMs = kRunQueryTimeoutMs)
{
    return RunCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, timeoutMs);
}

TEST(RunCommand, ReturnsWhatTheChildPrinted)
{
    const struct
    {
        const char* Name;
        QString Script;
        QString Expected;
    } cases[] = {
        {"nothing printed", "exit 0", ""},
        {"exit code is not reported", "echo failed; exit 3", "failed\n"},
        {"no trailing newline", "printf abc", "abc"},
        // Both streams share one pipe, so the order is the order written.
        {"stderr interleaved", "echo 1; echo 2 >&2; echo 3; echo 4 >&2", "1\n2\n3\n4\n"},
        {"utf-8 decoded", "printf '应用 Äpp\\n'", "应用 Äpp\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Sh(c.Script), c.Expected);
    }
}

TEST(RunCommand, ArgumentsReachTheChildUnchangedWithoutAShell)
{
    const QStringList args{"a b", "$HOME", "'q'", "x;echo injected", "*", ""};
    const QString out =
        RunCommand("/bin/sh", QStringList{"-c", R"(for a in "$@"; do printf '[%s]' "$a"; done)", "sh"} + args);
    EXPECT_EQ(out, "[a b][$HOME]['q'][x;echo injected][*][]");
}

TEST(RunCommand, ProgramThatCannotBeStartedGivesAnErrorLineNeverEmptyText)
{
    // An empty answer reads as success to the callers that judge words ("mkdir" prints
    // nothing when it worked): a run that never happened must say "error".
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notExecutable = dir.filePath("tool");
    ASSERT_TRUE(QFile(notExecutable).open(QIODevice::WriteOnly));
    const struct
    {
        const char* Name;
        QString Program;
    } cases[] = {
        {"missing path", "/nonexistent/folder/tool"},
        {"missing on PATH", "kestro-no-such-program-on-path"},
        {"not executable", notExecutable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString out = RunCommand(c.Program, {"devices"});
        EXPECT_TRUE(out.startsWith("Execute error: " + c.Program + " could not be started")) << out.toStdString();
        EXPECT_TRUE(out.contains("error"));
    }
}

TEST(RunCommand, NoPipesLeftGivesAnErrorLine)
{
    // Too few descriptors for the child's pipes. The limit caps descriptor numbers, not
    // their count, so it is set where exactly two numbers below it are free: one pipe,
    // which the sanitizers' own memory checks need, but never the several a start needs.
    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::set<int> used;
    for (const QString& name : QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries))
        used.insert(name.toInt());
    rlim_t limit = 0;
    for (int free = 0; free < 2; ++limit)
        free += used.count(int(limit)) ? 0 : 1;
    struct rlimit tight = saved;
    tight.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const QString out = RunCommand("/bin/sh", {"-c", "echo ran"});
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_TRUE(out.startsWith("Execute error: /bin/sh could not be started")) << out.toStdString();
}

TEST(RunCommand, AHugeAnswerKeepsItsFirstAndLastBytes)
{
    // 50 MB of numbered lines: the runner keeps its head and tail and says what it left
    // out, so one runaway tool cannot take the program's memory.
    const qint64 lines = 50 * 1000 * 1000 / 10;
    const QString out =
        RunCommand("awk", {QStringLiteral("BEGIN { for (i = 0; i < %1; i++) printf \"%09d\\n\", i }").arg(lines)});
    ASSERT_LT(out.size(), kRunKeptHeadBytes + kRunKeptTailBytes + 200);
    EXPECT_TRUE(out.startsWith("000000000\n000000001\n"));
    EXPECT_TRUE(out.endsWith(QStringLiteral("%1\n").arg(lines - 1, 9, 10, QLatin1Char('0'))));
    const QRegularExpressionMatch gap =
        QRegularExpression("\n\\[\\.\\.\\. (\\d+) bytes of output left out \\.\\.\\.\\]\n").match(out);
    ASSERT_TRUE(gap.hasMatch());
    const qint64 kept = out.size() - gap.capturedLength();
    EXPECT_EQ(kept + gap.captured(1).toLongLong(), lines * 10);
    // Below the bound nothing is left out (2 MB on both streams, above).
}

TEST(RunCommand, OutputLargerThanThePipeBufferComesBackWhole)
{
    // 2 MB on stdout and stderr alternately: far beyond the 64 KB pipe buffer.
    const QString out = RunCommand("awk", {"BEGIN { o = sprintf(\"%500s\", \"\"); gsub(/ /, \"o\", o);"
                                           " e = o; gsub(/o/, \"e\", e);"
                                           " for (i = 0; i < 2000; i++) { print o; fflush();"
                                           " print e > \"/dev/stderr\"; fflush(\"/dev/stderr\") } }"});
    const QString outLine = QString(500, 'o') + '\n';
    const QString errLine = QString(500, 'e') + '\n';
    ASSERT_EQ(out.size(), 2000 * (outLine.size() + errLine.size()));
    EXPECT_EQ(out, (outLine + errLine).repeated(2000));
}

TEST(RunCommand, MultiByteCharactersSplitBetweenReadsDecodeWhole)
{
    // 管 is E7 AE A1: the child stops in the middle of the character for longer than
    // the runner's read slice, then writes the rest.
    EXPECT_EQ(Sh("printf '\\347\\256'; sleep 0.7; printf '\\241理\\n'"), "管理\n");
    // Many characters across many reads.
    const QString many = Sh("i=0; while [ $i -lt 20000 ]; do printf '管理文件'; i=$((i+1)); done");
    EXPECT_EQ(many, QStringLiteral("管理文件").repeated(20000));
}

TEST(RunCommand, StandardInputIsAnOpenPipeThatIsNeverWritten)
{
    // read -t times out (status above 128) on an open, silent pipe; it would return 1
    // at once on a closed or empty input.
    const QString out =
        RunCommand("/bin/bash", {"-c", "[ -p /dev/stdin ] && echo pipe; read -t 0.3 x; echo status=$?"});
    ASSERT_TRUE(out.startsWith("pipe\nstatus=")) << out.toStdString();
    EXPECT_GT(out.mid(12).trimmed().toInt(), 128) << out.toStdString();
}

TEST(RunCommand, EndsWithTheChildEvenWhenABackgroundProgramKeepsThePipe)
{
    // Like the first adb command starting the adb server: the background program
    // inherits the pipe and lives on.
    QElapsedTimer timer;
    timer.start();
    const QString out = Sh("echo started; sleep 120 & echo pid=$!");
    const qint64 elapsed = timer.elapsed();
    const QRegularExpressionMatch m = QRegularExpression("^started\npid=(\\d+)\n$").match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_TRUE(platform::KillProcess(m.captured(1).toLongLong()));
    EXPECT_LT(elapsed, 60000) << "the run waited for the background program";
}

TEST(RunCommand, TimeLimitKillsTheChildAndReportsAnExecuteError)
{
    QElapsedTimer timer;
    timer.start();
    const QString out = Sh("echo before; exec sleep 120", 300);
    EXPECT_LT(timer.elapsed(), 60000);
    ASSERT_TRUE(out.startsWith("before\n")) << out.toStdString();
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    EXPECT_TRUE(lines[1].startsWith("Execute error")) << out.toStdString();
    // A partial last line of the child still ends before the error line.
    const QString partial = Sh("printf 'half'; exec sleep 120", 300);
    EXPECT_TRUE(partial.startsWith("half\nExecute error")) << partial.toStdString();
}

TEST(RunCommand, RunsConcurrentlyFromPlainThreadsQThreadsAndTheMainThread)
{
    constexpr int kThreads = 16;
    constexpr int kRuns = 8;
    std::atomic_int wrong{0};
    auto work = [&](int t) {
        for (int r = 0; r < kRuns; ++r) {
            const QString expected = QStringLiteral("%1-%2\n").arg(t).arg(r);
            if (Sh(QStringLiteral("echo %1-%2").arg(t).arg(r)) != expected)
                ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    std::vector<std::unique_ptr<QThread>> qthreads;
    for (int t = kThreads; t < kThreads + 4; ++t) {
        qthreads.emplace_back(QThread::create(work, t));
        qthreads.back()->start();
    }
    work(-1);
    for (auto& th : threads)
        th.join();
    for (auto& th : qthreads)
        ASSERT_TRUE(th->wait(QDeadlineTimer(300000)));
    EXPECT_EQ(wrong.load(), 0);
}

TEST(SplitText, CutsAtSeparatorsAndLineBreaks)
{
    const struct
    {
        const char* Name;
        QString Text;
        QString Separator;
        QStringList Expected;
    } cases[] = {
        {"two pieces each followed by CR", "a\rb\r", "\r", {"a", "b"}},
        {"two CRs in a row keep an empty entry", "a\r\rb", "\r", {"a", "", "b"}},
        {"line breaks in the text also split", "a,b\nc\r\nd", ",", {"a", "b", "c", "d"}},
        {"empty pieces between separators kept", ",a,,b", ",", {"", "a", "", "b"}},
        {"break at the end adds no empty line", "a,", ",", {"a"}},
        {"multi-character separator", "x::y::z", "::", {"x", "y", "z"}},
        {"empty text", "", ",", {}},
        {"empty separator only splits lines", "a,b\nc", "", {"a,b", "c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SplitText(c.Text, c.Separator), c.Expected);
    }
}

TEST(Md5Hex, DigestsAsciiAndCountsOtherCharactersAsQuestionMarks)
{
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("416203"), "9561dccd3b6d9ac7dce360c0a273f332");  // the shipped password
    EXPECT_EQ(Md5Hex("com.example.app"), "a163ec9b9996caee009dcdac1b7e0722");
    EXPECT_EQ(Md5Hex("应用x"), "6bfd3116ba58965be43a405e7ae115a7");  // md5 of "??x"
    EXPECT_EQ(Md5Hex("é"), Md5Hex("?"));
}

}  // namespace
