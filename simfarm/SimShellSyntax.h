#pragma once
// The virtual tablet's shell, first stage: a command line read into its syntax tree
// as Android's shell reads it: words with their quotes and $ parts, redirections,
// pipes, && and ||, ; and newlines. No expansion happens here (SimShellExpand.h).
#include <QList>
#include <QString>
#include <QStringList>

namespace simshell {

struct TPart
{
    enum TType { Lit, Param, Subst };
    TType Type = Lit;
    QString Text;
    bool Quoted = false;
};

struct TWord
{
    QList<TPart> Parts;
    bool HasQuotes = false;  // '' and "" make a field even when empty
};

struct TRedir
{
    int Fd = 1;
    QString Op;  // "<", ">", ">>", ">&", "<&", "<>"
    TWord Target;
};

struct TCmd
{
    QList<TWord> Words;
    QList<TRedir> Redirs;
};

struct TPipe
{
    QList<TCmd> Cmds;
    bool Negate = false;
};

struct TAndOr
{
    QList<TPipe> Pipes;
    QStringList Ops;  // "&&" or "||" between pipes
};

using TScript = QList<TAndOr>;

struct TSyntaxError
{
    QString Text;
};

// The script of a command line; throws TSyntaxError with the shell's words
// ("syntax error: unexpected ';'", "no closing quote").
TScript ParseScript(const QString& text);

}  // namespace simshell
