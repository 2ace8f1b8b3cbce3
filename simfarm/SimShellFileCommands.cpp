/*
 * The file commands cat, ls, mkdir, rm and touch, working on the tablet's file system. Each
 * resolves its operands against the session's folder with ctx.Abs, looks them up as nodes, and
 * acts on the host files behind them through Qt. They create files only through WritableHostPath,
 * and when that is empty DeniedReason supplies the message. Each carries on past a failed operand
 * and returns 1 if any failed, with toybox's wording on the error stream.
 */
#include "simfarm/SimShellCommands.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace simshell {

namespace {

int CmdCat(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    // The u and v flags are accepted, so they are not taken as file names, and they change
    // nothing.
    const TToyOptions o = ToyParse(argv, QStringLiteral("uv"));
    // With no operands standard input is copied, as it is for an operand "-" anywhere in the list.
    if (o.Args.isEmpty()) {
        io.Out.Write(io.In);
        return 0;
    }
    int rc = 0;
    for (const QString& a : o.Args) {
        if (a == QLatin1String("-")) {
            io.Out.Write(io.In);
            continue;
        }
        const TSimFileSystem::TNode n = ctx.Fs.Lookup(ctx.Abs(a));
        // A node of kind Null prints nothing and is no error.
        if (n.Kind == TSimFileSystem::TKind::Null)
            continue;
        if (n.Kind == TSimFileSystem::TKind::Dir) {
            io.Error(QStringLiteral("cat: %1: Is a directory\n").arg(a));
            rc = 1;
            continue;
        }
        QFile f(n.HostPath);
        // Any other kind that is not a file, or a host file that cannot be opened, reports "No
        // such file or directory".
        if (n.Kind != TSimFileSystem::TKind::File || !f.open(QIODevice::ReadOnly)) {
            io.Error(QStringLiteral("cat: %1: No such file or directory\n").arg(a));
            rc = 1;
            continue;
        }
        io.Out.Write(f.readAll());
    }
    return rc;
}

int CmdLs(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    // Of the accepted flags only d, l, a and A change the output; the rest are taken so they are
    // not read as paths. With no operand "." is listed.
    const TToyOptions o = ToyParse(argv, QStringLiteral("aAld1hsStrcu"));
    QStringList args = o.Args.isEmpty() ? QStringList{QStringLiteral(".")} : o.Args;
    int rc = 0;
    QStringList files;
    QStringList dirs;
    // Missing operands are reported at once. The rest split into plain entries, printed first, and
    // directories, whose content is listed afterwards unless -d lists them as entries.
    for (const QString& a : args) {
        const TSimFileSystem::TNode n = ctx.Fs.Lookup(ctx.Abs(a));
        if (n.Kind == TSimFileSystem::TKind::None) {
            io.Error(QStringLiteral("ls: %1: No such file or directory\n").arg(a));
            rc = 1;
        } else if (n.Kind == TSimFileSystem::TKind::Dir && !o.Has('d'))
            dirs.append(a);
        else
            files.append(a);
    }
    // An -l line holds a fixed mode, the link count 2 for directories and 1 otherwise, owner root
    // and group sdcard_rw, and the size right-aligned in 8 columns. The size is 4096 for
    // directories and otherwise the host file's size. The time is the host file's, or now when the
    // node has no host file.
    auto line = [&](const QString& shown, const QString& abs) {
        if (!o.Has('l'))
            return shown + QLatin1Char('\n');
        const TSimFileSystem::TNode n = ctx.Fs.Lookup(abs);
        const bool dir = n.Kind == TSimFileSystem::TKind::Dir;
        const qint64 size = dir ? 4096 : QFileInfo(n.HostPath).size();
        const QDateTime t = n.HostPath.isEmpty() ? QDateTime::currentDateTime() : QFileInfo(n.HostPath).lastModified();
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
            .arg(dir ? QStringLiteral("drwxrwx--x") : QStringLiteral("-rw-rw----"))
            .arg(dir ? 2 : 1)
            .arg(QStringLiteral("root"), QStringLiteral("sdcard_rw"))
            .arg(size, 8)
            .arg(t.toString(QStringLiteral("yyyy-MM-dd hh:mm")), shown);
    };
    for (const QString& f : files)
        io.Print(line(f, ctx.Abs(f)));
    for (int i = 0; i < dirs.size(); ++i) {
        // Headers appear only with more than one operand. A blank line precedes each header unless
        // nothing was printed before it, so "ls a b" on two directories prints "a:", its entries,
        // a blank line, then "b:".
        if (args.size() > 1)
            io.Print((i > 0 || !files.isEmpty() ? QStringLiteral("\n") : QString()) + dirs[i] + QStringLiteral(":\n"));
        const QString abs = ctx.Abs(dirs[i]);
        QStringList names = ctx.Fs.List(abs);
        // The total is 8 per name in the folder, hidden names included.
        if (o.Has('l'))
            io.Print(QStringLiteral("total %1\n").arg(names.size() * 8));
        for (const QString& name : names) {
            // Hidden names are skipped unless -a or -A is given; operands that were named outright
            // are always shown.
            if (name.startsWith(QLatin1Char('.')) && !o.Has('a') && !o.Has('A'))
                continue;
            // At the root the child path is "/name", without a double slash.
            io.Print(line(name, abs == QLatin1String("/") ? QLatin1Char('/') + name : abs + QLatin1Char('/') + name));
        }
    }
    return rc;
}

int CmdMkdir(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    // -m takes a value, so "mkdir -m 755 d" creates only d.
    const TToyOptions o = ToyParse(argv, QStringLiteral("vpZ"), QStringLiteral("m"));
    if (o.Args.isEmpty()) {
        io.Error(QStringLiteral("usage: mkdir [-vp] [-m MODE] [DIR...]\n\nmkdir: Needs 1 argument\n"));
        return 1;
    }
    int rc = 0;
    for (const QString& a : o.Args) {
        const QString abs = ctx.Abs(a);
        auto fail = [&](const QString& reason) {
            io.Error(QStringLiteral("mkdir: '%1': %2\n").arg(a, reason));
            rc = 1;
        };
        if (o.Has('p')) {
            // Create each missing level; stop at the first that cannot be made.
            QStringList levels;
            // Walks up from the target to "/", prepending each level. So "/sdcard/a/b" gives the
            // levels /sdcard, /sdcard/a and /sdcard/a/b, handled from the top down.
            for (QString p = abs; p != QLatin1String("/"); p = TSimFileSystem::ParentOf(p))
                levels.prepend(p);
            for (const QString& level : levels) {
                const TSimFileSystem::TNode n = ctx.Fs.Lookup(level);
                // Under -p an existing directory is no error.
                if (n.Kind == TSimFileSystem::TKind::Dir)
                    continue;
                if (n.Kind != TSimFileSystem::TKind::None) {
                    fail(QStringLiteral("Not a directory"));
                    break;
                }
                const QString host = ctx.Fs.WritableHostPath(level);
                // An empty host path means the shell may not write there, and DeniedReason words
                // the failure. A failed host mkdir reads as permission denied. Either way the
                // deeper levels are not attempted.
                if (host.isEmpty() || !QDir().mkdir(host)) {
                    fail(host.isEmpty() ? ctx.Fs.DeniedReason(level) : QStringLiteral("Permission denied"));
                    break;
                }
                if (o.Has('v'))
                    io.Print(QStringLiteral("mkdir: created directory '%1'\n").arg(level));
            }
            continue;
        }
        // Without -p the checks run in this order: the target exists, the parent is missing, the
        // parent is not a directory, the place is not writable.
        if (ctx.Fs.Lookup(abs).Kind != TSimFileSystem::TKind::None) {
            fail(QStringLiteral("File exists"));
            continue;
        }
        const TSimFileSystem::TNode parent = ctx.Fs.Lookup(TSimFileSystem::ParentOf(abs));
        if (parent.Kind == TSimFileSystem::TKind::None) {
            fail(QStringLiteral("No such file or directory"));
            continue;
        }
        if (parent.Kind != TSimFileSystem::TKind::Dir) {
            fail(QStringLiteral("Not a directory"));
            continue;
        }
        const QString host = ctx.Fs.WritableHostPath(abs);
        if (host.isEmpty()) {
            fail(ctx.Fs.DeniedReason(abs));
            continue;
        }
        if (!QDir().mkdir(host))
            fail(QStringLiteral("Permission denied"));
        else if (o.Has('v'))
            io.Print(QStringLiteral("mkdir: created directory '%1'\n").arg(a));
    }
    return rc;
}

int CmdRm(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    const TToyOptions o = ToyParse(argv, QStringLiteral("fiRrvd"));
    if (o.Args.isEmpty()) {
        // rm -f with no operands succeeds silently.
        if (o.Has('f'))
            return 0;
        io.Error(QStringLiteral("usage: rm [-fiRrv] FILE...\n\nrm: Needs 1 argument\n"));
        return 1;
    }
    const bool recursive = o.Has('r') || o.Has('R');
    int rc = 0;
    for (const QString& a : o.Args) {
        const QString abs = ctx.Abs(a);
        const TSimFileSystem::TNode n = ctx.Fs.Lookup(abs);
        auto fail = [&](const QString& reason) {
            io.Error(QStringLiteral("rm: %1: %2\n").arg(a, reason));
            rc = 1;
        };
        // -f hides only missing operands; every other failure still prints and sets the status to
        // 1.
        if (n.Kind == TSimFileSystem::TKind::None) {
            if (!o.Has('f'))
                fail(QStringLiteral("No such file or directory"));
            continue;
        }
        // A node with no host file cannot be removed. A directory without -r reads "Is a
        // directory"; anything else gets the file system's denial reason.
        if (n.HostPath.isEmpty()) {
            fail(n.Kind == TSimFileSystem::TKind::Dir && !recursive ? QStringLiteral("Is a directory")
                                                                    : ctx.Fs.DeniedReason(abs));
            continue;
        }
        // Storage the shell user may not change: nothing of it goes.
        if (const QString fault = ctx.Fs.FaultWithin(abs); !fault.isEmpty()) {
            fail(fault);
            continue;
        }
        if (n.Kind == TSimFileSystem::TKind::Dir) {
            if (!recursive) {
                fail(QStringLiteral("Is a directory"));
                continue;
            }
            QDir dir(n.HostPath);
            // Canonical paths are compared, so another spelling of the sdcard or tmp root, or a
            // link to it, still counts as that root.
            const bool mountPoint =
                QFileInfo(n.HostPath).canonicalFilePath() == QFileInfo(ctx.Fs.SdcardHostPath()).canonicalFilePath()
                || QFileInfo(n.HostPath).canonicalFilePath() == QFileInfo(ctx.Fs.TmpHostPath()).canonicalFilePath();
            if (mountPoint) {
                // The storage root itself cannot go; its content can.
                for (const QString& e : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                    const QString p = n.HostPath + QLatin1Char('/') + e;
                    if (QFileInfo(p).isDir())
                        QDir(p).removeRecursively();
                    else
                        QFile::remove(p);
                }
                // The content is already gone when the busy error is reported, and the status
                // becomes 1.
                fail(QStringLiteral("Device or resource busy"));
                continue;
            }
            if (!dir.removeRecursively())
                fail(QStringLiteral("Permission denied"));
            else if (o.Has('v'))
                io.Print(QStringLiteral("rm '%1'\n").arg(a));
            continue;
        }
        if (!QFile::remove(n.HostPath))
            fail(QStringLiteral("Permission denied"));
        else if (o.Has('v'))
            io.Print(QStringLiteral("rm '%1'\n").arg(a));
    }
    return rc;
}

int CmdTouch(const QStringList& argv, const TIo& io, TShellContext& ctx)
{
    // The d, t and r values are consumed, so a date or reference file named after them is not
    // created. No flag changes the outcome.
    const TToyOptions o = ToyParse(argv, QStringLiteral("acmh"), QStringLiteral("dtr"));
    int rc = 0;
    for (const QString& a : o.Args) {
        const QString abs = ctx.Abs(a);
        const TSimFileSystem::TNode n = ctx.Fs.Lookup(abs);
        // Existing paths are skipped, and their times are left as they are.
        if (n.Kind != TSimFileSystem::TKind::None)
            continue;
        const QString host = ctx.Fs.WritableHostPath(abs);
        QFile f(host);
        // A new file is an empty host file opened write-only. A missing parent and a failed open
        // both read "No such file or directory"; an unwritable place gets the denial reason.
        if (host.isEmpty() || ctx.Fs.Lookup(TSimFileSystem::ParentOf(abs)).Kind != TSimFileSystem::TKind::Dir
            || !f.open(QIODevice::WriteOnly)) {
            io.Error(
                QStringLiteral("touch: '%1': %2\n")
                    .arg(a, host.isEmpty() ? ctx.Fs.DeniedReason(abs) : QStringLiteral("No such file or directory")));
            rc = 1;
        }
    }
    return rc;
}

}  // namespace

void AddFileCommands(TCommandTable& table)
{
    table.insert(QStringLiteral("cat"), &CmdCat);
    table.insert(QStringLiteral("ls"), &CmdLs);
    table.insert(QStringLiteral("mkdir"), &CmdMkdir);
    table.insert(QStringLiteral("rm"), &CmdRm);
    table.insert(QStringLiteral("touch"), &CmdTouch);
}

}  // namespace simshell
