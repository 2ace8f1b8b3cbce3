#pragma once
// The virtual tablet's shell, second stage: a word of the syntax tree becomes the
// fields a command sees: $NAME, ${NAME}, $? and the other parameters, $(...) and
// `...` replaced by what they print, unquoted results split at blanks, and
// unquoted patterns (*, ?, [...]) matched against the tablet's files.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "simfarm/SimShellSyntax.h"

class TSimFileSystem;

namespace simshell {

// What expansion asks of the shell that runs the command.
struct TExpansion
{
    std::function<QString(const QString& name)> Param;         // a parameter's value ("?", "PWD", a variable)
    std::function<QString(const QString& script)> Substitute;  // what a command substitution prints
    const TSimFileSystem& Fs;
    QString Cwd;
};

// One field after expansion: its characters and which of them were quoted
// (quoted characters never act as glob patterns).
struct TField
{
    QString Text;
    QList<bool> Quoted;
    void Append(const QString& s, bool quoted)
    {
        Text += s;
        for (qsizetype i = 0; i < s.size(); ++i)
            Quoted.append(quoted);
    }
    bool HasPattern() const
    {
        for (qsizetype i = 0; i < Text.size(); ++i)
            if (!Quoted[i]
                && (Text[i] == QLatin1Char('*') || Text[i] == QLatin1Char('?') || Text[i] == QLatin1Char('[')))
                return true;
        return false;
    }
    TField Mid(qsizetype from, qsizetype len) const
    {
        TField f;
        f.Text = Text.mid(from, len);
        f.Quoted = Quoted.mid(from, len);
        return f;
    }
};

// Shell pattern match of name against the pattern pat from pi and name from ni;
// quoted characters of the pattern match only themselves.
bool MatchAt(const TField& pat, qsizetype pi, const QString& name, qsizetype ni);

// The fields of one word (none for an unquoted empty result).
QList<TField> ExpandWord(const TWord& w, const TExpansion& shell);
// The tablet's paths a pattern field names, sorted; the field itself when none.
QStringList Glob(const TField& f, const TExpansion& shell);
// The argument vector of a command's words.
QStringList ExpandWords(const QList<TWord>& words, const TExpansion& shell);

}  // namespace simshell
