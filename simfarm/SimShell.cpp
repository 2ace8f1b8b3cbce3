#include "SimShell.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <memory>

#include "SimTablet.h"

namespace {

const QString kSh = QStringLiteral("/system/bin/sh");

// ---------------------------------------------------------------- syntax tree

struct TPart {
    enum TType { Lit, Param, Subst };
    TType Type = Lit;
    QString Text;
    bool Quoted = false;
};

struct TWord {
    QList<TPart> Parts;
    bool HasQuotes = false; // '' and "" make a field even when empty
};

struct TRedir {
    int Fd = 1;
    QString Op; // "<", ">", ">>", ">&", "<&", "<>"
    TWord Target;
};

struct TCmd {
    QList<TWord> Words;
    QList<TRedir> Redirs;
};

struct TPipe {
    QList<TCmd> Cmds;
    bool Negate = false;
};

struct TAndOr {
    QList<TPipe> Pipes;
    QStringList Ops; // "&&" or "||" between pipes
};

using TScript = QList<TAndOr>;

struct TSyntaxError {
    QString Text;
};

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

bool EndsWord(QChar c)
{
    return IsBlank(c) || c == QLatin1Char('\n') || c == QLatin1Char(';') || c == QLatin1Char('&')
        || c == QLatin1Char('|') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('(')
        || c == QLatin1Char(')');
}

class TParser {
public:
    explicit TParser(const QString& s)
        : m_s(s)
    {
    }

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
                ++m_i; // background jobs run to their end like the others
                continue;
            }
            if (c == QLatin1Char('\n'))
                continue;
            throw Unexpected();
        }
        return script;
    }

