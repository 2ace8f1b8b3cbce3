/*
 * Emulates the package manager commands `pm` and `cmd package`, and the package part of `dumpsys`,
 * on a simulated tablet. CmdPm and CmdCmd strip their prefixes and hand the rest to Pm, which
 * dispatches install, uninstall, list and path. Install runs aapt's badging dump on a host copy of
 * the APK to learn its package name and version code, then checks them against the tablet's
 * package registry before recording the package. A fixed set of system packages is merged into
 * listings and dumps, with the SDK level standing as their version code. All other packages come
 * from the tablet.
 */
#include "simfarm/SimShellCommands.h"

#include "simfarm/SimTablet.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <optional>

namespace simshell {

namespace {

// What aapt's badging says of an APK: its package and version code (versionCode=''
// installs as 0).
struct TApkBadging
{
    QString Package;
    qint64 VersionCode = 0;
};

std::optional<TApkBadging> ReadApkBadging(const QString& aaptPath, const QString& hostApk, QString* pError)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(aaptPath, {QStringLiteral("dump"), QStringLiteral("badging"), hostApk});
    if (!p.waitForStarted(30000)) {
        *pError = QStringLiteral("aapt could not be started");
        return std::nullopt;
    }
    // Closing stdin means aapt sees end of input at once if it reads from it.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const QString out = QString::fromUtf8(p.readAll());
    // MultilineOption lets ^ match at any line start, so the package line is found even when other
    // lines precede it. The static regex is compiled once.
    static const QRegularExpression re(QStringLiteral("^package: name='([^']+)' versionCode='(\\d*)'"),
                                       QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(out);
    // A match alone is not enough: a crash or non-zero exit also fails, and the raw merged output
    // becomes the error text. pError must be non-null.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !m.hasMatch()) {
        *pError = out.trimmed();
        return std::nullopt;
    }
    return TApkBadging{m.captured(1), m.captured(2).toLongLong()};
}

// The system's own packages, present on every tablet at the release's API level.
const QStringList& SystemPackages()
{
    // Built once. Its order is the order `pm list packages` prints these names, ahead of the
    // tablet's own packages.
    static const QStringList packages = {
        QStringLiteral("android"),
        QStringLiteral("com.android.settings"),
        QStringLiteral("com.android.systemui"),
        QStringLiteral("com.android.shell"),
        QStringLiteral("com.android.providers.settings"),
        QStringLiteral("com.android.launcher3"),
        QStringLiteral("com.android.packageinstaller"),
    };
    return packages;
}

// Reads ro.build.version.sdk. A value that is not a number gives 0 through toInt.
int SdkLevel(const TShellContext& ctx)
{
    return ctx.Tablet.Prop(QStringLiteral("ro.build.version.sdk")).toInt();
}

// System package names report the SDK level, so "android" reads 30 on a tablet whose sdk property
// is 30. Any other name goes to the tablet, and an empty result is what DumpsysPackage reports as
// not found.
std::optional<qint64> VersionCodeOf(const QString& package, const TShellContext& ctx)
{
    if (SystemPackages().contains(package))
        return SdkLevel(ctx);
    return ctx.Tablet.VersionCodeOf(package);
}

// Option parsing: -r allows replacing, and -S N marks a streamed install (N only selects stdin).
// -i, --user, --install-reason and -p swallow their value. Other dashed words are skipped, and the
// last bare word is the path. Example: `pm install -r -i com.x app.apk` sets replace and path
// "app.apk".
int PmInstall(const QStringList& args, const TIo& io, TShellContext& ctx)
{
    bool replace = false;
    qint64 streamedSize = -1;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-r"))
            replace = true;
        else if (a == QLatin1String("-S") && i + 1 < args.size())
            streamedSize = args[++i].toLongLong();
        else if ((a == QLatin1String("-i") || a == QLatin1String("--user") || a == QLatin1String("--install-reason")
                  || a == QLatin1String("-p"))
                 && i + 1 < args.size())
            ++i;
        else if (a.startsWith(QLatin1Char('-')))
            continue;
        else
            path = a;
    }
    QString hostApk;
    QString tempCopy;
    // Stdin is the source when -S was given, no path was given, or the path is "-". If the shell
    // already holds the piped bytes in a host file (StdinHost), that file is used. Otherwise io.In
    // is written to a temp file numbered by NextStreamId, which is removed once aapt has run.
    if (streamedSize >= 0 || path.isEmpty() || path == QLatin1String("-")) {
        if (!ctx.StdinHost.isEmpty())
            hostApk = ctx.StdinHost;
        else {
            tempCopy = ctx.Fs.PrivateHostPath() + QStringLiteral("/stdin-%1.apk").arg(ctx.Tablet.NextStreamId());
            QFile f(tempCopy);
            if (f.open(QIODevice::WriteOnly))
                f.write(io.In);
            hostApk = tempCopy;
        }
    } else {
        // The device path is made absolute against the working directory and must name a regular
        // file. A directory or a missing entry prints the two-line error and returns 1.
        const TSimFileSystem::TNode n = ctx.Fs.Lookup(ctx.Abs(path));
        if (n.Kind != TSimFileSystem::TKind::File) {
            io.Error(QStringLiteral("Error: Unable to open file: %1\nConsider using a file under /data/local/tmp/\n"
                                    "Error: Can't open file: %1\n")
                         .arg(path));
            return 1;
        }
        hostApk = n.HostPath;
    }
    // The session name only appears in the parse-failure message. bounded() excludes its upper
    // bound, so the number always has nine digits.
    const QString session =
        QStringLiteral("/data/app/vmdl%1.tmp/base.apk").arg(QRandomGenerator::global()->bounded(100000000, 999999999));
    QString error;
    const std::optional<TApkBadging> apk = ReadApkBadging(ctx.Tablet.AaptPath(), hostApk, &error);
    // The temp copy is deleted whether or not aapt succeeded.
    if (!tempCopy.isEmpty())
        QFile::remove(tempCopy);
    if (!apk) {
        io.Print(
            QStringLiteral("Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to parse %1: Failed to load asset path %1]\n")
                .arg(session));
        return 1;
    }
    const QString& package = apk->Package;
    // Without -r an installed package fails even when the new APK has the same version.
    if (!replace && ctx.Tablet.HasPackage(package)) {
        io.Print(QStringLiteral(
                     "Failure [INSTALL_FAILED_ALREADY_EXISTS: Attempt to re-install %1 without first uninstalling.]\n")
                     .arg(package));
        return 1;
    }
    // pm install -r keeps the same version or a newer one; an older one needs -d and a
    // debuggable app, which nothing here asks for.
    const std::optional<qint64> installed = ctx.Tablet.VersionCodeOf(package);
    // Example: installed 5, APK 3 gives a downgrade failure; installed 5, APK 5 or 7 goes through.
    if (installed && *installed > apk->VersionCode) {
        io.Print(QStringLiteral("Failure [INSTALL_FAILED_VERSION_DOWNGRADE]\n"));
        return 1;
    }
    ctx.Tablet.AddPackage(package, apk->VersionCode);
    io.Print(QStringLiteral("Success\n"));
    return 0;
}

