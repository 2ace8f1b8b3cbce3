// runwatch_bench [TOOLS] [SECONDS] [EXTRA_CONNECTIONS]
//
// Runs TOOLS (default 100) silent child processes at once for SECONDS (default 6),
// each holding a TCP connection to this program as adb holds one to its server, and
// prints the CPU time this program spent: once without a run scope, once with the
// no-progress watch (which samples each child's I/O counters and socket queues every
// 500 ms). EXTRA_CONNECTIONS (default 200) more loopback connections stand for a
// room of tablets on the machine's socket table.
#include "foundation/RunCommand.h"
#include "foundation/RunControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

double CpuMs()
{
    struct rusage usage
    {
    };
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// Runs the tools on threads of their own; returns the wall time.
qint64 RunTools(int tools, int seconds, quint16 port, bool watched)
{
    const QString script = QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/%1; sleep %2").arg(port).arg(seconds);
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int i = 0; i < tools; ++i) {
        threads.emplace_back([&] {
            std::unique_ptr<TRunScope> scope;
            if (watched)
                scope = std::make_unique<TRunScope>(nullptr, 60 * 1000);
            RunCommand(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script}, 0);
        });
    }
    for (std::thread& t : threads)
        t.join();
    return timer.elapsed();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int tools = argc > 1 ? std::atoi(argv[1]) : 100;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 6;
    const int extra = argc > 3 ? std::atoi(argv[3]) : 200;

    // The server side on a thread of its own, accepting and keeping every connection.
    QTcpServer* server = new QTcpServer;
    if (!server->listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    const quint16 port = server->serverPort();
    QThread serverThread;
    server->moveToThread(&serverThread);
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        while (server->nextPendingConnection()) {
        }
    });
    serverThread.start();
    std::vector<std::unique_ptr<QTcpSocket>> room;
    for (int i = 0; i < extra; ++i) {
        room.push_back(std::make_unique<QTcpSocket>());
        room.back()->connectToHost(QHostAddress::LocalHost, port);
        room.back()->waitForConnected(5000);
    }

    std::printf("%d silent tools for %d s, each with a connection; %d more connections open\n", tools, seconds, extra);
    double cpu[2] = {0, 0};
    qint64 wall[2] = {0, 0};
    for (const bool watched : {false, true}) {
        const double before = CpuMs();
        wall[watched] = RunTools(tools, seconds, port, watched);
        cpu[watched] = CpuMs() - before;
        std::printf("%-20s wall %6lld ms  cpu %8.1f ms\n",
                    watched ? "with the watch:" : "without the watch:", wall[watched], cpu[watched]);
    }
    // Each watched tool is sampled twice a second.
    const double samples = double(tools) * (wall[1] / 500.0);
    std::printf("watch: %.1f ms cpu more, %.3f ms per sample, %.2f %% of one core\n", cpu[1] - cpu[0],
                (cpu[1] - cpu[0]) / samples, 100.0 * (cpu[1] - cpu[0]) / double(wall[1]));
    serverThread.quit();
    serverThread.wait();
    return 0;
}
