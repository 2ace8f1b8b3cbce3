/*
 * The shell's own small commands, each a function that AddBuiltins enters by name in the command
 * table. They print through the io streams and change the session only through ctx: exit sets the
 * end flag and the status, and cd sets the working folder. Their exit statuses and messages follow
 * Android's sh.
 */
#include "simfarm/SimShellCommands.h"

#include <QThread>

namespace simshell {

namespace {

int CmdTrue(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    return 0;
}

int CmdFalse(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    return 1;
}

// With no operand the status stays the last command's $?. An operand goes through QString::toInt,
// so "exit 3" ends the script with 3 and "exit abc" ends it with 0.
int CmdExit(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    ctx.Exit = true;
    ctx.Status = argv.size() > 1 ? argv[1].toInt() : ctx.Status;
    return ctx.Status;
}

int CmdEcho(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    QStringList args = argv.mid(1);
    // Any run of leading -n, -e and -E words is consumed, in any order. Only -n changes the
    // output, by dropping the trailing newline, and escapes are never interpreted. A combined word
    // such as "-ne" is not an option and prints as text.
    bool newline = true;
    while (!args.isEmpty()
           && (args[0] == QLatin1String("-n") || args[0] == QLatin1String("-e") || args[0] == QLatin1String("-E"))) {
        if (args[0] == QLatin1String("-n"))
            newline = false;
        args.removeFirst();
    }
    io.Print(args.join(QLatin1Char(' ')) + (newline ? QStringLiteral("\n") : QString()));
    return 0;
}

int CmdCd(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    // With no operand the target is "/". A relative target resolves against the current folder, so
    // cwd "/sdcard" with "Download" gives "/sdcard/Download". Anything that is not a directory, a
    // file included, fails with status 2 and leaves the working folder as it was.
    const QString target = argv.size() > 1 ? argv[1] : QStringLiteral("/");
    const QString abs = ctx.Abs(target);
    if (ctx.Fs.Lookup(abs).Kind != TSimFileSystem::TKind::Dir) {
        io.Error(kSh + QStringLiteral(": cd: %1: No such file or directory\n").arg(target));
        return 2;
    }
    ctx.Cwd = abs;
    return 0;
}

int CmdPwd(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    io.Print(ctx.Cwd + QLatin1Char('\n'));
    return 0;
}

int CmdId(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    io.Print(QStringLiteral("uid=2000(shell) gid=2000(shell) groups=2000(shell),1004(input),1007(log),1011(adb),"
                            "1015(sdcard_rw),1028(sdcard_r),3001(net_bt_admin),3002(net_bt),3003(inet),"
                            "3006(net_bw_stats),3009(readproc),3011(uhid) context=u:r:shell:s0\n"));
    return 0;
}

int CmdWhoami(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    io.Print(QStringLiteral("shell\n"));
    return 0;
}

int CmdUname(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    // Only "-a" is looked at; every other flag gives the short form.
    io.Print(argv.contains(QStringLiteral("-a")) ? QStringLiteral("Linux localhost 4.14.116 #1 SMP PREEMPT aarch64\n")
                                                 : QStringLiteral("Linux\n"));
    return 0;
}

int CmdSleep(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    // The seconds may be fractional and are clamped to 0..60. So "sleep 0.5" blocks this thread
    // for 500 ms, "sleep 90" blocks it for only 60 s, and a non-numeric operand reads as 0.
    const double s = argv.size() > 1 ? argv[1].toDouble() : 0;
    QThread::msleep(ulong(qBound(0.0, s, 60.0) * 1000));
    return 0;
}

}  // namespace

void AddBuiltins(TCommandTable& table)
{
    table.insert(QStringLiteral("echo"), &CmdEcho);
    table.insert(QStringLiteral("true"), &CmdTrue);
    table.insert(QStringLiteral(":"), &CmdTrue);
    table.insert(QStringLiteral("false"), &CmdFalse);
    table.insert(QStringLiteral("exit"), &CmdExit);
    table.insert(QStringLiteral("cd"), &CmdCd);
    table.insert(QStringLiteral("pwd"), &CmdPwd);
    table.insert(QStringLiteral("id"), &CmdId);
    table.insert(QStringLiteral("whoami"), &CmdWhoami);
    table.insert(QStringLiteral("uname"), &CmdUname);
    table.insert(QStringLiteral("sleep"), &CmdSleep);
    // sync maps to the same do-nothing function as true and ":".
    table.insert(QStringLiteral("sync"), &CmdTrue);
}

}  // namespace simshell
