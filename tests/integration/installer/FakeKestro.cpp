// A stand-in for a running Kestro in installer tests, copied over an installation's
// Kestro: it claims its folder as Kestro does and answers how many batch steps it
// runs; asked to end (SIGTERM), it notes "asked", waits, notes "closed" and ends, or
// with --ignore-end stays (as a Kestro that hangs).
//
//   kestro-fake-kestro --mark FILE [--steps N] [--close-delay MS] [--ignore-end]
#include "foundation/InstanceChannel.h"
#include "platform/Platform.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

namespace {

void Note(const QString& file, const QByteArray& line)
{
    QFile out(file);
    if (out.open(QIODevice::Append))
        out.write(line + '\n');
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption mark("mark", "File the events are noted in.", "FILE");
    const QCommandLineOption steps("steps", "Batch steps it says it runs.", "N", "0");
    const QCommandLineOption delay("close-delay", "Time its close takes.", "MS", "500");
    const QCommandLineOption ignore("ignore-end", "Stay when asked to end.");
    parser.addOptions({mark, steps, delay, ignore});
    parser.process(app);
    const QString markFile = parser.value(mark);

    TInstanceGuard guard(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    if (!guard.Claim())
        return 3;
    const int stepCount = parser.value(steps).toInt();
    guard.SetRunningSteps([stepCount] { return stepCount; });

    const bool ignoreEnd = parser.isSet(ignore);
    const int closeDelay = parser.value(delay).toInt();
    platform::WatchQuitRequests([&] {
        Note(markFile, "asked");
        if (ignoreEnd)
            return;
        QTimer::singleShot(closeDelay, &app, [&] {
            Note(markFile, "closed");
            QCoreApplication::quit();
        });
    });
    Note(markFile, "started");
    return app.exec();
}