// The last bare word is the package, and --user swallows its value. A missing name is reported on
// stderr, while a package RemovePackage refuses is reported on stdout; both return 1.
int PmUninstall(const QStringList& args, const TIo& io, TShellContext& ctx)
{
    QString package;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--user") && i + 1 < args.size())
            ++i;
        else if (!args[i].startsWith(QLatin1Char('-')))
            package = args[i];
    }
    if (package.isEmpty()) {
        io.Error(QStringLiteral("Error: package name not specified\n"));
        return 1;
    }
    if (!ctx.Tablet.RemovePackage(package)) {
        io.Print(QStringLiteral("Failure [DELETE_FAILED_INTERNAL_ERROR]\n"));
        return 1;
    }
    io.Print(QStringLiteral("Success\n"));
    return 0;
}

// Only the "packages" list type exists. -3 drops system packages and -s drops the tablet's, so
// both together list nothing. -f puts the APK path before "=", --show-versioncode appends the
// code, and a bare word filters by substring. Example: `pm list packages -f -3 foo` with
// com.foo.app installed prints "package:/data/app/com.foo.app-1/base.apk=com.foo.app".
int PmList(const QStringList& args, const TIo& io, TShellContext& ctx)
{
    if (args.isEmpty() || args[0] != QLatin1String("packages")) {
        io.Error(QStringLiteral("Error: unknown list type '%1'\n").arg(args.value(0)));
        return 1;
    }
    bool third = false, system = false, paths = false, codes = false;
    QString filter;
    for (const QString& a : args.mid(1)) {
        if (a == QLatin1String("--show-versioncode")) {
            // Android 9 brought the option; the older pm refuses it, on its standard
            // output, with the status -1.
            if (SdkLevel(ctx) < 28) {
                io.Print(QStringLiteral("Error: Unknown option: %1\n").arg(a));
                // 255 is -1 as an 8-bit exit status.
                return 255;
            }
            codes = true;
        } else if (a == QLatin1String("-3"))
            third = true;
        else if (a == QLatin1String("-s"))
            system = true;
        else if (a == QLatin1String("-f"))
            paths = true;
        else if (!a.startsWith(QLatin1Char('-')))
            filter = a;
    }
    const QStringList& systemPackages = SystemPackages();
    QStringList list;
    if (!third)
        list += systemPackages;
    if (!system)
        list += ctx.Tablet.Packages();
    for (const QString& p : list) {
        if (!filter.isEmpty() && !p.contains(filter))
            continue;
        const bool sys = systemPackages.contains(p);
        QString line = paths ? QStringLiteral("package:%1=%2")
                                   .arg(sys ? QStringLiteral("/system/app/%1/%1.apk").arg(p)
                                            : QStringLiteral("/data/app/%1-1/base.apk").arg(p),
                                        p)
                             : QStringLiteral("package:%1").arg(p);
        if (codes)
            line += QStringLiteral(" versionCode:%1").arg(VersionCodeOf(p, ctx).value_or(0));
        io.Print(line + QLatin1Char('\n'));
    }
    return 0;
}

