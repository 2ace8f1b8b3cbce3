// What the batches share: reading adb's output for the task list, the gate that
// bounds the per-tablet workers, library paths.
#include "tasks/BatchThread.h"
#include "tasks/TabletTurn.h"

#include <gtest/gtest.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

// Output captured from Debian's adb 1.0.41 against the virtual tablets.
namespace captured {
const char* const kPushOk = "/tmp/tasks-f.txt: 1 file pushed, 0 skipped. 0.0 MB/s (3 bytes in 0.003s)\n";
const char* const kPushNoLocalFile = "adb: error: cannot stat '/tmp/tasks-nonexist': No such file or directory\n";
const char* const kPushGoneTablet = "adb: error: failed to get feature set: device '127.0.0.1:1' not found\n";
const char* const kShellGoneTablet = "error: device '127.0.0.1:1' not found\n";
const char* const kMkdirExists = "mkdir: '/sdcard/syncfile': File exists\r\n";
const char* const kUninstallMissing = "Failure [DELETE_FAILED_INTERNAL_ERROR]\r\n";
}  // namespace captured

// In these cases a line counts as an error only when it begins with one of adb's error prefixes,
// including the runner's time-limit line. Text the tablet prints about its own failure, and the
// word inside a path, do not count.
TEST(AdbOutput, ErrorLinesOfAdbAreFoundAndNothingElse)
{
    struct Case
    {
        const char* name;
        QString output;
        bool error;
    };
    // The last case has its error on the line after a CR LF progress line, so every line must be
    // checked, not only the first.
    const std::vector<Case> cases = {
        {"push done", captured::kPushOk, false},
        {"local file missing", captured::kPushNoLocalFile, true},
        {"tablet gone (push)", captured::kPushGoneTablet, true},
        {"tablet gone (shell)", captured::kShellGoneTablet, true},
        {"runner time limit", "half of it\nExecute error: adb did not end within 600000 ms and was stopped\n", true},
        {"empty (rm, reboot -p)", "", false},
        {"tablet's own failure text", captured::kUninstallMissing, false},
        {"mkdir of an existing folder", captured::kMkdirExists, false},
        // The word inside a file name is no error line.
        {"file named error", "/lib/error: notes.txt: 1 file pushed, 0 skipped.\n", false},
        {"error line after progress", "[ 50%] /sdcard/a\r\nerror: closed\r\n", true},
    };
    // The case name is streamed so a failing expectation shows which output it came from.
    for (const Case& c : cases)
        EXPECT_EQ(AdbReportedError(c.output), c.error) << c.name;
}

