// kestro-simfarm: virtual tablets for demos and manual tests.
//   kestro-simfarm --tablets N [--adb-port P] [--config FILE] [--timing fast|realistic] [--aapt PATH]
//                  [--sysfs DIR] [--control]
// Connects N tablets to the adb server on port P (default: ANDROID_ADB_SERVER_PORT,
// else 5037; started when it is not running), prints their serials, and runs
// until SIGINT or SIGTERM, which takes them out of the server again. With --sysfs
// it first writes a USB tree laid out like /sys into DIR with the tablets on hub
// ports, which Kestro reads when started with --usb-sysfs DIR (or KESTRO_USB_SYSFS=DIR);
// the tablets below one hub of the PC's ports then share that hub's transfer rate.
// With --control it takes commands on its standard input, one a line, and answers
// each with one line ("ok ..." or "error ..."):
//   hang I | resume I        tablet I (0-based) stops answering / answers again
//   unplug I | replug I      as a USB unplug and plug-in
//   add                      one more tablet; the answer carries its serial
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "simfarm/SimAdbHost.h"
#include "simfarm/SimConfig.h"
#include "simfarm/SimFarm.h"
#include "simfarm/SysfsTreeWriter.h"

namespace {

volatile std::sig_atomic_t g_nStopSignal = 0;

extern "C" void OnStopSignal(int nSignal)
{
    g_nStopSignal = nSignal;
}

bool EnsureServer(quint16 port, QString* pError)
{
    QString answer;
    if (TSimAdbHost(port, 2000).Query(QStringLiteral("host:version"), &answer))
        return true;
    QProcess adb;
    adb.setProcessChannelMode(QProcess::MergedChannels);
    adb.start(QStringLiteral("adb"), {QStringLiteral("-P"), QString::number(port), QStringLiteral("start-server")});
    if (!adb.waitForFinished(30000)) {
        *pError = QStringLiteral("adb start-server did not finish: %1").arg(adb.errorString());
        return false;
    }
    if (!TSimAdbHost(port, 5000).Query(QStringLiteral("host:version"), &answer, pError))
        return false;
    return true;
}

// One command of --control; the answer line.
QString RunControlCommand(TSimFarm& farm, const TSimFarmConfig& config, const QString& line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("error empty command");
    const QString verb = words[0];
    if (verb == QLatin1String("add") && words.size() == 1) {
        QString error;
        const TSimTabletConfig c = config.ForTablet(farm.Count());
        TSimTablet* t = farm.AddTablet(c.Profile, config.Timing, &error);
        if (!t)
            return QStringLiteral("error ") + error;
        t->SetFailing(c.Failing);
        t->SetFailPattern(c.FailPattern);
        t->SetHanging(c.Hanging);
        t->SetHangPattern(c.HangPattern);
        if (!farm.Connect(t->Index(), 60000, &error))
            return QStringLiteral("error ") + error;
        return QStringLiteral("ok ") + t->Serial();
    }
    bool ok = false;
    const int index = words.value(1).toInt(&ok);
    TSimTablet* t = ok && words.size() == 2 ? farm.Tablet(index) : nullptr;
    if (!t)
        return QStringLiteral("error usage: hang I | resume I | unplug I | replug I | add");
    QString error;
    if (verb == QLatin1String("hang"))
        t->SetHanging(true);
    else if (verb == QLatin1String("resume"))
        t->SetHanging(false);
    else if (verb == QLatin1String("unplug")) {
        if (!farm.Unplug(index, 10000, &error))
            return QStringLiteral("error ") + error;
    } else if (verb == QLatin1String("replug")) {
        if (!farm.Replug(index, 30000, &error))
            return QStringLiteral("error ") + error;
    } else
        return QStringLiteral("error unknown command ") + verb;
    return QStringLiteral("ok ") + t->Serial();
}

}  // namespace