// self prefixes the unknown-command message, and both callers pass an empty string. "path" prints
// nothing and returns 1 for any name HasPackage rejects. An empty subcommand prints a one-entry
// help and returns 0.
int Pm(const QStringList& args, const TIo& io, const QString& self, TShellContext& ctx)
{
    const QString sub = args.value(0);
    if (sub == QLatin1String("install"))
        return PmInstall(args.mid(1), io, ctx);
    if (sub == QLatin1String("uninstall"))
        return PmUninstall(args.mid(1), io, ctx);
    if (sub == QLatin1String("list"))
        return PmList(args.mid(1), io, ctx);
    if (sub == QLatin1String("path")) {
        if (!ctx.Tablet.HasPackage(args.value(1)))
            return 1;
        io.Print(QStringLiteral("package:/data/app/%1-1/base.apk\n").arg(args.value(1)));
        return 0;
    }
    if (sub.isEmpty()) {
        io.Print(QStringLiteral("Package manager (package) commands:\n  help\n    Print this help text.\n"));
        return 0;
    }
    io.Error(QStringLiteral("%1Unknown command: %2\n").arg(self, sub));
    return 1;
}

int CmdPm(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    return Pm(argv.mid(1), io, {}, ctx);
}

// Only the package service exists here. No service, or any other name, returns 20 with a message
// on stderr.
int CmdCmd(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    if (argv.size() < 2) {
        io.Error(QStringLiteral("cmd: No service specified; use -l to list all services\n"));
        return 20;
    }
    if (argv[1] == QLatin1String("package"))
        return Pm(argv.mid(2), io, {}, ctx);
    io.Error(QStringLiteral("cmd: Can't find service: %1\n").arg(argv[1]));
    return 20;
}

}  // namespace

// An empty or unknown name prints "Unable to find package" but still returns 0. All identifiers
// below derive from qHash of the name, so a given name is dumped the same way each time.
int DumpsysPackage(const QStringList& args, const TIo& io, TShellContext& ctx)
{
    // "dumpsys package NAME": among much else, the package's own entry in the
    // "Packages:" section, the part that tells its version.
    const QString package = args.value(0);
    const std::optional<qint64> code = VersionCodeOf(package, ctx);
    if (package.isEmpty() || !code) {
        io.Print(QStringLiteral("Unable to find package: %1\n").arg(package));
        return 0;
    }
    const bool sys = SystemPackages().contains(package);
    const QString codePath =
        sys ? QStringLiteral("/system/app/%1").arg(package) : QStringLiteral("/data/app/%1-1").arg(package);
    // Shifts of 0, 4, 8 and 12 bits give four hex ids from one hash. Each .arg fills the lowest %n
    // still left, so the chain fills %1–%3, then %4 (1 or 50), %5, %6, %7 with %8, and %9–%11 in
    // turn. userId is 1000 for system packages and otherwise 10000 plus hash mod 5000: hash 12345
    // gives 10000 + 2345 = 12345.
    const uint hash = qHash(package);
    io.Print(QStringLiteral("Activity Resolver Table:\n"
                            "  Non-Data Actions:\n"
                            "      android.intent.action.MAIN:\n"
                            "        %1 %2/.MainActivity filter %3\n"
                            "\n"
                            "Key Set Manager:\n"
                            "  [%2]\n"
                            "      Signing KeySets: %4\n"
                            "\n"
                            "Packages:\n"
                            "  Package [%2] (%5):\n"
                            "    userId=%6\n"
                            "    pkg=Package{%7 %2}\n"
                            "    codePath=%8\n"
                            "    resourcePath=%8\n"
                            "    versionCode=%9 minSdk=21 targetSdk=%10\n"
                            "    flags=[ %11HAS_CODE ALLOW_CLEAR_USER_DATA ALLOW_BACKUP ]\n"
                            "\n")
                 .arg(QString::number(hash % 0xfffffff, 16), package, QString::number((hash >> 4) % 0xfffffff, 16))
                 .arg(sys ? 1 : 50)
                 .arg(QString::number((hash >> 8) % 0xfffffff, 16))
                 .arg(sys ? 1000 : 10000 + int(hash % 5000))
                 .arg(QString::number((hash >> 12) % 0xfffffff, 16), codePath)
                 .arg(*code)
                 .arg(SdkLevel(ctx))
                 .arg(sys ? QStringLiteral("SYSTEM ") : QString()));
    return 0;
}

// dumpsys package reaches DumpsysPackage through the system command table, not from here.
void AddPackageCommands(TCommandTable& table)
{
    table.insert(QStringLiteral("pm"), &CmdPm);
    table.insert(QStringLiteral("cmd"), &CmdCmd);
}

}  // namespace simshell
