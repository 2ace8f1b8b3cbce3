// The adb server's socket protocol with many tablets at once, without tiles: a round
// asks every tablet's details in one shell round trip at the same moment (what the
// monitor does when a room of tablets appears), through TAdbHost, against a private
// adb server and a farm of virtual tablets of realistic timing in a process of its
// own. It shows how much of a first listing's time is the way through the adb
// server rather than the program.
//
//   adbhost_bench [counts...]      default: 1 100
//
// For each count, 10 rounds after one to warm up:
//   round ms        median wall time of a round (the first request sent -> the
//                   last answer read)
//   host us/req     CPU of the host's network thread per request
//   server us/req   CPU of the adb server's main thread per request: its one event
//                   loop carries every request, one after the other, so a round of
//                   N needs N times this of that one thread, whatever the client
//                   (its transport threads, a pair per tablet, are nearly idle)
//   farm us/req     CPU of the farm per request (what real tablets do themselves)
// Ratios against the first count are printed at the end. Figures only, no verdict:
// run it by hand on an otherwise quiet machine.
#include "device/AdbHost.h"
#include "device/DeviceParsers.h"
#include "FarmProcess.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kRounds = 10;

// CPU time in ms of a process (the sum of its threads' run times) or of its main
// thread alone; the kernel keeps them in nanoseconds (/proc/PID/task/TID/schedstat;
// 0 elsewhere).
double ThreadRunMs(qint64 pid, const QString& tid)
{
    QFile stat(QStringLiteral("/proc/%1/task/%2/schedstat").arg(pid).arg(tid));
    return stat.open(QIODevice::ReadOnly) ? stat.readAll().split(' ').value(0).toDouble() / 1e6 : 0;
}

double ProcessCpuMs(qint64 pid)
{
    if (pid <= 0)
        return 0;
    double ms = 0;
    for (const QString& tid :
         QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        ms += ThreadRunMs(pid, tid);
    return ms;
}

double MainThreadCpuMs(qint64 pid)
{
    return pid > 0 ? ThreadRunMs(pid, QString::number(pid)) : 0;
}

double ThreadCpuMs(TAdbHost& host)
{
    double ms = 0;
    host.Invoke(
        [&ms] {
            timespec ts{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
            ms = double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
        },
        true);
    return ms;
}

struct TResult
{
    int Tablets = 0;
    double RoundMs = 0;
    double HostUs = 0;
    double ServerUs = 0;
    double FarmUs = 0;
    int Failures = 0;
};

bool Measure(int count, TResult& result)
{
    result.Tablets = count;
    TBenchRoom room;
    if (!room.Start(count))
        return false;
    TAdbTestEnv& env = room.Env;
    TFarmProcess& farm = room.Farm;
    const std::shared_ptr<TAdbHost> host = TAdbHost::ForPort(env.AdbPort());
    const bool listed = testsupport::WaitFor(
        [&] {
            const TAdbReply reply = host->Run(TAdbRequest::Host(QStringLiteral("host:devices")));
            return reply.Ok() && reply.Output.count("\tdevice\n") == count;
        },
        120000);
    if (!listed) {
        std::fprintf(stderr, "adb did not list the %d tablets as ready\n", count);
        return false;
    }
    const QString command = DetailsShellCommand();
    QList<double> rounds;
    double hostMs = 0;
    double serverMs = 0;
    double farmMs = 0;
    for (int r = 0; r <= kRounds; ++r) {
        testsupport::WaitFor([] { return false; }, 300);  // the machine settles between rounds
        std::atomic<int> pending{count};
        std::atomic<int> failures{0};
        const double host0 = ThreadCpuMs(*host);
        const double server0 = MainThreadCpuMs(env.ServerPid());
        const double farm0 = ProcessCpuMs(farm.Pid());
        QElapsedTimer wall;
        wall.start();
        for (const QString& serial : farm.Serials) {
            host->Submit(TAdbRequest::Shell(serial, command), [&pending, &failures](const TAdbReply& reply) {
                if (!reply.Ok() || reply.Output.isEmpty())
                    ++failures;
                --pending;
            });
        }
        testsupport::WaitFor([&] { return pending == 0; }, 120000);
        const double wallMs = double(wall.nsecsElapsed()) / 1e6;
        if (r == 0)
            continue;  // warms up the heaps and the server's transports
        rounds.append(wallMs);
        hostMs += ThreadCpuMs(*host) - host0;
        serverMs += MainThreadCpuMs(env.ServerPid()) - server0;
        farmMs += ProcessCpuMs(farm.Pid()) - farm0;
        result.Failures += failures;
    }
    std::sort(rounds.begin(), rounds.end());
    const double requests = double(kRounds) * count;
    result.RoundMs = rounds.at(rounds.size() / 2);
    result.HostUs = hostMs * 1000.0 / requests;
    result.ServerUs = serverMs * 1000.0 / requests;
    result.FarmUs = farmMs * 1000.0 / requests;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << std::max(1, atoi(argv[i]));
    if (counts.isEmpty())
        counts = {1, 100};
    std::printf("%-7s %9s %12s %14s %12s %9s\n", "tablets", "round ms", "host us/req", "server us/req", "farm us/req",
                "failures");
    QList<TResult> results;
    for (const int count : counts) {
        TResult result;
        if (!Measure(count, result))
            return 1;
        results << result;
        std::printf("%-7d %9.1f %12.0f %14.0f %12.0f %9d\n", result.Tablets, result.RoundMs, result.HostUs,
                    result.ServerUs, result.FarmUs, result.Failures);
        std::fflush(stdout);
    }
    for (int i = 1; i < results.size(); ++i)
        std::printf("%d vs %d: round %.2fx; the server's loop alone needs %.1f ms for a round of %d\n",
                    results[i].Tablets, results[0].Tablets, results[i].RoundMs / std::max(0.1, results[0].RoundMs),
                    results[i].ServerUs * results[i].Tablets / 1000.0, results[i].Tablets);
    return 0;
}
