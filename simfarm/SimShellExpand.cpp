/*
 * Turns a parsed word into the argument strings a command receives. ExpandWord joins literal parts
 * with parameter and substitution values, records for each character whether it was quoted, and
 * splits unquoted values at blanks. ExpandWords then sends only fields holding an unquoted *, ? or
 * [ to Glob. Glob walks the tablet's file system one path component at a time and matches names
 * with MatchAt.
 */
#include "simfarm/SimShellExpand.h"

#include "simfarm/SimFileSystem.h"

namespace simshell {

bool MatchAt(const TField& pat, qsizetype pi, const QString& name, qsizetype ni)
{
    while (pi < pat.Text.size()) {
        const QChar p = pat.Text[pi];
        const bool q = pat.Quoted[pi];
        // '*' tries every split of the remaining name, from empty to all of it, by recursion. So
        // "a*b" against "axxb" tries the rest "xxb", then "xb", then "b", which matches "b".
        if (!q && p == QLatin1Char('*')) {
            for (qsizetype k = ni; k <= name.size(); ++k)
                if (MatchAt(pat, pi + 1, name, k))
                    return true;
            return false;
        }
        // This check comes after '*' because '*' may match nothing at the name's end. Every other
        // pattern character needs one more name character, which also keeps name[ni] in range
        // below.
        if (ni >= name.size())
            return false;
        if (!q && p == QLatin1Char('?')) {
            ++pi;
            ++ni;
            continue;
        }
        if (!q && p == QLatin1Char('[')) {
            qsizetype j = pi + 1;
            bool negate = false;
            if (j < pat.Text.size() && (pat.Text[j] == QLatin1Char('!') || pat.Text[j] == QLatin1Char('^'))) {
                negate = true;
                ++j;
            }
            const qsizetype setStart = j;
            qsizetype close = -1;
            // The close must lie after setStart, so a ']' right after '[' or '[!' is a member, as
            // in "[]a]". With no closing ']', the '[' falls through and matches itself literally.
            for (qsizetype k = setStart; k < pat.Text.size(); ++k)
                if (pat.Text[k] == QLatin1Char(']') && k > setStart) {
                    close = k;
                    break;
                }
            if (close > 0) {
                bool hit = false;
                for (qsizetype k = setStart; k < close; ++k) {
                    // A range needs a character after '-' before the close, so a trailing '-', as
                    // in "[a-]", is a plain member. For "[!a-c]" against 'd' there is no hit and
                    // negate is true, so the character matches.
                    if (k + 2 < close && pat.Text[k + 1] == QLatin1Char('-')) {
                        if (name[ni] >= pat.Text[k] && name[ni] <= pat.Text[k + 2])
                            hit = true;
                        k += 2;
                    } else if (name[ni] == pat.Text[k])
                        hit = true;
                }
                if (hit == negate)
                    return false;
                pi = close + 1;
                ++ni;
                continue;
            }
        }
        if (p != name[ni])
            return false;
        ++pi;
        ++ni;
    }
    // Succeeds only when the whole name is used up.
    return ni == name.size();
}

QList<TField> ExpandWord(const TWord& w, const TExpansion& shell)
{
    QList<TField> fields;
    TField cur;
    bool curStarted = false;
    for (const TPart& p : w.Parts) {
        if (p.Type == TPart::Lit) {
            cur.Append(p.Text, p.Quoted);
            curStarted = true;
            continue;
        }
        const QString value = p.Type == TPart::Param ? shell.Param(p.Text) : shell.Substitute(p.Text);
        // Quoted values join the current field whole, blanks and all, so "$X" stays one field.
        if (p.Quoted) {
            cur.Append(value, true);
            curStarted = true;
            continue;
        }
        // Unquoted results split into fields at blanks.
        QString piece;
        bool first = true;
        auto flush = [&]() {
            if (!piece.isEmpty() || (first && curStarted)) {
                cur.Append(piece, false);
                curStarted = true;
            }
            piece.clear();
        };
        // Example: with cur "a" and the unquoted value " b c ", the fields "a" and "b" are emitted
        // and "c" stays in cur, to be joined by later parts. Runs of blanks never make empty
        // fields.
        for (const QChar c : value) {
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
                if (!piece.isEmpty()) {
                    cur.Append(piece, false);
                    curStarted = true;
                    piece.clear();
                }
                if (curStarted && !cur.Text.isEmpty()) {
                    fields.append(cur);
                    cur = TField();
                    curStarted = false;
                }
                first = false;
                continue;
            }
            piece += c;
        }
        flush();
    }
    // An empty field survives only if the word had quotes, so "" gives one empty argument while an
    // unquoted empty $X gives none.
    if (!cur.Text.isEmpty() || w.HasQuotes)
        fields.append(cur);
    return fields;
}

QStringList Glob(const TField& f, const TExpansion& shell)
{
    // Splits the field at '/', and Mid keeps the quoted flags of each component. A leading '/'
    // starts the walk at "/"; otherwise it starts at an empty base that resolves against the
    // shell's Cwd as ".".
    const bool absolute = f.Text.startsWith(QLatin1Char('/'));
    QList<TField> comps;
    qsizetype start = absolute ? 1 : 0;
    for (qsizetype i = start; i <= f.Text.size(); ++i) {
        if (i == f.Text.size() || f.Text[i] == QLatin1Char('/')) {
            comps.append(f.Mid(start, i - start));
            start = i + 1;
        }
    }
    QStringList paths = {absolute ? QStringLiteral("/") : QString()};
    for (int c = 0; c < comps.size(); ++c) {
        const TField& comp = comps[c];
        QStringList next;
        for (const QString& base : paths) {
            const QString sep = (base.isEmpty() || base.endsWith(QLatin1Char('/'))) ? QString() : QStringLiteral("/");
            // Components without a pattern are appended unchecked; the existence filter at the end
            // drops paths that are not there.
            if (!comp.HasPattern()) {
                next.append(base + sep + comp.Text);
                continue;
            }
            const QString dirAbs = TSimFileSystem::Normalize(shell.Cwd, base.isEmpty() ? QStringLiteral(".") : base);
            for (const QString& name : shell.Fs.List(dirAbs)) {
                // Names beginning with '.' match only a component that itself starts with '.'.
                if (name.startsWith(QLatin1Char('.')) && !comp.Text.startsWith(QLatin1Char('.')))
                    continue;
                if (MatchAt(comp, 0, name, 0))
                    next.append(base + sep + name);
            }
        }
        paths = next;
    }
    QStringList out;
    for (const QString& p : paths)
        if (shell.Fs.Lookup(TSimFileSystem::Normalize(shell.Cwd, p)).Kind != TSimFileSystem::TKind::None)
            out.append(p);
    out.sort();
    return out.isEmpty() ? QStringList{f.Text} : out;
}

QStringList ExpandWords(const QList<TWord>& words, const TExpansion& shell)
{
    QStringList argv;
    for (const TWord& w : words)
        for (const TField& f : ExpandWord(w, shell))
            argv += f.HasPattern() ? Glob(f, shell) : QStringList{f.Text};
    return argv;
}

}  // namespace simshell
