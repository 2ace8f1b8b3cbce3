/*
 * Interprets shell command lines for a simulated tablet. TSimShell::Run builds a TInterpreter
 * seeded with the shell's saved working directory and variables, then copies them back afterwards,
 * so they persist across Run calls. The interpreter parses the text, runs and-or lists and pipes
 * stage by stage and expands each command's words. It then applies redirections and hands argv to
 * the command table with a context holding its state. LatencyKey and StreamedInstallSize read a
 * command line without running it.
 */
#include "simfarm/SimShell.h"

#include <QRegularExpression>

#include "simfarm/SimShellCommands.h"
#include "simfarm/SimShellExpand.h"
#include "simfarm/SimShellIo.h"
#include "simfarm/SimShellSyntax.h"
#include "simfarm/SimTablet.h"

using namespace simshell;

namespace {

QString LastPath(const QString& p)
{
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// Runs a parsed command line: and-or lists, pipes (each stage's output the next
// one's input), the words expanded, the redirections applied, the command looked up.
class TInterpreter
{
public:
    TInterpreter(TSimTablet& tablet, TSimShellResult& result, const QString& stdinHost)
        : m_Tablet(tablet), m_Result(result), m_StdinHost(stdinHost)
    {
    }

    // On a syntax error nothing runs, and the status is 1. Otherwise the status of the last list
    // that ran is returned.
    int RunText(const QString& text, const TIo& io)
    {
        TScript script;
        try {
            script = ParseScript(text);
        } catch (const TSyntaxError& e) {
            io.Error(kSh + QStringLiteral(": ") + e.Text + QLatin1Char('\n'));
            m_Status = 1;
            return 1;
        }
        for (const TAndOr& ao : script) {
            if (m_Exit)
                break;
            RunAndOr(ao, io);
        }
        return m_Status;
    }

    QString m_Cwd = QStringLiteral("/");
    QHash<QString, QString> m_Vars;

private:
    // A skipped pipe leaves the status alone, so "false && a || b" skips a (status 1) and then
    // runs b.
    void RunAndOr(const TAndOr& ao, const TIo& io)
    {
        m_Status = RunPipe(ao.Pipes[0], io);
        for (int i = 0; i < ao.Ops.size() && !m_Exit; ++i) {
            const bool ok = m_Status == 0;
            if ((ao.Ops[i] == QLatin1String("&&")) != ok)
                continue;
            m_Status = RunPipe(ao.Pipes[i + 1], io);
        }
    }

    // Every stage but the last writes into a buffer that becomes the next stage's input; the last
    // stage keeps the caller's output. Negation turns 0 into 1 and any other status into 0.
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
            if (m_Exit)
                break;
        }
        return pipe.Negate ? (status == 0 ? 1 : 0) : status;
    }

    // "$" and "#" return fixed text; unset variables expand to an empty string.
    QString Param(const QString& name) const
    {
        if (name == QLatin1String("?"))
            return QString::number(m_Status);
        if (name == QLatin1String("$"))
            return QStringLiteral("4321");
        if (name == QLatin1String("#"))
            return QStringLiteral("0");
        if (name == QLatin1String("0"))
            return kSh;
        if (name == QLatin1String("PWD"))
            return m_Cwd;
        return m_Vars.value(name);
    }

    // What a command substitution prints, without its last line breaks. A subshell:
    // its cd and variables do not leak out, its status does.
    QString Substitute(const QString& script, const TIo& io)
    {
        QByteArray captured;
        TIo sub = io;
        sub.Out.Kind = TSink::Buffer;
        sub.Out.Buf = &captured;
        sub.Out.Out.reset();
        TInterpreter inner(m_Tablet, m_Result, m_StdinHost);
        inner.m_Cwd = m_Cwd;
        inner.m_Vars = m_Vars;
        // The inner interpreter gets copies of the cwd and variables, so a cd or assignment inside
        // the substitution stays there; only the status is copied back.
        inner.RunText(script, sub);
        m_Status = inner.m_Status;
        QString value = QString::fromUtf8(captured);
        while (value.endsWith(QLatin1Char('\n')))
            value.chop(1);
        return value;
    }

