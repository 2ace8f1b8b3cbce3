// Kestro: one operator, many Android tablets over adb.
//
//   Kestro [--debug] [--usb-sysfs DIR]
//   Kestro --version
//
// --debug          turns the "kestro" diagnostics on (stderr)
// --usb-sysfs DIR  reads the USB topology from DIR, a tree laid out like /sys
//                  (the virtual tablets can write one), instead of the system's
#include "FormMain.h"
#include "KestroVersion.h"
#include "Log.h"
#include "Platform.h"
#include "UiStyle.h"
#include "UsbMonitor.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLoggingCategory>

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// Errors that nothing on the user-interface thread handled go to the diagnostics
// only; the operator is not bothered with them.
class TKestroApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            KestroTrace(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            KestroTrace(QStringLiteral("Unknown error"));
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Before the application object: it needs a display, printing the version does not.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Kestro %s\n", KESTRO_VERSION);
            return 0;
        }
    }
    TKestroApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kestro"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KESTRO_VERSION));

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption debugOption(QStringLiteral("debug"), QStringLiteral("Write diagnostics to stderr."));
    const QCommandLineOption sysfsOption(QStringLiteral("usb-sysfs"),
                                         QStringLiteral("Read the USB topology from DIR instead of the system's."),
                                         QStringLiteral("DIR"));
    parser.addOption(debugOption);
    parser.addOption(sysfsOption);
    parser.process(app);
    if (parser.isSet(debugOption))
        QLoggingCategory::setFilterRules(QStringLiteral("kestro.debug=true"));
    if (parser.isSet(sysfsOption))
        qputenv("KESTRO_USB_SYSFS", parser.value(sysfsOption).toLocal8Bit());

    ApplyAppStyle(app);
    // Before any window: the USB monitor (the task list and the tablet numbers are
    // program-wide objects that exist from the start).
    CreateUsbMonitor();
    // A request to end from outside (the desktop session ending, Ctrl-C in a
    // terminal) closes Kestro as the operator would: every event loop ends and
    // the window's close waits, bounded, for the work still running.
    platform::WatchQuitRequests([] {
        KestroTrace(QStringLiteral("Quit requested from outside"));
        QCoreApplication::exit(0);
    });
    int result = 0;
    {
        TFormMain formMain(QCoreApplication::applicationDirPath() + QStringLiteral("/"));
        formMain.show();
        result = app.exec();
    }
    platform::StopWatchingQuitRequests();
    DestroyUsbMonitor();
    return result;
}
