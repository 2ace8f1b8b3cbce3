/*
 * Turns a command line into a TScript with a recursive-descent parser that walks one string using
 * a single index. It builds and-or lists of pipelines of commands, and each command holds words
 * and redirections. Each word is kept as parts: literal text, parameter names, or raw
 * command-substitution bodies, each marked quoted or not, so later expansion can tell what to
 * split. Nothing is expanded here. Every error is thrown as TSyntaxError, and Unexpected() names
 * the character or operator found at the index.
 */
#include "simfarm/SimShellSyntax.h"

namespace simshell {

namespace {

// Only space and tab count as blanks; newline instead separates commands.
bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Quotes and $ do not end a word, so `a"b"$c` is one word of three parts.
bool EndsWord(QChar c)
{
    return IsBlank(c) || c == QLatin1Char('\n') || c == QLatin1Char(';') || c == QLatin1Char('&')
           || c == QLatin1Char('|') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('(')
           || c == QLatin1Char(')');
}

// Keeps a reference to the text, which must outlive the parser, and a cursor that each Parse
// method leaves just past what it consumed.
class TParser
{
public:
    explicit TParser(const QString& s) : m_s(s) {}

    // Each round skips empty lines, parses one and-or list, then needs a separator: a single ';',
    // a single '&' (handled as ';'), or a newline. Anything else, such as ')' or ";;", throws.
    // Example: "a; b & c" yields three entries.
    TScript ParseScript()
    {
        TScript script;
        for (;;) {
            SkipBlanksAndNewlines();
            if (AtEnd())
                break;
            script.append(ParseAndOr());
            SkipBlanks();
            if (AtEnd())
                break;
            const QChar c = m_s.at(m_i);
            if (c == QLatin1Char(';') && !Peek(QStringLiteral(";;"))) {
                ++m_i;
                continue;
            }
            if (c == QLatin1Char('&') && !Peek(QStringLiteral("&&"))) {
                ++m_i;  // background jobs run to their end like the others
                continue;
            }
            // The newline is left in place; the next round's SkipBlanksAndNewlines consumes it.
            if (c == QLatin1Char('\n'))
                continue;
            throw Unexpected();
        }
        return script;
    }

private:
    bool AtEnd() const { return m_i >= m_s.size(); }
    bool Peek(const QString& t) const { return m_s.mid(m_i, t.size()) == t; }
    // Skips blanks, backslash-newline continuations, and '#' comments up to (not past) the
    // newline. '#' only starts a comment here, between words; ParseWord keeps "a#b" as one word.
    void SkipBlanks()
    {
        while (!AtEnd()) {
            if (IsBlank(m_s.at(m_i)))
                ++m_i;
            else if (m_s.at(m_i) == QLatin1Char('\\') && m_i + 1 < m_s.size() && m_s.at(m_i + 1) == QLatin1Char('\n'))
                m_i += 2;
            else if (m_s.at(m_i) == QLatin1Char('#')) {
                while (!AtEnd() && m_s.at(m_i) != QLatin1Char('\n'))
                    ++m_i;
            } else
                break;
        }
    }
    void SkipBlanksAndNewlines()
    {
        for (;;) {
            SkipBlanks();
            if (!AtEnd() && m_s.at(m_i) == QLatin1Char('\n'))
                ++m_i;
            else
                break;
        }
    }

    // Two-character operators are checked so "a && && b" reports '&&' rather than '&'. At the end
    // of the text the message is "unexpected EOF".
    TSyntaxError Unexpected() const
    {
        if (AtEnd())
            return {QStringLiteral("syntax error: unexpected EOF")};
        QString tok = m_s.mid(m_i, 1);
        for (const char* op : {"&&", "||", ";;", ">>", "<<"})
            if (Peek(QLatin1String(op)))
                tok = QLatin1String(op);
        if (tok == QLatin1String("\n"))
            return {QStringLiteral("syntax error: unexpected newline")};
        return {QStringLiteral("syntax error: unexpected '%1'").arg(tok)};
    }

    // Ops always holds one entry fewer than Pipes. Newlines are allowed after && or ||, so a line
    // may end with an operator and continue on the next.
    TAndOr ParseAndOr()
    {
        TAndOr ao;
        ao.Pipes.append(ParsePipe());
        for (;;) {
            SkipBlanks();
            if (Peek(QStringLiteral("&&")) || Peek(QStringLiteral("||"))) {
                ao.Ops.append(m_s.mid(m_i, 2));
                m_i += 2;
                SkipBlanksAndNewlines();
                ao.Pipes.append(ParsePipe());
            } else
                break;
        }
        return ao;
    }

