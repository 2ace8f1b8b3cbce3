/*
 * Implements the tablet shell's system commands getprop, dumpsys, df, input, screencap, reboot and
 * wm. Each receives argv with the command name at argv[0], the I/O streams and the shell context,
 * and returns an exit status. Most read ctx.Tablet and print fixed text filled with its values.
 * input presses keys on the tablet, and reboot leaves flags in ctx.Result for the caller. File
 * access goes through ctx.Fs, which maps device paths to host paths. AddSystemCommands registers
 * all seven in the command table.
 */
#include "simfarm/SimShellCommands.h"

#include "simfarm/SimShell.h"
#include "simfarm/SimTablet.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>

namespace simshell {

namespace {

// Numbers pass through unchanged. Names may carry a KEYCODE_ prefix and are case-sensitive, and
// unknown names give -1. Examples: "KEYCODE_HOME" gives 3, "66" gives 66, and "home" gives -1.
int KeyCodeOf(const QString& strKey)
{
    static const QHash<QString, int> names = {
        {QStringLiteral("HOME"), 3},         {QStringLiteral("BACK"), 4},    {QStringLiteral("VOLUME_UP"), 24},
        {QStringLiteral("VOLUME_DOWN"), 25}, {QStringLiteral("POWER"), 26},  {QStringLiteral("ENTER"), 66},
        {QStringLiteral("MENU"), 82},        {QStringLiteral("SLEEP"), 223}, {QStringLiteral("WAKEUP"), 224},
    };
    bool ok = false;
    const int n = strKey.toInt(&ok);
    if (ok)
        return n;
    QString name = strKey;
    if (name.startsWith(QLatin1String("KEYCODE_")))
        name = name.mid(8);
    return names.value(name, -1);
}

// Divides by 1024 at most three times, moving through K, M, G and T. Values under 10 keep one
// decimal; larger ones are rounded. Example: 2999516 KB becomes 2929.2 and then 2.86, printed
// "2.9G"; 852 stays "852K".
QString HumanSize(qint64 kb)
{
    double v = double(kb);
    const char* units = "KMGT";
    int u = 0;
    while (v >= 1024 && u < 3) {
        v /= 1024;
        ++u;
    }
    return v < 10 ? QString::number(v, 'f', 1) + QLatin1Char(units[u])
                  : QString::number(qRound64(v)) + QLatin1Char(units[u]);
}

// Sums the sizes of every file under the host directory, including hidden and system files,
// recursively. A directory that does not exist yields 0.
qint64 TreeBytes(const QString& hostDir)
{
    qint64 total = 0;
    QDirIterator it(hostDir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

// With no name, prints every property as "[key]: [value]" in key order, since QMap sorts by key.
// With a name, an empty value falls back to argv[2] when given; otherwise an empty line is
// printed.
int CmdGetprop(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    if (argv.size() < 2) {
        const QMap<QString, QString> props = ctx.Tablet.Props();
        for (auto it = props.constBegin(); it != props.constEnd(); ++it)
            io.Print(QStringLiteral("[%1]: [%2]\n").arg(it.key(), it.value()));
        return 0;
    }
    QString value = ctx.Tablet.Prop(argv[1]);
    if (value.isEmpty() && argv.size() > 2)
        value = argv[2];
    io.Print(value + QLatin1Char('\n'));
    return 0;
}

// Without arguments it lists the services. A name other than package or battery prints "Can't find
// service" yet returns 0.
int CmdDumpsys(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    if (argv.size() < 2) {
        io.Print(QStringLiteral("Currently running services:\n  activity\n  battery\n  package\n  window\n"));
        return 0;
    }
    if (argv[1] == QLatin1String("package"))
        return DumpsysPackage(argv.mid(2), io, ctx);
    if (argv[1] != QLatin1String("battery")) {
        io.Print(QStringLiteral("Can't find service: %1\n").arg(argv[1]));
        return 0;
    }
    const int level = ctx.Tablet.BatteryLevel();
    io.Print(QStringLiteral("Current Battery Service state:\n"
                            "  AC powered: false\n"
                            "  USB powered: true\n"
                            "  Wireless powered: false\n"
                            "  Max charging current: 500000\n"
                            "  Max charging voltage: 5000000\n"
                            "  Charge counter: %1\n"
                            "  status: %2\n"
                            "  health: 2\n"
                            "  present: true\n"
                            "  level: %3\n"
                            "  scale: 100\n"
                            "  voltage: %4\n"
                            "  temperature: 285\n"
                            "  technology: Li-ion\n")
                 .arg(level * 70000)
                 .arg(level >= 100 ? 5 : 2)
                 .arg(level)
                 .arg(3600 + level * 6));
    return 0;
}

// /data and /storage/emulated use the tablet's total, and their used figure adds the sdcard and
// tmp host trees (bytes / 1024) to the tablet's own, capped at the total. The other rows are
// fixed.
int CmdDf(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    const TToyOptions o = ToyParse(argv, QStringLiteral("hHkaP"), QStringLiteral("t"));
    const qint64 total = ctx.Tablet.StorageTotalKb();
    const qint64 used = qMin(total, ctx.Tablet.StorageUsedKb() + TreeBytes(ctx.Fs.SdcardHostPath()) / 1024
                                        + TreeBytes(ctx.Fs.TmpHostPath()) / 1024);
    struct TRow
    {
        QString Fs;
        qint64 Size, Used;
        QString Mount;
    };
    const QList<TRow> rows = {
        {QStringLiteral("/dev/root"), 2999516, 2459764, QStringLiteral("/")},
        {QStringLiteral("tmpfs"), 1418024, 852, QStringLiteral("/dev")},
        {QStringLiteral("tmpfs"), 1418024, 0, QStringLiteral("/mnt")},
        {QStringLiteral("/dev/block/dm-1"), 1523136, 1051580, QStringLiteral("/vendor")},
        {QStringLiteral("/dev/block/dm-2"), total, used, QStringLiteral("/data")},
        {QStringLiteral("/data/media"), total, used, QStringLiteral("/storage/emulated")},
    };
    const bool human = o.Has('h');
    io.Print(human ? QStringLiteral("Filesystem       Size  Used Avail Use% Mounted on\n")
                   : QStringLiteral("Filesystem       1K-blocks    Used Available Use% Mounted on\n"));
    for (const TRow& r : rows) {
        // With path arguments, a row is printed only if some path equals its mount or lies under
        // it. "/" is matched by its own prefix rather than "//", so it matches every absolute
        // path.
        if (!o.Args.isEmpty()) {
            bool wanted = false;
            for (const QString& a : o.Args)
                if (ctx.Abs(a) == r.Mount
                    || ctx.Abs(a).startsWith(r.Mount == QLatin1String("/") ? r.Mount : r.Mount + QLatin1Char('/')))
                    wanted = true;
            if (!wanted)
                continue;
        }
        const qint64 avail = r.Size - r.Used;
        // Rounds up: 1 KB used of 3 gives (100 + 2) / 3 = 34%. A zero size gives 0.
        const int pct = r.Size > 0 ? int((r.Used * 100 + r.Size - 1) / r.Size) : 0;
        if (human)
            io.Print(QStringLiteral("%1 %2 %3 %4 %5% %6\n")
                         .arg(r.Fs, -16)
                         .arg(HumanSize(r.Size), 5)
                         .arg(HumanSize(r.Used), 5)
                         .arg(HumanSize(avail), 5)
                         .arg(pct, 3)
                         .arg(r.Mount));
        else
            io.Print(QStringLiteral("%1 %2 %3 %4 %5% %6\n")
                         .arg(r.Fs, -16)
                         .arg(r.Size, 9)
                         .arg(r.Used, 7)
                         .arg(avail, 9)
                         .arg(pct, 3)
                         .arg(r.Mount));
    }
    return 0;
}

// keyevent presses each key in order and drops --longpress wherever it appears. tap, swipe and
// text are accepted, do nothing, and return 0. An unknown command prints the error on stderr and
// the usage on stdout, returning 1.
int CmdInput(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    static const QString usage =
        QStringLiteral("Usage: input [<source>] <command> [<arg>...]\n\n"
                       "The commands and default sources are:\n"
                       "      text <string> (Default: touchscreen)\n"
                       "      keyevent [--longpress] <key code number or name> ... (Default: keyboard)\n"
                       "      tap <x> <y> (Default: touchscreen)\n"
                       "      swipe <x1> <y1> <x2> <y2> [duration(ms)] (Default: touchscreen)\n");
    if (argv.size() < 2) {
        io.Print(usage);
        return 1;
    }
    if (argv[1] == QLatin1String("keyevent")) {
        QStringList keys = argv.mid(2);
        keys.removeAll(QStringLiteral("--longpress"));
        if (keys.isEmpty()) {
            io.Print(usage);
            return 1;
        }
        for (const QString& k : keys) {
            // Android sends unknown names as KEYCODE_UNKNOWN, silently.
            ctx.Tablet.PressKey(qMax(0, KeyCodeOf(k)));
        }
        return 0;
    }
    if (argv[1] == QLatin1String("tap") || argv[1] == QLatin1String("swipe") || argv[1] == QLatin1String("text"))
        return 0;
    io.Error(QStringLiteral("Error: Unknown command: %1\n").arg(argv[1]));
    io.Print(usage);
    return 1;
}

// PNG is chosen by -p or a name ending in ".png". Otherwise the output is three native-order
// 32-bit values (width, height, 1) followed by the RGBA8888 pixels. RGBA8888 rows take four bytes
// per pixel, which is always 4-byte aligned, so there is no row padding. -h prints usage on stderr
// and returns 0.
int CmdScreencap(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    const TToyOptions o = ToyParse(argv, QStringLiteral("phj"), QStringLiteral("d"));
    if (o.Has('h')) {
        io.Error(QStringLiteral("usage: screencap [-hp] [-d display-id] [FILENAME]\n"));
        return 0;
    }
    const QString file = o.Args.value(0);
    const bool png = o.Has('p') || file.endsWith(QLatin1String(".png"));
    QByteArray data;
    if (png)
        data = ctx.Tablet.ScreenshotPng();
    else {
        const QImage img = ctx.Tablet.Screen().convertToFormat(QImage::Format_RGBA8888);
        for (quint32 v : {quint32(img.width()), quint32(img.height()), quint32(1)})
            data.append(reinterpret_cast<const char*>(&v), 4);
        data.append(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
    }
    // With no file name, the bytes go straight to stdout.
    if (file.isEmpty()) {
        io.Out.Write(data);
        return 0;
    }
    const QString abs = ctx.Abs(file);
    const QString host = ctx.Fs.WritableHostPath(abs);
    QFile f(host);
    // The write fails when there is no writable host path (the message gives DeniedReason), when
    // the parent is not a directory, when the target is a directory, or when the open fails. Apart
    // from the first case, each reports "No such file or directory".
    if (host.isEmpty() || ctx.Fs.Lookup(TSimFileSystem::ParentOf(abs)).Kind != TSimFileSystem::TKind::Dir
        || ctx.Fs.Lookup(abs).Kind == TSimFileSystem::TKind::Dir
        || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        io.Error(
            QStringLiteral("Error opening file: %1 (%2)\n")
                .arg(file, host.isEmpty() ? ctx.Fs.DeniedReason(abs) : QStringLiteral("No such file or directory")));
        return 1;
    }
    f.write(data);
    return 0;
}

// -p requests power-off, anything else a reboot. -f and -n are accepted and have no effect.
int CmdReboot(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    const TToyOptions o = ToyParse(argv, QStringLiteral("fnp"));
    if (o.Has('p'))
        ctx.Result.PowerOff = true;
    else
        ctx.Result.Reboot = true;
    return 0;
}

// size reports the profile's screen size and density a fixed 240. Other subcommands print nothing
// and return 0.
int CmdWm(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    const QSize s = ctx.Tablet.Profile().ScreenSize;
    if (argv.value(1) == QLatin1String("size"))
        io.Print(QStringLiteral("Physical size: %1x%2\n").arg(s.width()).arg(s.height()));
    else if (argv.value(1) == QLatin1String("density"))
        io.Print(QStringLiteral("Physical density: 240\n"));
    return 0;
}

}  // namespace

void AddSystemCommands(TCommandTable& table)
{
    table.insert(QStringLiteral("getprop"), &CmdGetprop);
    table.insert(QStringLiteral("dumpsys"), &CmdDumpsys);
    table.insert(QStringLiteral("df"), &CmdDf);
    table.insert(QStringLiteral("input"), &CmdInput);
    table.insert(QStringLiteral("screencap"), &CmdScreencap);
    table.insert(QStringLiteral("reboot"), &CmdReboot);
    table.insert(QStringLiteral("wm"), &CmdWm);
}

}  // namespace simshell