TEST(AdbOutput, FailureDetailIsTheFirstLinesAndTheVerdictTrimmedAndShort)
{
    struct Case
    {
        const char* name;
        QString output;
        QString detail;
    };
    const std::vector<Case> cases = {
        {"one line with CR LF", captured::kUninstallMissing, "Failure [DELETE_FAILED_INTERNAL_ERROR]"},
        {"blank lines and blanks skipped",
         "\r\n  Performing Streamed Install \r\n\r\n\tadb: failed to install x.apk: \r\n",
         "Performing Streamed Install\nadb: failed to install x.apk:"},
        {"three lines", "a\nb\nc\n", "a\nb\nc"},
        // adb's verdict comes last: an Android 4 install says what it did first.
        {"first two and the last of more",
         "Performing Push Install\n/k/[a].apk: 1 file pushed, 0 skipped.\n\tpkg: /data/local/tmp/[a].apk\n"
         "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\n",
         "Performing Push Install\n/k/[a].apk: 1 file pushed, 0 skipped.\nFailure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"},
        {"nothing printed", "", "(no output)"},
        {"only blanks", " \r\n\t\n", "(no output)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FailureDetailOf(c.output), c.detail) << c.name;

    // A 1000-character line is cut to 300 characters, the last of them an ellipsis.
    const QString longLine(1000, QLatin1Char('x'));
    const QString cut = FailureDetailOf(longLine);
    EXPECT_EQ(cut.size(), 300);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    // A character outside the BMP is never cut in half.
    const QString wide = QString(298, QLatin1Char('x')) + QString::fromUtf16(u"😀😀");
    const QString wideCut = FailureDetailOf(wide);
    EXPECT_FALSE(wideCut.at(wideCut.size() - 2).isHighSurrogate());
    EXPECT_LE(wideCut.size(), 300);
}

// Lost is expected when the output shows the command had begun (an install's progress line,
// waiting for the device, a cut-off copy). NotConnected is expected when adb could not reach the
// tablet or its server at all. Unknown is expected otherwise. The daemon error counts as Lost only
// after a waiting line. A connect error before the install line stays Unknown, even though the
// install line follows.
TEST(AdbOutput, TheConnectionIsLostOnlyWhenTheCommandWasUnderWay)
{
    // Captured from adb 1.0.41 with virtual tablets unplugged or refusing a service.
    struct Case
    {
        const char* name;
        QString output;
        TAdbLink link;
    };
    const std::vector<Case> cases = {
        // adb's two streams meet on one line, or not.
        {"streamed install cut off", "adb: failed to install /k/[SuccessFactors].apk: Performing Streamed Install\n",
         TAdbLink::Lost},
        {"streamed install cut off, two lines", "Performing Streamed Install\nadb: failed to install /k/[a].apk: \n",
         TAdbLink::Lost},
        {"Android 4 install waits for the tablet that left during pm", "- waiting for device -\n", TAdbLink::Lost},
        {"push cut off",
         "adb: error: failed to copy '/k/big.bin' to '/sdcard/big.bin': couldn't read from device\n"
         "/k/big.bin: 0 files pushed, 0 skipped. 1.3 MB/s (2000000 bytes in 1.494s)\n",
         TAdbLink::Lost},
        {"adb server gone during an Android 4 install",
         "- waiting for device -\n* daemon still not running\nerror: cannot connect to daemon at tcp:43571: "
         "Connection refused\n",
         TAdbLink::Lost},
        {"no adb server", "adb: error: failed to get feature set: cannot connect to daemon\n", TAdbLink::NotConnected},
        {"tablet gone before (shell)", captured::kShellGoneTablet, TAdbLink::NotConnected},
        {"tablet gone before (push)", captured::kPushGoneTablet, TAdbLink::NotConnected},
        {"tablet offline", "error: device offline\n", TAdbLink::NotConnected},
        {"service refused", "error: closed\n", TAdbLink::Unknown},
        {"install refused", "adb: connect error for write: closed\nPerforming Streamed Install\n", TAdbLink::Unknown},
        {"install failed on the tablet",
         "adb: failed to install x.apk: Failure [INSTALL_FAILED_OLDER_SDK]\nPerforming Streamed Install\n",
         TAdbLink::Unknown},
        {"nothing", "", TAdbLink::Unknown},
        {"push done", captured::kPushOk, TAdbLink::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdbLinkOf(c.output), c.link) << c.name;
}

TEST(LibraryPaths, AppsAreStoredUnderTheirStoreNameFilesUnderTheirName)
{
    // A trailing slash on the base is not doubled. An app file gets its name in brackets under
    // app, with an .apk ending kept outside. Other files go under file with their names unchanged,
    // spaces included.
    EXPECT_EQ(AppLibraryFile("/opt/k/", "syncfile", "reader.apk"), "/opt/k/syncfile/app/[reader].apk");
    EXPECT_EQ(AppLibraryFile("/opt/k", "sync file", "notes"), "/opt/k/sync file/app/[notes]");
    EXPECT_EQ(FileLibraryPath("/opt/k/", "syncfile", "docs"), "/opt/k/syncfile/file/docs");
    EXPECT_EQ(FileLibraryPath("/opt/k/", "syncfile", "a b.txt"), "/opt/k/syncfile/file/a b.txt");
}

// The test expects tickets numbered from 0, so the last of the seven is kWorkers - 1.
TEST(WorkerGate, LetsAtMostTheLimitInAndInTicketOrder)
{
    for (int limit : {1, 2, 3}) {
        SCOPED_TRACE(limit);
        constexpr int kWorkers = 7;
        TWorkerGate gate(limit);
        std::atomic_int inside{0};
        std::atomic_int most{0};
        std::mutex orderMutex;
        std::vector<int> order;
        std::vector<int> tickets;
        for (int i = 0; i < kWorkers; ++i)
            tickets.push_back(gate.TakeTicket());
        std::vector<std::unique_ptr<QThread>> threads;
        // Started in reverse, so arrival order does not decide the admission order.
        for (int i = kWorkers - 1; i >= 0; --i) {
            threads.emplace_back(QThread::create([&, ticket = tickets[i]] {
                // A worker the gate turns away leaves without calling Leave.
                if (!gate.Enter(ticket, {}))
                    return;
                {
                    std::lock_guard lock(orderMutex);
                    order.push_back(ticket);
                }
                // Records the peak: on failure compare_exchange_weak reloads seen, and the loop
                // stops once seen is at least now.
                const int now = ++inside;
                int seen = most;
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                // Admitted workers stay inside long enough to overlap, so a gate that let too many
                // in would raise the peak above the limit.
                QThread::msleep(20);
                --inside;
                gate.Leave();
            }));
            threads.back()->start();
            // The thread with the last ticket starts first and gets a 50 ms head start. It must
            // still wait, because the earlier tickets have not entered yet.
            if (i == kWorkers - 1)
                QThread::msleep(50);  // the last ticket arrives first and must wait for its turn
        }
        for (auto& t : threads)
            t->wait();
        EXPECT_LE(most, limit);
        ASSERT_EQ(order.size(), size_t(kWorkers));
        // With one place the order is exactly the tickets'; otherwise the last ticket,
        // though first to arrive, is not among the first admitted.
        if (limit == 1) {
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
        }
        // With more than one place, the only order check is that the first to arrive was not the
        // first admitted.
        EXPECT_NE(order.front(), kWorkers - 1);
    }
}

TEST(WorkerGate, AWaiterThatStopsOrNeverComesDoesNotBlockTheOthers)
{
    TWorkerGate gate(1);
    const int first = gate.TakeTicket();
    const int stopping = gate.TakeTicket();
    const int neverComes = gate.TakeTicket();
    const int last = gate.TakeTicket();
    // The abandoned ticket is dropped before anyone waits, so the gate does not wait for it.
    gate.Abandon(neverComes);
    // The first ticket enters on the test thread and fills the gate's single place.
    ASSERT_TRUE(gate.Enter(first, {}));
    std::atomic_bool stop{false};
    // -1 means Enter has not returned, 0 that it gave up, 1 that it admitted the caller.
    std::atomic_int stoppedResult{-1};
    std::atomic_int lastResult{-1};
    std::unique_ptr<QThread> a(
        QThread::create([&] { stoppedResult = gate.Enter(stopping, [&] { return stop.load(); }); }));
    std::unique_ptr<QThread> b(QThread::create([&] {
        lastResult = gate.Enter(last, {});
        // Leaves only if admitted, so the gate is left with nobody inside.
        if (lastResult == 1)
            gate.Leave();
    }));
    a->start();
    b->start();
    QThread::msleep(100);
    EXPECT_EQ(stoppedResult, -1);  // both wait while the first is inside
    stop = true;                   // the program closes
    // Once its stop callback reports true, the stopping waiter gives up without entering, which
    // moves the gate past its ticket.
    ASSERT_TRUE(a->wait(QDeadlineTimer(10000)));
    EXPECT_EQ(stoppedResult, 0);
    // This frees the place for the last ticket, which passes both the stopped and the abandoned
    // ticket. If either still held the turn, b would never return and the timed wait would fail.
    gate.Leave();
    ASSERT_TRUE(b->wait(QDeadlineTimer(10000)));
    EXPECT_EQ(lastResult, 1);
}