    TPipe ParsePipe()
    {
        TPipe pipe;
        SkipBlanks();
        // '!' negates only when a blank or the end follows it, so "!foo" stays a command word.
        if (Peek(QStringLiteral("!")) && (m_i + 1 >= m_s.size() || IsBlank(m_s.at(m_i + 1)))) {
            pipe.Negate = true;
            ++m_i;
        }
        pipe.Cmds.append(ParseCmd());
        for (;;) {
            SkipBlanks();
            // Only a single '|' joins commands; "||" is left for ParseAndOr.
            if (Peek(QStringLiteral("|")) && !Peek(QStringLiteral("||"))) {
                ++m_i;
                SkipBlanksAndNewlines();
                pipe.Cmds.append(ParseCmd());
            } else
                break;
        }
        return pipe;
    }

    // Looks past ASCII digits for '<' or '>'. With no digits, fd is 0 for '<' and 1 for '>'. pLen
    // counts only the digits; the caller reads the operator. Example: "2>&1" gives fd 2 and length
    // 1. Called only at a word start, so "a2>x" is word "a2" followed by ">x" on fd 1.
    bool AtRedirection(int* pFd, int* pLen) const
    {
        int j = m_i;
        while (j < m_s.size() && m_s.at(j).isDigit() && m_s.at(j).unicode() < 128)
            ++j;
        if (j >= m_s.size() || (m_s.at(j) != QLatin1Char('<') && m_s.at(j) != QLatin1Char('>')))
            return false;
        *pFd = j > m_i ? m_s.mid(m_i, j - m_i).toInt() : (m_s.at(j) == QLatin1Char('<') ? 0 : 1);
        *pLen = j - m_i;
        return true;
    }

    TCmd ParseCmd()
    {
        TCmd cmd;
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                break;
            const QChar c = m_s.at(m_i);
            if (c == QLatin1Char(';') || c == QLatin1Char('&') || c == QLatin1Char('|') || c == QLatin1Char('\n')
                || c == QLatin1Char(')'))
                break;
            if (c == QLatin1Char('('))
                throw TSyntaxError{QStringLiteral("syntax error: subshells are not supported")};
            int fd = 0, len = 0;
            if (AtRedirection(&fd, &len)) {
                m_i += len;
                TRedir r;
                r.Fd = fd;
                // Two-character operators come before their one-character prefixes, so ">>" is not
                // read as ">".
                for (const char* op : {">>", ">|", ">&", "<&", "<>", "<<", ">", "<"}) {
                    if (Peek(QLatin1String(op))) {
                        r.Op = QLatin1String(op);
                        break;
                    }
                }
                m_i += r.Op.size();
                if (r.Op == QLatin1String("<<"))
                    throw TSyntaxError{QStringLiteral("syntax error: here documents are not supported")};
                if (r.Op == QLatin1String(">|"))
                    r.Op = QStringLiteral(">");
                SkipBlanks();
                // A redirection needs a target word; "echo >" or "> ;" throws.
                if (AtEnd() || EndsWord(m_s.at(m_i)))
                    throw Unexpected();
                r.Target = ParseWord();
                cmd.Redirs.append(r);
                continue;
            }
            cmd.Words.append(ParseWord());
        }
        // A command with neither words nor redirections, as in "a | ;" or a leading "&&", throws.
        if (cmd.Words.isEmpty() && cmd.Redirs.isEmpty())
            throw Unexpected();
        return cmd;
    }

    // Index just past the ')' that closes a "$(" whose '(' is at m_i - 1.
    int FindClosingParen(int from) const
    {
        // Counts nested parentheses. It jumps over backslash pairs and quoted stretches, so
        // "$(echo ')')" closes at the last paren. Returns -1 when the text ends first.
        int depth = 1;
        int j = from;
        while (j < m_s.size()) {
            const QChar c = m_s.at(j);
            if (c == QLatin1Char('\\')) {
                j += 2;
                continue;
            }
            if (c == QLatin1Char('\'')) {
                const int k = m_s.indexOf(QLatin1Char('\''), j + 1);
                if (k < 0)
                    return -1;
                j = k + 1;
                continue;
            }
            if (c == QLatin1Char('"')) {
                ++j;
                while (j < m_s.size() && m_s.at(j) != QLatin1Char('"'))
                    j += m_s.at(j) == QLatin1Char('\\') ? 2 : 1;
                ++j;
                continue;
            }
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth == 0)
                return j;
            ++j;
        }
        return -1;
    }