int main(int argc, char** argv)
{
    // The screens carry text, which needs a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestro-simfarm"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Virtual tablets that the real adb talks to."));
    parser.addHelpOption();
    const QCommandLineOption tabletsOpt(QStringLiteral("tablets"), QStringLiteral("Number of tablets."),
                                        QStringLiteral("N"));
    const QCommandLineOption portOpt(QStringLiteral("adb-port"), QStringLiteral("Port of the adb server."),
                                     QStringLiteral("P"));
    const QCommandLineOption configOpt(QStringLiteral("config"), QStringLiteral("JSON settings of the tablets."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption timingOpt(QStringLiteral("timing"), QStringLiteral("fast or realistic (default)."),
                                       QStringLiteral("KIND"));
    const QCommandLineOption aaptOpt(QStringLiteral("aapt"), QStringLiteral("aapt used to read installed APKs."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption verboseOpt(QStringLiteral("verbose"),
                                        QStringLiteral("Print every request the tablets receive."));
    const QCommandLineOption sysfsOpt(
        QStringLiteral("sysfs"),
        QStringLiteral(
            "Write a USB tree laid out like /sys into DIR (an empty folder, or one written by an earlier "
            "run) with tablet i on port i % 4 + 1 of a four-port hub on port (i / 4) % 4 + 1 of a hub on "
            "root port i / 16 + 1, its serial on the port device. Kestro started with "
            "--usb-sysfs DIR (or KESTRO_USB_SYSFS=DIR) then shows hub position indexes 1 to N with the shipped port mapping "
            "(usb1=1 ... usb5=5). The tree stays when the farm ends."),
        QStringLiteral("DIR"));
    const QCommandLineOption controlOpt(
        QStringLiteral("control"),
        QStringLiteral("Take commands on standard input, one a line: hang I, resume I, unplug I, replug I, add."));
    parser.addOptions({tabletsOpt, portOpt, configOpt, timingOpt, aaptOpt, verboseOpt, sysfsOpt, controlOpt});
    parser.process(app);

    TSimFarmConfig config;
    QString error;
    if (parser.isSet(configOpt) && !LoadSimFarmConfig(parser.value(configOpt), &config, &error)) {
        std::fprintf(stderr, "kestro-simfarm: %s\n", qPrintable(error));
        return 2;
    }
    if (parser.isSet(tabletsOpt))
        config.Count = parser.value(tabletsOpt).toInt();
    if (parser.isSet(timingOpt))
        config.Timing = parser.value(timingOpt) == QLatin1String("fast") ? TSimTiming::Fast() : TSimTiming::Realistic();
    if (config.Count <= 0) {
        std::fprintf(stderr, "kestro-simfarm: give the number of tablets with --tablets N\n");
        return 2;
    }
    quint16 port = 5037;
    if (parser.isSet(portOpt))
        port = quint16(parser.value(portOpt).toUInt());
    else if (!qEnvironmentVariableIsEmpty("ANDROID_ADB_SERVER_PORT"))
        port = quint16(qEnvironmentVariableIntValue("ANDROID_ADB_SERVER_PORT"));

    if (!EnsureServer(port, &error)) {
        std::fprintf(stderr, "kestro-simfarm: no adb server on port %u: %s\n", port, qPrintable(error));
        return 1;
    }

    TSimFarm farm;
    farm.SetVerbose(parser.isSet(verboseOpt));
    if (parser.isSet(aaptOpt))
        farm.SetAaptPath(parser.value(aaptOpt));
    for (int i = 0; i < config.Count; ++i) {
        TSimTabletConfig c = config.ForTablet(i);
        if (parser.isSet(sysfsOpt) && c.Profile.Hub.isEmpty())
            c.Profile.Hub = TSysfsTreeWriter::TabletCascadeHub(i);
        TSimTablet* t = farm.AddTablet(c.Profile, config.Timing, &error);
        if (!t) {
            std::fprintf(stderr, "kestro-simfarm: %s\n", qPrintable(error));
            return 1;
        }
        t->SetFailing(c.Failing);
        t->SetFailPattern(c.FailPattern);
        t->SetHanging(c.Hanging);
        t->SetHangPattern(c.HangPattern);
    }
    // Written before the tablets appear in adb, so a program that sees them finds their ports.
    if (parser.isSet(sysfsOpt)
        && !TSysfsTreeWriter::WriteTabletCascade(parser.value(sysfsOpt), farm.Serials(),
                                                 QStringLiteral("Virtual tablet"), &error)) {
        std::fprintf(stderr, "kestro-simfarm: --sysfs: %s\n", qPrintable(error));
        return 2;
    }
    if (!farm.ConnectAll(port, 120000, &error)) {
        std::fprintf(stderr, "kestro-simfarm: %s\n", qPrintable(error));
        return 1;
    }
    // Before the serials go out: whoever reads them may stop the farm at once.
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    for (const QString& serial : farm.Serials())
        std::printf("%s\n", qPrintable(serial));
    std::fflush(stdout);
    std::fprintf(stderr, "kestro-simfarm: %d tablets on adb server port %u; Ctrl-C stops them\n", config.Count, port);

    if (parser.isSet(controlOpt)) {
        // Blocks on standard input; left behind at exit (it only ever reads).
        std::thread([&farm, config] {
            std::string line;
            while (g_nStopSignal == 0 && std::getline(std::cin, line)) {
                const QString answer = RunControlCommand(farm, config, QString::fromStdString(line));
                std::printf("%s\n", qPrintable(answer));
                std::fflush(stdout);
            }
        }).detach();
    }

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [] {
        if (g_nStopSignal != 0)
            QCoreApplication::quit();
    });
    poll.start(100);
    app.exec();
    farm.DisconnectAll();
    return 0;
}