private:
    bool AtEnd() const { return m_i >= m_s.size(); }
    bool Peek(const QString& t) const { return m_s.mid(m_i, t.size()) == t; }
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
        if (Peek(QStringLiteral("!")) && (m_i + 1 >= m_s.size() || IsBlank(m_s.at(m_i + 1)))) {
            pipe.Negate = true;
            ++m_i;
        }
        pipe.Cmds.append(ParseCmd());
        for (;;) {
            SkipBlanks();
            if (Peek(QStringLiteral("|")) && !Peek(QStringLiteral("||"))) {
                ++m_i;
                SkipBlanksAndNewlines();
                pipe.Cmds.append(ParseCmd());
            } else
                break;
        }
        return pipe;
    }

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
                if (AtEnd() || EndsWord(m_s.at(m_i)))
                    throw Unexpected();
                r.Target = ParseWord();
                cmd.Redirs.append(r);
                continue;
            }
            cmd.Words.append(ParseWord());
        }
        if (cmd.Words.isEmpty() && cmd.Redirs.isEmpty())
            throw Unexpected();
        return cmd;
    }

    // Index just past the ')' that closes a "$(" whose '(' is at m_i - 1.
    int FindClosingParen(int from) const
    {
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

    void ParseDollar(TWord& w, bool quoted)
    {
        ++m_i; // '$'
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

// ---------------------------------------------------------------- expansion

// One field after expansion: its characters and which of them were quoted
// (quoted characters never act as glob patterns).
struct TField {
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
            if (!Quoted[i] && (Text[i] == QLatin1Char('*') || Text[i] == QLatin1Char('?') || Text[i] == QLatin1Char('[')))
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

// Shell pattern match with per-character quoting.
bool MatchAt(const TField& pat, qsizetype pi, const QString& name, qsizetype ni)
{
    while (pi < pat.Text.size()) {
        const QChar p = pat.Text[pi];
        const bool q = pat.Quoted[pi];
        if (!q && p == QLatin1Char('*')) {
            for (qsizetype k = ni; k <= name.size(); ++k)
                if (MatchAt(pat, pi + 1, name, k))
                    return true;
            return false;
        }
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
            for (qsizetype k = setStart; k < pat.Text.size(); ++k)
                if (pat.Text[k] == QLatin1Char(']') && k > setStart) {
                    close = k;
                    break;
                }
            if (close > 0) {
                bool hit = false;
                for (qsizetype k = setStart; k < close; ++k) {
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
    return ni == name.size();
}

QString LastPath(const QString& p) { return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1); }

// ---------------------------------------------------------------- I/O

struct TSink {
    enum TKind { Terminal, Null, Buffer, File };
    TKind Kind = Terminal;
    QByteArray* Buf = nullptr; // Terminal and Buffer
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

struct TIo {
    QByteArray In;
    TSink Out;
    TSink Err;
    void Print(const QString& s) const { Out.Write(s.toUtf8()); }
    void Error(const QString& s) const { Err.Write(s.toUtf8()); }
};

// ---------------------------------------------------------------- interpreter

struct TToyOptions {
    QSet<QChar> Flags;
    QStringList Args;
    QHash<QChar, QString> Values;
    bool Has(char c) const { return Flags.contains(QLatin1Char(c)); }
};

// toybox lets options and operands mix ("rm DIR -rf"); "--" ends the options.
TToyOptions ToyParse(const QStringList& argv, const QString& strFlags, const QString& strWithValue = {})
{
    TToyOptions o;
    bool optionsDone = false;
    for (int i = 1; i < argv.size(); ++i) {
        const QString& a = argv[i];
        if (!optionsDone && a == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        if (!optionsDone && a.size() > 1 && a.startsWith(QLatin1Char('-'))) {
            bool known = true;
            for (int k = 1; k < a.size(); ++k)
                if (!strFlags.contains(a[k]) && !strWithValue.contains(a[k]))
                    known = false;
            if (known) {
                for (int k = 1; k < a.size(); ++k) {
                    if (strWithValue.contains(a[k])) {
                        const QString rest = a.mid(k + 1);
                        o.Values[a[k]] = !rest.isEmpty() ? rest : (i + 1 < argv.size() ? argv[++i] : QString());
                        o.Flags.insert(a[k]);
                        break;
                    }
                    o.Flags.insert(a[k]);
                }
                continue;
            }
        }
        o.Args.append(a);
    }
    return o;
}

int KeyCodeOf(const QString& strKey)
{
    static const QHash<QString, int> names = {
        {QStringLiteral("HOME"), 3},       {QStringLiteral("BACK"), 4},         {QStringLiteral("VOLUME_UP"), 24},
        {QStringLiteral("VOLUME_DOWN"), 25}, {QStringLiteral("POWER"), 26},     {QStringLiteral("ENTER"), 66},
        {QStringLiteral("MENU"), 82},      {QStringLiteral("SLEEP"), 223},      {QStringLiteral("WAKEUP"), 224},
    };
    bool ok = false;
    const int n = strKey.toInt(&ok);
    if (ok)
        return n;
    QString name = strKey;
    if (name.startsWith(QLatin1String("KEYCODE_")))
        name = name.mid(8);
    return names.value(name, -1);
}

QString HumanSize(qint64 kb)
{
    double v = double(kb);
    const char* units = "KMGT";
    int u = 0;
    while (v >= 1024 && u < 3) {
        v /= 1024;
        ++u;
    }
    return v < 10 ? QString::number(v, 'f', 1) + QLatin1Char(units[u]) : QString::number(qRound64(v)) + QLatin1Char(units[u]);
}

qint64 TreeBytes(const QString& hostDir)
{
    qint64 total = 0;
    QDirIterator it(hostDir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

class TInterpreter {
public:
    TInterpreter(TSimTablet& tablet, TSimShellResult& result, const QString& stdinHost)
        : m_Tablet(tablet)
        , m_Fs(tablet.FileSystem())
        , m_Result(result)
        , m_strStdinHost(stdinHost)
    {
    }

    int RunText(const QString& text, const TIo& io)
    {
        TScript script;
        try {
            script = TParser(text).ParseScript();
        } catch (const TSyntaxError& e) {
            io.Error(kSh + QStringLiteral(": ") + e.Text + QLatin1Char('\n'));
            m_nStatus = 1;
            return 1;
        }
        for (const TAndOr& ao : script) {
            if (m_bExit)
                break;
            RunAndOr(ao, io);
        }
        return m_nStatus;
    }

    bool m_bExit = false;
    int m_nStatus = 0;

private:
    void RunAndOr(const TAndOr& ao, const TIo& io)
    {
        m_nStatus = RunPipe(ao.Pipes[0], io);
        for (int i = 0; i < ao.Ops.size() && !m_bExit; ++i) {
            const bool ok = m_nStatus == 0;
            if ((ao.Ops[i] == QLatin1String("&&")) != ok)
                continue;
            m_nStatus = RunPipe(ao.Pipes[i + 1], io);
        }
    }

    int RunPipe(const TPipe& pipe, const TIo& io)
    {
        QByteArray carried = io.In;
        int status = 0;
        for (int i = 0; i < pipe.Cmds.size(); ++i) {
            TIo stage = io;
            stage.In = carried;
            QByteArray captured;
            if (i + 1 < pipe.Cmds.size()) {
                stage.Out.Kind = TSink::Buffer;
                stage.Out.Buf = &captured;
                stage.Out.Out.reset();
            }
            status = RunCmd(pipe.Cmds[i], stage);
            carried = captured;
            if (m_bExit)
                break;
        }
        return pipe.Negate ? (status == 0 ? 1 : 0) : status;
    }

    QString Param(const QString& name) const
    {
        if (name == QLatin1String("?"))
            return QString::number(m_nStatus);
        if (name == QLatin1String("$"))
            return QStringLiteral("4321");
        if (name == QLatin1String("#"))
            return QStringLiteral("0");
        if (name == QLatin1String("0"))
            return kSh;
        if (name == QLatin1String("PWD"))
            return m_strCwd;
        return m_Vars.value(name);
    }

    QList<TField> Expand(const TWord& w, const TIo& io)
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
            QString value;
            if (p.Type == TPart::Param)
                value = Param(p.Text);
            else {
                QByteArray captured;
                TIo sub = io;
                sub.Out.Kind = TSink::Buffer;
                sub.Out.Buf = &captured;
                sub.Out.Out.reset();
                // A subshell: its cd and variables do not leak out, its status does.
                TInterpreter inner(m_Tablet, m_Result, m_strStdinHost);
                inner.m_strCwd = m_strCwd;
                inner.m_Vars = m_Vars;
                inner.RunText(p.Text, sub);
                m_nStatus = inner.m_nStatus;
                value = QString::fromUtf8(captured);
                while (value.endsWith(QLatin1Char('\n')))
                    value.chop(1);
            }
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
        if (!cur.Text.isEmpty() || w.HasQuotes)
            fields.append(cur);
        return fields;
    }

    QStringList Glob(const TField& f)
    {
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
                if (!comp.HasPattern()) {
                    next.append(base + sep + comp.Text);
                    continue;
                }
                const QString dirAbs = TSimFileSystem::Normalize(m_strCwd, base.isEmpty() ? QStringLiteral(".") : base);
                for (const QString& name : m_Fs.List(dirAbs)) {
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
            if (m_Fs.Lookup(TSimFileSystem::Normalize(m_strCwd, p)).Kind != TSimFileSystem::TKind::None)
                out.append(p);
        out.sort();
        return out.isEmpty() ? QStringList{f.Text} : out;
    }

    QStringList ExpandWords(const QList<TWord>& words, const TIo& io)
    {
        QStringList argv;
        for (const TWord& w : words)
            for (const TField& f : Expand(w, io))
                argv += f.HasPattern() ? Glob(f) : QStringList{f.Text};
        return argv;
    }

    QString Abs(const QString& p) const { return TSimFileSystem::Normalize(m_strCwd, p); }

    bool ApplyRedirs(const TCmd& cmd, TIo& io)
    {
        for (const TRedir& r : cmd.Redirs) {
            const QList<TField> fields = Expand(r.Target, io);
            const QString target = fields.isEmpty() ? QString() : fields.first().Text;
            if (r.Op == QLatin1String(">&") || r.Op == QLatin1String("<&")) {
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
            const QString abs = Abs(target);
            const TSimFileSystem::TNode node = m_Fs.Lookup(abs);
            if (r.Op == QLatin1String("<") || r.Op == QLatin1String("<>")) {
                if (r.Fd != 0)
                    continue;
                if (node.Kind == TSimFileSystem::TKind::Null) {
                    io.In.clear();
                    continue;
                }
                if (node.Kind != TSimFileSystem::TKind::File) {
                    io.Error(kSh + QStringLiteral(": can't open %1: %2\n")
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
            if (node.Kind == TSimFileSystem::TKind::Null)
                sink.Kind = TSink::Null;
            else {
                const QString host = m_Fs.WritableHostPath(abs);
                QString reason;
                if (host.isEmpty())
                    reason = node.Kind == TSimFileSystem::TKind::Dir ? QStringLiteral("Is a directory")
                                                                     : m_Fs.DeniedReason(abs);
                else if (node.Kind == TSimFileSystem::TKind::Dir)
                    reason = QStringLiteral("Is a directory");
                else if (m_Fs.Lookup(TSimFileSystem::ParentOf(abs)).Kind != TSimFileSystem::TKind::Dir)
                    reason = QStringLiteral("No such file or directory");
                if (!reason.isEmpty()) {
                    io.Error(kSh + QStringLiteral(": can't create %1: %2\n").arg(target, reason));
                    return false;
                }
                auto file = std::make_shared<QFile>(host);
                if (!file->open(QIODevice::WriteOnly
                                | (r.Op == QLatin1String(">>") ? QIODevice::Append : QIODevice::Truncate))) {
                    io.Error(kSh + QStringLiteral(": can't create %1: Permission denied\n").arg(target));
                    return false;
                }
                sink.Kind = TSink::File;
                sink.Out = file;
            }
            if (r.Fd == 1)
                io.Out = sink;
            else if (r.Fd == 2)
                io.Err = sink;
        }
        return true;
    }

    int RunCmd(const TCmd& cmd, TIo io)
    {
        const QStringList argv = ExpandWords(cmd.Words, io);
        if (!ApplyRedirs(cmd, io))
            return 1;
        if (argv.isEmpty())
            return 0;
        if (cmd.Words.size() == 1 && cmd.Redirs.isEmpty() && argv.size() == 1 && argv[0].contains(QLatin1Char('='))
            && !argv[0].startsWith(QLatin1Char('='))) {
            const int eq = argv[0].indexOf(QLatin1Char('='));
            m_Vars[argv[0].left(eq)] = argv[0].mid(eq + 1);
            return 0;
        }
        return Dispatch(argv, io);
    }

    // ------------------------------------------------------------ commands

    int Dispatch(QStringList argv, const TIo& io)
    {
        QString name = argv[0];
        if (name.contains(QLatin1Char('/'))) {
            const QString abs = Abs(name);
            if (abs.startsWith(QLatin1String("/system/bin/")) || abs.startsWith(QLatin1String("/system/xbin/")))
                name = LastPath(abs);
            else {
                io.Error(kSh + QStringLiteral(": %1: inaccessible or not found\n").arg(argv[0]));
                return 127;
            }
        }
        using THandler = int (TInterpreter::*)(const QStringList&, const TIo&);
        static const QHash<QString, THandler> commands = {
            {QStringLiteral("echo"), &TInterpreter::CmdEcho},
            {QStringLiteral("true"), &TInterpreter::CmdTrue},
            {QStringLiteral(":"), &TInterpreter::CmdTrue},
            {QStringLiteral("false"), &TInterpreter::CmdFalse},
            {QStringLiteral("exit"), &TInterpreter::CmdExit},
            {QStringLiteral("cd"), &TInterpreter::CmdCd},
            {QStringLiteral("pwd"), &TInterpreter::CmdPwd},
            {QStringLiteral("id"), &TInterpreter::CmdId},
            {QStringLiteral("whoami"), &TInterpreter::CmdWhoami},
            {QStringLiteral("uname"), &TInterpreter::CmdUname},
            {QStringLiteral("sleep"), &TInterpreter::CmdSleep},
            {QStringLiteral("sync"), &TInterpreter::CmdTrue},
            {QStringLiteral("cat"), &TInterpreter::CmdCat},
            {QStringLiteral("ls"), &TInterpreter::CmdLs},
            {QStringLiteral("mkdir"), &TInterpreter::CmdMkdir},
            {QStringLiteral("rm"), &TInterpreter::CmdRm},
            {QStringLiteral("touch"), &TInterpreter::CmdTouch},
            {QStringLiteral("getprop"), &TInterpreter::CmdGetprop},
            {QStringLiteral("dumpsys"), &TInterpreter::CmdDumpsys},
            {QStringLiteral("df"), &TInterpreter::CmdDf},
            {QStringLiteral("pm"), &TInterpreter::CmdPm},
            {QStringLiteral("cmd"), &TInterpreter::CmdCmd},
            {QStringLiteral("input"), &TInterpreter::CmdInput},
            {QStringLiteral("screencap"), &TInterpreter::CmdScreencap},
            {QStringLiteral("reboot"), &TInterpreter::CmdReboot},
            {QStringLiteral("wm"), &TInterpreter::CmdWm},
        };
        const auto it = commands.constFind(name);
        if (it == commands.constEnd()) {
            io.Error(kSh + QStringLiteral(": %1: inaccessible or not found\n").arg(argv[0]));
            return 127;
        }
        argv[0] = name;
        return (this->*it.value())(argv, io);
    }

    int CmdTrue(const QStringList&, const TIo&) { return 0; }
    int CmdFalse(const QStringList&, const TIo&) { return 1; }

    int CmdExit(const QStringList& argv, const TIo&)
    {
        m_bExit = true;
        m_nStatus = argv.size() > 1 ? argv[1].toInt() : m_nStatus;
        return m_nStatus;
    }

    int CmdEcho(const QStringList& argv, const TIo& io)
    {
        QStringList args = argv.mid(1);
        bool newline = true;
        while (!args.isEmpty() && (args[0] == QLatin1String("-n") || args[0] == QLatin1String("-e")
                                   || args[0] == QLatin1String("-E"))) {
            if (args[0] == QLatin1String("-n"))
                newline = false;
            args.removeFirst();
        }
        io.Print(args.join(QLatin1Char(' ')) + (newline ? QStringLiteral("\n") : QString()));
        return 0;
    }

    int CmdCd(const QStringList& argv, const TIo& io)
    {
        const QString target = argv.size() > 1 ? argv[1] : QStringLiteral("/");
        const QString abs = Abs(target);
        if (m_Fs.Lookup(abs).Kind != TSimFileSystem::TKind::Dir) {
            io.Error(kSh + QStringLiteral(": cd: %1: No such file or directory\n").arg(target));
            return 2;
        }
        m_strCwd = abs;
        return 0;
    }

    int CmdPwd(const QStringList&, const TIo& io)
    {
        io.Print(m_strCwd + QLatin1Char('\n'));
        return 0;
    }

    int CmdId(const QStringList&, const TIo& io)
    {
        io.Print(QStringLiteral("uid=2000(shell) gid=2000(shell) groups=2000(shell),1004(input),1007(log),1011(adb),"
                                "1015(sdcard_rw),1028(sdcard_r),3001(net_bt_admin),3002(net_bt),3003(inet),"
                                "3006(net_bw_stats),3009(readproc),3011(uhid) context=u:r:shell:s0\n"));
        return 0;
    }

    int CmdWhoami(const QStringList&, const TIo& io)
    {
        io.Print(QStringLiteral("shell\n"));
        return 0;
    }

    int CmdUname(const QStringList& argv, const TIo& io)
    {
        io.Print(argv.contains(QStringLiteral("-a"))
                     ? QStringLiteral("Linux localhost 4.14.116 #1 SMP PREEMPT aarch64\n")
                     : QStringLiteral("Linux\n"));
        return 0;
    }

    int CmdSleep(const QStringList& argv, const TIo&)
    {
        const double s = argv.size() > 1 ? argv[1].toDouble() : 0;
        QThread::msleep(ulong(qBound(0.0, s, 60.0) * 1000));
        return 0;
    }

    int CmdCat(const QStringList& argv, const TIo& io)
    {
        const TToyOptions o = ToyParse(argv, QStringLiteral("uv"));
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
            const TSimFileSystem::TNode n = m_Fs.Lookup(Abs(a));
            if (n.Kind == TSimFileSystem::TKind::Null)
                continue;
            if (n.Kind == TSimFileSystem::TKind::Dir) {
                io.Error(QStringLiteral("cat: %1: Is a directory\n").arg(a));
                rc = 1;
                continue;
            }
            QFile f(n.HostPath);
            if (n.Kind != TSimFileSystem::TKind::File || !f.open(QIODevice::ReadOnly)) {
                io.Error(QStringLiteral("cat: %1: No such file or directory\n").arg(a));
                rc = 1;
                continue;
            }
            io.Out.Write(f.readAll());
        }
        return rc;
    }

    int CmdLs(const QStringList& argv, const TIo& io)
    {
        const TToyOptions o = ToyParse(argv, QStringLiteral("aAld1hsStrcu"));
        QStringList args = o.Args.isEmpty() ? QStringList{QStringLiteral(".")} : o.Args;
        int rc = 0;
        QStringList files;
        QStringList dirs;
        for (const QString& a : args) {
            const TSimFileSystem::TNode n = m_Fs.Lookup(Abs(a));
            if (n.Kind == TSimFileSystem::TKind::None) {
                io.Error(QStringLiteral("ls: %1: No such file or directory\n").arg(a));
                rc = 1;
            } else if (n.Kind == TSimFileSystem::TKind::Dir && !o.Has('d'))
                dirs.append(a);
            else
                files.append(a);
        }
        auto line = [&](const QString& shown, const QString& abs) {
            if (!o.Has('l'))
                return shown + QLatin1Char('\n');
            const TSimFileSystem::TNode n = m_Fs.Lookup(abs);
            const bool dir = n.Kind == TSimFileSystem::TKind::Dir;
            const qint64 size = dir ? 4096 : QFileInfo(n.HostPath).size();
            const QDateTime t = n.HostPath.isEmpty() ? QDateTime::currentDateTime()
                                                     : QFileInfo(n.HostPath).lastModified();
            return QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                .arg(dir ? QStringLiteral("drwxrwx--x") : QStringLiteral("-rw-rw----"))
                .arg(dir ? 2 : 1)
                .arg(QStringLiteral("root"), QStringLiteral("sdcard_rw"))
                .arg(size, 8)
                .arg(t.toString(QStringLiteral("yyyy-MM-dd hh:mm")), shown);
        };
        for (const QString& f : files)
            io.Print(line(f, Abs(f)));
        for (int i = 0; i < dirs.size(); ++i) {
            if (args.size() > 1)
                io.Print((i > 0 || !files.isEmpty() ? QStringLiteral("\n") : QString()) + dirs[i] + QStringLiteral(":\n"));
            const QString abs = Abs(dirs[i]);
            QStringList names = m_Fs.List(abs);
            if (o.Has('l'))
                io.Print(QStringLiteral("total %1\n").arg(names.size() * 8));
            for (const QString& name : names) {
                if (name.startsWith(QLatin1Char('.')) && !o.Has('a') && !o.Has('A'))
                    continue;
                io.Print(line(name, abs == QLatin1String("/") ? QLatin1Char('/') + name : abs + QLatin1Char('/') + name));
            }
        }
        return rc;
    }

    int CmdMkdir(const QStringList& argv, const TIo& io)
    {
        const TToyOptions o = ToyParse(argv, QStringLiteral("vpZ"), QStringLiteral("m"));
        if (o.Args.isEmpty()) {
            io.Error(QStringLiteral("usage: mkdir [-vp] [-m MODE] [DIR...]\n\nmkdir: Needs 1 argument\n"));
            return 1;
        }
        int rc = 0;
        for (const QString& a : o.Args) {
            const QString abs = Abs(a);
            auto fail = [&](const QString& reason) {
                io.Error(QStringLiteral("mkdir: '%1': %2\n").arg(a, reason));
                rc = 1;
            };
            if (o.Has('p')) {
                // Create each missing level; stop at the first that cannot be made.
                QStringList levels;
                for (QString p = abs; p != QLatin1String("/"); p = TSimFileSystem::ParentOf(p))
                    levels.prepend(p);
                for (const QString& level : levels) {
                    const TSimFileSystem::TNode n = m_Fs.Lookup(level);
                    if (n.Kind == TSimFileSystem::TKind::Dir)
                        continue;
                    if (n.Kind != TSimFileSystem::TKind::None) {
                        fail(QStringLiteral("Not a directory"));
                        break;
                    }
                    const QString host = m_Fs.WritableHostPath(level);
                    if (host.isEmpty() || !QDir().mkdir(host)) {
                        fail(host.isEmpty() ? m_Fs.DeniedReason(level) : QStringLiteral("Permission denied"));
                        break;
                    }
                    if (o.Has('v'))
                        io.Print(QStringLiteral("mkdir: created directory '%1'\n").arg(level));
                }
                continue;
            }
            if (m_Fs.Lookup(abs).Kind != TSimFileSystem::TKind::None) {
                fail(QStringLiteral("File exists"));
                continue;
            }
            const TSimFileSystem::TNode parent = m_Fs.Lookup(TSimFileSystem::ParentOf(abs));
            if (parent.Kind == TSimFileSystem::TKind::None) {
                fail(QStringLiteral("No such file or directory"));
                continue;
            }
            if (parent.Kind != TSimFileSystem::TKind::Dir) {
                fail(QStringLiteral("Not a directory"));
                continue;
            }
            const QString host = m_Fs.WritableHostPath(abs);
            if (host.isEmpty()) {
                fail(m_Fs.DeniedReason(abs));
                continue;
            }
            if (!QDir().mkdir(host))
                fail(QStringLiteral("Permission denied"));
            else if (o.Has('v'))
                io.Print(QStringLiteral("mkdir: created directory '%1'\n").arg(a));
        }
        return rc;
    }

    int CmdRm(const QStringList& argv, const TIo& io)
    {
        const TToyOptions o = ToyParse(argv, QStringLiteral("fiRrvd"));
        if (o.Args.isEmpty()) {
            if (o.Has('f'))
                return 0;
            io.Error(QStringLiteral("usage: rm [-fiRrv] FILE...\n\nrm: Needs 1 argument\n"));
            return 1;
        }
        const bool recursive = o.Has('r') || o.Has('R');
        int rc = 0;
        for (const QString& a : o.Args) {
            const QString abs = Abs(a);
            const TSimFileSystem::TNode n = m_Fs.Lookup(abs);
            auto fail = [&](const QString& reason) {
                io.Error(QStringLiteral("rm: %1: %2\n").arg(a, reason));
                rc = 1;
            };
            if (n.Kind == TSimFileSystem::TKind::None) {
                if (!o.Has('f'))
                    fail(QStringLiteral("No such file or directory"));
                continue;
            }
            if (n.HostPath.isEmpty()) {
                fail(n.Kind == TSimFileSystem::TKind::Dir && !recursive ? QStringLiteral("Is a directory")
                                                                        : m_Fs.DeniedReason(abs));
                continue;
            }
            // Storage the shell user may not change: nothing of it goes.
            if (const QString fault = m_Fs.FaultWithin(abs); !fault.isEmpty()) {
                fail(fault);
                continue;
            }
            if (n.Kind == TSimFileSystem::TKind::Dir) {
                if (!recursive) {
                    fail(QStringLiteral("Is a directory"));
                    continue;
                }
                QDir dir(n.HostPath);
                const bool mountPoint = QFileInfo(n.HostPath).canonicalFilePath()
                        == QFileInfo(m_Fs.SdcardHostPath()).canonicalFilePath()
                    || QFileInfo(n.HostPath).canonicalFilePath() == QFileInfo(m_Fs.TmpHostPath()).canonicalFilePath();
                if (mountPoint) {
                    // The storage root itself cannot go; its content can.
                    for (const QString& e : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
                        const QString p = n.HostPath + QLatin1Char('/') + e;
                        if (QFileInfo(p).isDir())
                            QDir(p).removeRecursively();
                        else
                            QFile::remove(p);
                    }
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

    int CmdTouch(const QStringList& argv, const TIo& io)
    {
        const TToyOptions o = ToyParse(argv, QStringLiteral("acmh"), QStringLiteral("dtr"));
        int rc = 0;
        for (const QString& a : o.Args) {
            const QString abs = Abs(a);
            const TSimFileSystem::TNode n = m_Fs.Lookup(abs);
            if (n.Kind != TSimFileSystem::TKind::None)
                continue;
            const QString host = m_Fs.WritableHostPath(abs);
            QFile f(host);
            if (host.isEmpty() || m_Fs.Lookup(TSimFileSystem::ParentOf(abs)).Kind != TSimFileSystem::TKind::Dir
                || !f.open(QIODevice::WriteOnly)) {
                io.Error(QStringLiteral("touch: '%1': %2\n")
                             .arg(a, host.isEmpty() ? m_Fs.DeniedReason(abs) : QStringLiteral("No such file or directory")));
                rc = 1;
            }
        }
        return rc;
    }

    int CmdGetprop(const QStringList& argv, const TIo& io)
    {
        if (argv.size() < 2) {
            const QMap<QString, QString> props = m_Tablet.Props();
            for (auto it = props.constBegin(); it != props.constEnd(); ++it)
                io.Print(QStringLiteral("[%1]: [%2]\n").arg(it.key(), it.value()));
            return 0;
        }
        QString value = m_Tablet.Prop(argv[1]);
        if (value.isEmpty() && argv.size() > 2)
            value = argv[2];
        io.Print(value + QLatin1Char('\n'));
        return 0;
    }

    int CmdDumpsys(const QStringList& argv, const TIo& io)
    {
        if (argv.size() < 2) {
            io.Print(QStringLiteral("Currently running services:\n  activity\n  battery\n  package\n  window\n"));
            return 0;
        }
        if (argv[1] != QLatin1String("battery")) {
            io.Print(QStringLiteral("Can't find service: %1\n").arg(argv[1]));
            return 0;
        }
        const int level = m_Tablet.BatteryLevel();
        io.Print(QStringLiteral("Current Battery Service state:\n"
                                "  AC powered: false\n"
                                "  USB powered: true\n"
                                "  Wireless powered: false\n"
                                "  Max charging current: 500000\n"
                                "  Max charging voltage: 5000000\n"
                                "  Charge counter: %1\n"
                                "  status: %2\n"
                                "  health: 2\n"
                                "  present: true\n"
                                "  level: %3\n"
                                "  scale: 100\n"
                                "  voltage: %4\n"
                                "  temperature: 285\n"
                                "  technology: Li-ion\n")
                     .arg(level * 70000)
                     .arg(level >= 100 ? 5 : 2)
                     .arg(level)
                     .arg(3600 + level * 6));
        return 0;
    }

    int CmdDf(const QStringList& argv, const TIo& io)
    {
        const TToyOptions o = ToyParse(argv, QStringLiteral("hHkaP"), QStringLiteral("t"));
        const qint64 total = m_Tablet.StorageTotalKb();
        const qint64 used = qMin(total, m_Tablet.StorageUsedKb() + TreeBytes(m_Fs.SdcardHostPath()) / 1024
                                            + TreeBytes(m_Fs.TmpHostPath()) / 1024);
        struct TRow {
            QString Fs;
            qint64 Size, Used;
            QString Mount;
        };
        const QList<TRow> rows = {
            {QStringLiteral("/dev/root"), 2999516, 2459764, QStringLiteral("/")},
            {QStringLiteral("tmpfs"), 1418024, 852, QStringLiteral("/dev")},
            {QStringLiteral("tmpfs"), 1418024, 0, QStringLiteral("/mnt")},
            {QStringLiteral("/dev/block/dm-1"), 1523136, 1051580, QStringLiteral("/vendor")},
            {QStringLiteral("/dev/block/dm-2"), total, used, QStringLiteral("/data")},
            {QStringLiteral("/data/media"), total, used, QStringLiteral("/storage/emulated")},
        };
        const bool human = o.Has('h');
        io.Print(human ? QStringLiteral("Filesystem       Size  Used Avail Use% Mounted on\n")
                       : QStringLiteral("Filesystem       1K-blocks    Used Available Use% Mounted on\n"));
        for (const TRow& r : rows) {
            if (!o.Args.isEmpty()) {
                bool wanted = false;
                for (const QString& a : o.Args)
                    if (Abs(a) == r.Mount || Abs(a).startsWith(r.Mount == QLatin1String("/") ? r.Mount : r.Mount + QLatin1Char('/')))
                        wanted = true;
                if (!wanted)
                    continue;
            }
            const qint64 avail = r.Size - r.Used;
            const int pct = r.Size > 0 ? int((r.Used * 100 + r.Size - 1) / r.Size) : 0;
            if (human)
                io.Print(QStringLiteral("%1 %2 %3 %4 %5% %6\n")
                             .arg(r.Fs, -16)
                             .arg(HumanSize(r.Size), 5)
                             .arg(HumanSize(r.Used), 5)
                             .arg(HumanSize(avail), 5)
                             .arg(pct, 3)
                             .arg(r.Mount));
            else
                io.Print(QStringLiteral("%1 %2 %3 %4 %5% %6\n")
                             .arg(r.Fs, -16)
                             .arg(r.Size, 9)
                             .arg(r.Used, 7)
                             .arg(avail, 9)
                             .arg(pct, 3)
                             .arg(r.Mount));
        }
        return 0;
    }

    // Package name from `aapt dump badging`, or empty with the reason.
    QString ReadApkPackage(const QString& hostApk, QString* pError)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(m_Tablet.AaptPath(), {QStringLiteral("dump"), QStringLiteral("badging"), hostApk});
        if (!p.waitForStarted(30000)) {
            *pError = QStringLiteral("aapt could not be started");
            return {};
        }
        p.closeWriteChannel();
        p.waitForFinished(120000);
        const QString out = QString::fromUtf8(p.readAll());
        static const QRegularExpression re(QStringLiteral("^package: name='([^']+)'"),
                                           QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(out);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !m.hasMatch()) {
            *pError = out.trimmed();
            return {};
        }
        return m.captured(1);
    }

    int PmInstall(const QStringList& args, const TIo& io)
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
            if (!m_strStdinHost.isEmpty())
                hostApk = m_strStdinHost;
            else {
                tempCopy = m_Fs.PrivateHostPath() + QStringLiteral("/stdin-%1.apk").arg(m_Tablet.NextStreamId());
                QFile f(tempCopy);
                if (f.open(QIODevice::WriteOnly))
                    f.write(io.In);
                hostApk = tempCopy;
            }
        } else {
            const TSimFileSystem::TNode n = m_Fs.Lookup(Abs(path));
            if (n.Kind != TSimFileSystem::TKind::File) {
                io.Error(QStringLiteral("Error: Unable to open file: %1\nConsider using a file under /data/local/tmp/\n"
                                        "Error: Can't open file: %1\n")
                             .arg(path));
                return 1;
            }
            hostApk = n.HostPath;
        }
        const QString session = QStringLiteral("/data/app/vmdl%1.tmp/base.apk").arg(QRandomGenerator::global()->bounded(100000000, 999999999));
        QString error;
        const QString package = ReadApkPackage(hostApk, &error);
        if (!tempCopy.isEmpty())
            QFile::remove(tempCopy);
        if (package.isEmpty()) {
            io.Print(QStringLiteral("Failure [INSTALL_PARSE_FAILED_NOT_APK: Failed to parse %1: Failed to load asset path %1]\n")
                         .arg(session));
            return 1;
        }
        if (!replace && m_Tablet.HasPackage(package)) {
            io.Print(QStringLiteral("Failure [INSTALL_FAILED_ALREADY_EXISTS: Attempt to re-install %1 without first uninstalling.]\n")
                         .arg(package));
            return 1;
        }
        m_Tablet.AddPackage(package);
        io.Print(QStringLiteral("Success\n"));
        return 0;
    }

    int PmUninstall(const QStringList& args, const TIo& io)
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
        if (!m_Tablet.RemovePackage(package)) {
            io.Print(QStringLiteral("Failure [DELETE_FAILED_INTERNAL_ERROR]\n"));
            return 1;
        }
        io.Print(QStringLiteral("Success\n"));
        return 0;
    }

    int PmList(const QStringList& args, const TIo& io)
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
            QStringLiteral("android"), QStringLiteral("com.android.settings"), QStringLiteral("com.android.systemui"),
            QStringLiteral("com.android.shell"), QStringLiteral("com.android.providers.settings"),
            QStringLiteral("com.android.launcher3"), QStringLiteral("com.android.packageinstaller"),
        };
        QStringList list;
        if (!third)
            list += systemPackages;
        if (!system)
            list += m_Tablet.Packages();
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

    int Pm(const QStringList& args, const TIo& io, const QString& self)
    {
        const QString sub = args.value(0);
        if (sub == QLatin1String("install"))
            return PmInstall(args.mid(1), io);
        if (sub == QLatin1String("uninstall"))
            return PmUninstall(args.mid(1), io);
        if (sub == QLatin1String("list"))
            return PmList(args.mid(1), io);
        if (sub == QLatin1String("path")) {
            if (!m_Tablet.HasPackage(args.value(1)))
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

    int CmdPm(const QStringList& argv, const TIo& io) { return Pm(argv.mid(1), io, {}); }

    int CmdCmd(const QStringList& argv, const TIo& io)
    {
        if (argv.size() < 2) {
            io.Error(QStringLiteral("cmd: No service specified; use -l to list all services\n"));
            return 20;
        }
        if (argv[1] == QLatin1String("package"))
            return Pm(argv.mid(2), io, {});
        io.Error(QStringLiteral("cmd: Can't find service: %1\n").arg(argv[1]));
        return 20;
    }

    int CmdInput(const QStringList& argv, const TIo& io)
    {
        static const QString usage = QStringLiteral(
            "Usage: input [<source>] <command> [<arg>...]\n\n"
            "The commands and default sources are:\n"
            "      text <string> (Default: touchscreen)\n"
            "      keyevent [--longpress] <key code number or name> ... (Default: keyboard)\n"
            "      tap <x> <y> (Default: touchscreen)\n"
            "      swipe <x1> <y1> <x2> <y2> [duration(ms)] (Default: touchscreen)\n");
        if (argv.size() < 2) {
            io.Print(usage);
            return 1;
        }
        if (argv[1] == QLatin1String("keyevent")) {
            QStringList keys = argv.mid(2);
            keys.removeAll(QStringLiteral("--longpress"));
            if (keys.isEmpty()) {
                io.Print(usage);
                return 1;
            }
            for (const QString& k : keys) {
                // Android sends unknown names as KEYCODE_UNKNOWN, silently.
                m_Tablet.PressKey(qMax(0, KeyCodeOf(k)));
            }
            return 0;
        }
        if (argv[1] == QLatin1String("tap") || argv[1] == QLatin1String("swipe") || argv[1] == QLatin1String("text"))
            return 0;
        io.Error(QStringLiteral("Error: Unknown command: %1\n").arg(argv[1]));
        io.Print(usage);
        return 1;
    }

    int CmdScreencap(const QStringList& argv, const TIo& io)
    {
        const TToyOptions o = ToyParse(argv, QStringLiteral("phj"), QStringLiteral("d"));
        if (o.Has('h')) {
            io.Error(QStringLiteral("usage: screencap [-hp] [-d display-id] [FILENAME]\n"));
            return 0;
        }
        const QString file = o.Args.value(0);
        const bool png = o.Has('p') || file.endsWith(QLatin1String(".png"));
        QByteArray data;
        if (png)
            data = m_Tablet.ScreenshotPng();
        else {
            const QImage img = m_Tablet.Screen().convertToFormat(QImage::Format_RGBA8888);
            for (quint32 v : {quint32(img.width()), quint32(img.height()), quint32(1)})
                data.append(reinterpret_cast<const char*>(&v), 4);
            data.append(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
        }
        if (file.isEmpty()) {
            io.Out.Write(data);
            return 0;
        }
        const QString abs = Abs(file);
        const QString host = m_Fs.WritableHostPath(abs);
        QFile f(host);
        if (host.isEmpty() || m_Fs.Lookup(TSimFileSystem::ParentOf(abs)).Kind != TSimFileSystem::TKind::Dir
            || m_Fs.Lookup(abs).Kind == TSimFileSystem::TKind::Dir || !f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            io.Error(QStringLiteral("Error opening file: %1 (%2)\n")
                         .arg(file, host.isEmpty() ? m_Fs.DeniedReason(abs) : QStringLiteral("No such file or directory")));
            return 1;
        }
        f.write(data);
        return 0;
    }

    int CmdReboot(const QStringList& argv, const TIo&)
    {
        const TToyOptions o = ToyParse(argv, QStringLiteral("fnp"));
        if (o.Has('p'))
            m_Result.PowerOff = true;
        else
            m_Result.Reboot = true;
        return 0;
    }

    int CmdWm(const QStringList& argv, const TIo& io)
    {
        const QSize s = m_Tablet.Profile().ScreenSize;
        if (argv.value(1) == QLatin1String("size"))
            io.Print(QStringLiteral("Physical size: %1x%2\n").arg(s.width()).arg(s.height()));
        else if (argv.value(1) == QLatin1String("density"))
            io.Print(QStringLiteral("Physical density: 240\n"));
        return 0;
    }

    TSimTablet& m_Tablet;
    TSimFileSystem& m_Fs;
    TSimShellResult& m_Result;
    QString m_strStdinHost;

public:
    QString m_strCwd = QStringLiteral("/");
    QHash<QString, QString> m_Vars;
};

} // namespace

TSimShell::TSimShell(TSimTablet& tablet)
    : m_Tablet(tablet)
{
}

TSimShellResult TSimShell::Run(const QString& strCommand, const QString& strStdinHostFile, bool bSeparateStderr)
{
    TSimShellResult result;
    TInterpreter interp(m_Tablet, result, strStdinHostFile);
    interp.m_strCwd = m_strCwd;
    interp.m_Vars = m_Vars;
    TIo io;
    io.Out.Kind = TSink::Terminal;
    io.Out.Buf = &result.Output;
    io.Err = io.Out;
    if (bSeparateStderr)
        io.Err.Buf = &result.Error;
    result.ExitCode = interp.RunText(strCommand, io);
    m_strCwd = interp.m_strCwd;
    m_Vars = interp.m_Vars;
    return result;
}

QString TSimShell::LatencyKey(const QString& strCommand)
{
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    const QStringList words = strCommand.trimmed().split(ws, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return {};
    auto strip = [](QString w) {
        w.remove(QLatin1Char('\''));
        w.remove(QLatin1Char('"'));
        return w;
    };
    const QString first = LastPath(strip(words[0]));
    int sub = -1;
    if (first == QLatin1String("pm"))
        sub = 1;
    else if (first == QLatin1String("cmd") && words.size() > 1 && strip(words[1]) == QLatin1String("package"))
        sub = 2;
    if (sub > 0 && words.size() > sub) {
        const QString verb = strip(words[sub]);
        if (verb == QLatin1String("install") || verb == QLatin1String("uninstall"))
            return verb;
    }
    return first;
}

qint64 TSimShell::StreamedInstallSize(const QString& strCommand)
{
    if (LatencyKey(strCommand) != QLatin1String("install"))
        return -1;
    static const QRegularExpression re(QStringLiteral("(?:^|\\s)'?-S'?\\s+'?(\\d+)'?"));
    const QRegularExpressionMatch m = re.match(strCommand);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