    // Handles $( ), ${ }, $NAME, and single-character parameters. Any other character after '$',
    // or the end of text, leaves a literal '$'. Example: "$10" gives Param "1" followed by literal
    // "0".
    void ParseDollar(TWord& w, bool quoted)
    {
        ++m_i;  // '$'
        if (AtEnd()) {
            w.Parts.append({TPart::Lit, QStringLiteral("$"), quoted});
            return;
        }
        const QChar c = m_s.at(m_i);
        if (c == QLatin1Char('(')) {
            const int close = FindClosingParen(m_i + 1);
            if (close < 0)
                throw TSyntaxError{QStringLiteral("syntax error: '(' unmatched")};
            w.Parts.append({TPart::Subst, m_s.mid(m_i + 1, close - m_i - 1), quoted});
            m_i = close + 1;
            return;
        }
        if (c == QLatin1Char('{')) {
            // The body runs to the first '}', with no nesting, so "${a:-}}" ends after "a:-".
            const int close = m_s.indexOf(QLatin1Char('}'), m_i);
            if (close < 0)
                throw TSyntaxError{QStringLiteral("syntax error: '{' unmatched")};
            w.Parts.append({TPart::Param, m_s.mid(m_i + 1, close - m_i - 1), quoted});
            m_i = close + 1;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = m_i;
            while (j < m_s.size() && (m_s.at(j).isLetterOrNumber() || m_s.at(j) == QLatin1Char('_'))
                   && m_s.at(j).unicode() < 128)
                ++j;
            w.Parts.append({TPart::Param, m_s.mid(m_i, j - m_i), quoted});
            m_i = j;
            return;
        }
        if (c.isDigit() || QStringLiteral("?$#!@*-").contains(c)) {
            w.Parts.append({TPart::Param, QString(c), quoted});
            ++m_i;
            return;
        }
        w.Parts.append({TPart::Lit, QStringLiteral("$"), quoted});
    }

    void ParseBacktick(TWord& w, bool quoted)
    {
        ++m_i;
        QString inner;
        while (!AtEnd() && m_s.at(m_i) != QLatin1Char('`')) {
            if (m_s.at(m_i) == QLatin1Char('\\') && m_i + 1 < m_s.size()) {
                const QChar n = m_s.at(m_i + 1);
                if (n == QLatin1Char('`') || n == QLatin1Char('\\') || n == QLatin1Char('$')) {
                    inner += n;
                    m_i += 2;
                    continue;
                }
            }
            inner += m_s.at(m_i++);
        }
        if (AtEnd())
            throw TSyntaxError{QStringLiteral("no closing quote")};
        ++m_i;
        w.Parts.append({TPart::Subst, inner, quoted});
    }

    TWord ParseWord()
    {
        TWord w;
        // Merges adjacent literal characters with the same quotedness into one part, so "ab'cd'"
        // gives unquoted "ab" then quoted "cd".
        auto lit = [&w](QChar c, bool quoted) {
            if (!w.Parts.isEmpty() && w.Parts.last().Type == TPart::Lit && w.Parts.last().Quoted == quoted)
                w.Parts.last().Text += c;
            else
                w.Parts.append({TPart::Lit, QString(c), quoted});
        };
        while (!AtEnd()) {
            const QChar c = m_s.at(m_i);
            if (EndsWord(c))
                break;
            // An unquoted backslash makes the next character a quoted literal. A backslash-newline
            // vanishes, and a lone trailing backslash is dropped.
            if (c == QLatin1Char('\\')) {
                if (m_i + 1 >= m_s.size()) {
                    ++m_i;
                    break;
                }
                if (m_s.at(m_i + 1) != QLatin1Char('\n'))
                    lit(m_s.at(m_i + 1), true);
                m_i += 2;
                continue;
            }
            // Single quotes copy everything up to the next quote, with no escapes.
            if (c == QLatin1Char('\'')) {
                const int close = m_s.indexOf(QLatin1Char('\''), m_i + 1);
                if (close < 0)
                    throw TSyntaxError{QStringLiteral("no closing quote")};
                w.HasQuotes = true;
                for (int k = m_i + 1; k < close; ++k)
                    lit(m_s.at(k), true);
                m_i = close + 1;
                continue;
            }
            if (c == QLatin1Char('"')) {
                w.HasQuotes = true;
                ++m_i;
                for (;;) {
                    if (AtEnd())
                        throw TSyntaxError{QStringLiteral("no closing quote")};
                    const QChar d = m_s.at(m_i);
                    if (d == QLatin1Char('"')) {
                        ++m_i;
                        break;
                    }
                    if (d == QLatin1Char('\\') && m_i + 1 < m_s.size()) {
                        const QChar n = m_s.at(m_i + 1);
                        if (n == QLatin1Char('$') || n == QLatin1Char('`') || n == QLatin1Char('"')
                            || n == QLatin1Char('\\')) {
                            lit(n, true);
                            m_i += 2;
                            continue;
                        }
                        if (n == QLatin1Char('\n')) {
                            m_i += 2;
                            continue;
                        }
                    }
                    if (d == QLatin1Char('$')) {
                        ParseDollar(w, true);
                        continue;
                    }
                    if (d == QLatin1Char('`')) {
                        ParseBacktick(w, true);
                        continue;
                    }
                    lit(d, true);
                    ++m_i;
                }
                continue;
            }
            if (c == QLatin1Char('$')) {
                ParseDollar(w, false);
                continue;
            }
            if (c == QLatin1Char('`')) {
                ParseBacktick(w, false);
                continue;
            }
            lit(c, false);
            ++m_i;
        }
        return w;
    }

    const QString& m_s;
    int m_i = 0;
};

}  // namespace

// The parser is a temporary; the text is needed only during this call.
TScript ParseScript(const QString& text)
{
    return TParser(text).ParseScript();
}

}  // namespace simshell
