#pragma once
// The shell of a virtual tablet: parses a command line as Android's shell does
// (quoting, variables, command substitution, globbing, redirections, ; && || |)
// and runs the toybox and framework commands that managing tablets needs, with
// their real wording. Nothing runs on the host except `aapt` for installs.
#include <QByteArray>
#include <QHash>
#include <QString>

class TSimTablet;

struct TSimShellResult
{
    QByteArray Output;  // stdout and stderr merged in order, LF line ends
    QByteArray Error;   // stderr, when the run kept it apart (shell protocol v2)
    int ExitCode = 0;
    bool PowerOff = false;  // "reboot -p": the tablet goes off after answering
    bool Reboot = false;    // "reboot": it goes away and comes back
};

class TSimShell
{
public:
    explicit TSimShell(TSimTablet& tablet);

    // Runs one command line. strStdinHostFile, when set, is the host file that
    // stands for the command's standard input (a streamed install's APK).
    // The working folder and variables carry over to the next Run of the same
    // object, as in a terminal session. bSeparateStderr keeps stderr in Error
    // instead of mixing it into Output.
    TSimShellResult Run(const QString& strCommand, const QString& strStdinHostFile = {}, bool bSeparateStderr = false);

    // The first word of a command line, as used to key per-command latency:
    // "install" and "uninstall" for package installs and removals, else the
    // command's name ("screencap", "getprop", ...).
    static QString LatencyKey(const QString& strCommand);
    QString Cwd() const { return m_strCwd; }
    // Size announced by "-S N" on a streamed install, or -1 when the command
    // reads no APK from its input.
    static qint64 StreamedInstallSize(const QString& strCommand);

private:
    TSimTablet& m_Tablet;
    QString m_strCwd = QStringLiteral("/");
    QHash<QString, QString> m_Vars;
};