    int RunCmd(const TCmd& cmd, TIo io)
    {
        const TExpansion expansion{
            .Param = [this](const QString& name) { return Param(name); },
            .Substitute = [this, &io](const QString& script) { return Substitute(script, io); },
            .Fs = m_Tablet.FileSystem(),
            .Cwd = m_Cwd,
        };
        // Words are expanded first, so command substitutions run before any redirection is
        // applied.
        const QStringList argv = ExpandWords(cmd.Words, expansion);
        if (!ApplyRedirections(cmd.Redirs, io, expansion, m_Tablet.FileSystem()))
            return 1;
        // Redirections have already been applied, so a line with only redirections still affects
        // files and returns 0.
        if (argv.isEmpty())
            return 0;
        // An assignment is taken only as a lone word with no redirections and an '=' after the
        // first character; "A=1" sets A to "1".
        if (cmd.Words.size() == 1 && cmd.Redirs.isEmpty() && argv.size() == 1 && argv[0].contains(QLatin1Char('='))
            && !argv[0].startsWith(QLatin1Char('='))) {
            const int eq = argv[0].indexOf(QLatin1Char('='));
            m_Vars[argv[0].left(eq)] = argv[0].mid(eq + 1);
            return 0;
        }
        return Dispatch(argv, io);
    }

    int Dispatch(QStringList argv, const TIo& io)
    {
        QString name = argv[0];
        // For example, from cwd "/data", "../system/bin/ls" normalizes to "/system/bin/ls" and
        // runs "ls"; any other path with a slash gives 127.
        if (name.contains(QLatin1Char('/'))) {
            const QString abs = TSimFileSystem::Normalize(m_Cwd, name);
            if (abs.startsWith(QLatin1String("/system/bin/")) || abs.startsWith(QLatin1String("/system/xbin/")))
                name = LastPath(abs);
            else {
                io.Error(kSh + QStringLiteral(": %1: inaccessible or not found\n").arg(argv[0]));
                return 127;
            }
        }
        const auto it = Commands().constFind(name);
        if (it == Commands().constEnd()) {
            io.Error(kSh + QStringLiteral(": %1: inaccessible or not found\n").arg(argv[0]));
            return 127;
        }
        argv[0] = name;
        // The handler receives the interpreter's cwd, variables, exit flag and status along with
        // the tablet; m_Exit, once set, stops later pipe stages, operators and lists.
        TShellContext ctx{m_Tablet, m_Tablet.FileSystem(), m_Result, m_StdinHost, m_Cwd, m_Vars, m_Exit, m_Status};
        return it.value()(argv, io, ctx);
    }

    TSimTablet& m_Tablet;
    TSimShellResult& m_Result;
    QString m_StdinHost;
    bool m_Exit = false;
    int m_Status = 0;
};

}  // namespace

TSimShell::TSimShell(TSimTablet& tablet) : m_Tablet(tablet) {}

TSimShellResult TSimShell::Run(const QString& strCommand, const QString& strStdinHostFile, bool bSeparateStderr)
{
    TSimShellResult result;
    TInterpreter interp(m_Tablet, result, strStdinHostFile);
    interp.m_Cwd = m_strCwd;
    interp.m_Vars = m_Vars;
    TIo io;
    io.Out.Kind = TSink::Terminal;
    io.Out.Buf = &result.Output;
    // stderr shares the output buffer unless bSeparateStderr points it at result.Error.
    io.Err = io.Out;
    if (bSeparateStderr)
        io.Err.Buf = &result.Error;
    result.ExitCode = interp.RunText(strCommand, io);
    m_strCwd = interp.m_Cwd;
    m_Vars = interp.m_Vars;
    return result;
}
// Quotes are removed and only the last path part of the first word is kept. For example, "pm
// install a.apk" gives "install", "cmd package uninstall x" gives "uninstall" and "/system/bin/ls
// -l" gives "ls"; blank input gives an empty string.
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
    // For example, "pm install -S 12345" or "pm install '-S' '12345'" gives 12345; any non-install
    // line, or one without -S, gives -1.
    static const QRegularExpression re(QStringLiteral("(?:^|\\s)'?-S'?\\s+'?(\\d+)'?"));
    const QRegularExpressionMatch m = re.match(strCommand);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}
