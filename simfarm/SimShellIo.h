#pragma once
// Where a command of the virtual tablet's shell reads and writes: the session's
// output, a pipe's buffer, a file of the tablet, or nothing.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

#include "simfarm/SimShellSyntax.h"

class TSimFileSystem;

namespace simshell {

struct TExpansion;

// The shell's own name, as its messages begin.
inline const QString kSh = QStringLiteral("/system/bin/sh");

struct TSink
{
    enum TKind { Terminal, Null, Buffer, File };
    TKind Kind = Terminal;
    QByteArray* Buf = nullptr;  // Terminal and Buffer
    std::shared_ptr<QFile> Out;
    void Write(const QByteArray& data) const
    {
        switch (Kind) {
        case Terminal:
        case Buffer:
            Buf->append(data);
            break;
        case File:
            Out->write(data);
            break;
        case Null:
            break;
        }
    }
};

struct TIo
{
    QByteArray In;
    TSink Out;
    TSink Err;
    void Print(const QString& s) const { Out.Write(s.toUtf8()); }
    void Error(const QString& s) const { Err.Write(s.toUtf8()); }
};

// Points io's streams where the redirections say (">", ">>", "<", "2>&1", "2>&-", ...),
// creating or truncating the tablet's files. False, with the shell's message on
// io's error stream, when a file cannot be opened or created: the command does not run.
bool ApplyRedirections(const QList<TRedir>& redirs, TIo& io, const TExpansion& shell, TSimFileSystem& fs);

}  // namespace simshell
