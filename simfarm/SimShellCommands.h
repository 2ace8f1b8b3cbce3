#pragma once
// The virtual tablet's shell, third stage: the commands, each a function of its
// argument vector, its streams and the session it runs in, kept in groups of one
// file each (builtins, files, the system's tools, packages). They answer with the
// words and exit statuses of Android's shell, toybox and framework commands.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "simfarm/SimFileSystem.h"
#include "simfarm/SimShellIo.h"

class TSimTablet;
struct TSimShellResult;

namespace simshell {

// What a command works on: the tablet, its files, and the session's state, which
// commands such as cd and exit change.
struct TShellContext
{
    TSimTablet& Tablet;
    TSimFileSystem& Fs;
    TSimShellResult& Result;
    const QString& StdinHost;  // the host file standing for standard input (a streamed install), or empty
    QString& Cwd;
    QHash<QString, QString>& Vars;
    bool& Exit;   // "exit" ran: the script ends
    int& Status;  // $?

    // A path of the command line as an absolute path of the tablet.
    QString Abs(const QString& path) const { return TSimFileSystem::Normalize(Cwd, path); }
};

using TCommand = int (*)(const QStringList& argv, const TIo& io, TShellContext& ctx);
using TCommandTable = QHash<QString, TCommand>;

// Every command by name.
const TCommandTable& Commands();

// The groups, each adding its commands to the table.
void AddBuiltins(TCommandTable& table);         // echo true false : exit cd pwd id whoami uname sleep sync
void AddFileCommands(TCommandTable& table);     // cat ls mkdir rm touch
void AddSystemCommands(TCommandTable& table);   // getprop dumpsys df input screencap reboot wm
void AddPackageCommands(TCommandTable& table);  // pm cmd
// "dumpsys package ARGS" (the package part of dumpsys, kept with the package commands).
int DumpsysPackage(const QStringList& args, const TIo& io, TShellContext& ctx);

struct TToyOptions
{
    QSet<QChar> Flags;
    QStringList Args;
    QHash<QChar, QString> Values;
    bool Has(char c) const { return Flags.contains(QLatin1Char(c)); }
};

// toybox lets options and operands mix ("rm DIR -rf"); "--" ends the options.
TToyOptions ToyParse(const QStringList& argv, const QString& strFlags, const QString& strWithValue = {});

}  // namespace simshell
