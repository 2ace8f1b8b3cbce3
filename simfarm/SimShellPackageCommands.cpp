#include "simfarm/SimShellCommands.h"

#include "simfarm/SimTablet.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace simshell {

namespace {

QString ReadApkPackage(const QString& aaptPath, const QString& hostApk, QString* pError)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(aaptPath, {QStringLiteral("dump"), QStringLiteral("badging"), hostApk});
    if (!p.waitForStarted(30000)) {
        *pError = QStringLiteral("aapt could not be started");
        return {};
    }
    p.closeWriteChannel();
    p.waitForFinished(120000);
    const QString out = QString::fromUtf8(p.readAll());
    static const QRegularExpression re(QStringLiteral("^package: name='([^']+)'"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(out);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !m.hasMatch()) {
        *pError = out.trimmed();
        return {};
    }
    return m.captured(1);
}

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
        const TSimFileSystem::TNode n = ctx.Fs.Lookup(ctx.Abs(path));
        if (n.Kind != TSimFileSystem::TKind::File) {
            io.Error(QStringLiteral("Error: Unable to open file: %1\nConsider using a file under /data/local/tmp/\n"
                                    "Error: Can't open file: %1\n")
                         .arg(path));
            return 1;
        }
        hostApk = n.HostPath;
    }
    const QString session =
        QStringLiteral("/data/app/vmdl%1.tmp/base.apk").arg(QRandomGenerator::global()->bounded(100000000, 999999999));
    QString error;
    const QString package = ReadApkPackage(ctx.Tablet.AaptPath(), hostApk, &error);
    if (!tempCopy.isEmpty())
        QFile::remove(tempCopy);
    if (package.isEmpty()) {
        io.Print(
            QStringLiteral("Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to parse %1: Failed to load asset path %1]\n")
                .arg(session));
        return 1;
    }
    if (!replace && ctx.Tablet.HasPackage(package)) {
        io.Print(QStringLiteral(
                     "Failure [INSTALL_FAILED_ALREADY_EXISTS: Attempt to re-install %1 without first uninstalling.]\n")
                     .arg(package));
        return 1;
    }
    ctx.Tablet.AddPackage(package);
    io.Print(QStringLiteral("Success\n"));
    return 0;
}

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

int PmList(const QStringList& args, const TIo& io, TShellContext& ctx)
{
    if (args.isEmpty() || args[0] != QLatin1String("packages")) {
        io.Error(QStringLiteral("Error: unknown list type '%1'\n").arg(args.value(0)));
        return 1;
    }
    bool third = false, system = false, paths = false;
    QString filter;
    for (const QString& a : args.mid(1)) {
        if (a == QLatin1String("-3"))
            third = true;
        else if (a == QLatin1String("-s"))
            system = true;
        else if (a == QLatin1String("-f"))
            paths = true;
        else if (!a.startsWith(QLatin1Char('-')))
            filter = a;
    }
    static const QStringList systemPackages = {
        QStringLiteral("android"),
        QStringLiteral("com.android.settings"),
        QStringLiteral("com.android.systemui"),
        QStringLiteral("com.android.shell"),
        QStringLiteral("com.android.providers.settings"),
        QStringLiteral("com.android.launcher3"),
        QStringLiteral("com.android.packageinstaller"),
    };
    QStringList list;
    if (!third)
        list += systemPackages;
    if (!system)
        list += ctx.Tablet.Packages();
    for (const QString& p : list) {
        if (!filter.isEmpty() && !p.contains(filter))
            continue;
        const bool sys = systemPackages.contains(p);
        io.Print(paths ? QStringLiteral("package:%1=%2\n")
                             .arg(sys ? QStringLiteral("/system/app/%1/%1.apk").arg(p)
                                      : QStringLiteral("/data/app/%1-1/base.apk").arg(p),
                                  p)
                       : QStringLiteral("package:%1\n").arg(p));
    }
    return 0;
}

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

void AddPackageCommands(TCommandTable& table)
{
    table.insert(QStringLiteral("pm"), &CmdPm);
    table.insert(QStringLiteral("cmd"), &CmdCmd);
}

}  // namespace simshell
