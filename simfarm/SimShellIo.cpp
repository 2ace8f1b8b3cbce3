/*
 * Applies a command's redirections to its io in the order written, so later ones see earlier ones.
 * For example, "> f 2>&1" sends both streams to f, while "2>&1 > f" leaves stderr on the terminal.
 * Each target expands like a word and uses the first field's text. The first failure stops the
 * walk; earlier redirections stay applied and their files stay created or truncated.
 */
#include "simfarm/SimShellIo.h"

#include "simfarm/SimFileSystem.h"
#include "simfarm/SimShellExpand.h"

namespace simshell {

bool ApplyRedirections(const QList<TRedir>& redirs, TIo& io, const TExpansion& shell, TSimFileSystem& fs)
{
    for (const TRedir& r : redirs) {
        const QList<TField> fields = ExpandWord(r.Target, shell);
        const QString target = fields.isEmpty() ? QString() : fields.first().Text;
        if (r.Op == QLatin1String(">&") || r.Op == QLatin1String("<&")) {
            // Duplications change only fds 1 and 2. Other fds, and targets other than "-", "1" and
            // "2", are ignored, and "-" discards the stream.
            TSink* dst = r.Fd == 2 ? &io.Err : (r.Fd == 1 ? &io.Out : nullptr);
            if (!dst)
                continue;
            if (target == QLatin1String("-"))
                dst->Kind = TSink::Null;
            else if (target == QLatin1String("1"))
                *dst = TSink(io.Out);
            else if (target == QLatin1String("2"))
                *dst = TSink(io.Err);
            continue;
        }
        const QString abs = TSimFileSystem::Normalize(shell.Cwd, target);
        const TSimFileSystem::TNode node = fs.Lookup(abs);
        // Input is read only for fd 0, all at once into In, and "<>" is handled as input only. A
        // Null node gives empty input, and an existing file that cannot be opened also gives empty
        // input, with no message.
        if (r.Op == QLatin1String("<") || r.Op == QLatin1String("<>")) {
            if (r.Fd != 0)
                continue;
            if (node.Kind == TSimFileSystem::TKind::Null) {
                io.In.clear();
                continue;
            }
            if (node.Kind != TSimFileSystem::TKind::File) {
                io.Error(kSh
                         + QStringLiteral(": can't open %1: %2\n")
                               .arg(target, node.Kind == TSimFileSystem::TKind::Dir
                                                ? QStringLiteral("Is a directory")
                                                : QStringLiteral("No such file or directory")));
                return false;
            }
            QFile f(node.HostPath);
            io.In = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            continue;
        }
        // > and >>
        TSink sink;
        // A Null node discards the output.
        if (node.Kind == TSimFileSystem::TKind::Null)
            sink.Kind = TSink::Null;
        else {
            const QString host = fs.WritableHostPath(abs);
            QString reason;
            if (host.isEmpty())
                reason =
                    node.Kind == TSimFileSystem::TKind::Dir ? QStringLiteral("Is a directory") : fs.DeniedReason(abs);
            else if (node.Kind == TSimFileSystem::TKind::Dir)
                reason = QStringLiteral("Is a directory");
            else if (fs.Lookup(TSimFileSystem::ParentOf(abs)).Kind != TSimFileSystem::TKind::Dir)
                reason = QStringLiteral("No such file or directory");
            if (!reason.isEmpty()) {
                io.Error(kSh + QStringLiteral(": can't create %1: %2\n").arg(target, reason));
                return false;
            }
            // The sink shares ownership of the QFile, so the file stays open while any stream
            // copied from it remains. ">>" appends and ">" truncates.
            auto file = std::make_shared<QFile>(host);
            if (!file->open(QIODevice::WriteOnly
                            | (r.Op == QLatin1String(">>") ? QIODevice::Append : QIODevice::Truncate))) {
                io.Error(kSh + QStringLiteral(": can't create %1: Permission denied\n").arg(target));
                return false;
            }
            sink.Kind = TSink::File;
            sink.Out = file;
        }
        // Other fd numbers still create or truncate the file but leave io unchanged.
        if (r.Fd == 1)
            io.Out = sink;
        else if (r.Fd == 2)
            io.Err = sink;
    }
    return true;
}

}  // namespace simshell
