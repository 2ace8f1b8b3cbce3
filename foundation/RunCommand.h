#pragma once
// Running a console tool: RunCommand (an argument vector, never a shell, with a time
// limit; the watch of a TRunScope, RunControl.h) and the children it runs now.
// Safe on any thread.
#include <QList>
#include <QString>
#include <QStringList>

// Time limits of one child process.
inline constexpr int kRunQueryTimeoutMs = 60 * 1000;          // queries: listing, getprop, aapt, ...
inline constexpr int kRunTransferTimeoutMs = 10 * 60 * 1000;  // install, push
// Of a longer answer RunCommand keeps the first and the last bytes only.
inline constexpr qint64 kRunKeptHeadBytes = 8 * 1024 * 1024;
inline constexpr qint64 kRunKeptTailBytes = 1024 * 1024;

// Runs program with the argument vector (never through a shell) and returns
// everything it wrote to standard output and standard error, in arrival order,
// decoded from UTF-8 (of an answer longer than kRunKeptHeadBytes + kRunKeptTailBytes,
// the first and last bytes with a line saying how many were left out between them:
// a runaway tool costs bounded memory). The run ends when the child ends, even when a program it
// started in the background still holds the output pipe. Standard input is a pipe
// that stays open and is never written. After timeoutMs (0 or less: no limit) the
// child is killed and the output so far is returned followed by the line
// "Execute error: <reason>"; a program that cannot be started (missing, or no
// processes or pipes left) gives that line alone. The callers look for "error", so
// no failure to run ever reads as an empty, successful answer. The exit code is not
// reported. A TRunScope on the calling thread adds cancelling and a no-progress
// limit (RunControl.h). Safe on any thread, with or without an event loop;
// concurrent calls run their children in parallel. With bCloseInput the child's
// standard input is empty instead (reads end at once): a tool that would ask a
// question on it gets no answer rather than waiting for one.
QString RunCommand(const QString& program, const QStringList& arguments, int timeoutMs = kRunQueryTimeoutMs,
                   bool bCloseInput = false);

// A child that RunCommand is running now, on whichever thread: its process id and the
// program as the caller named it.
struct TRunningChild
{
    qint64 Pid = 0;
    QString Program;
};
QList<TRunningChild> RunningChildren();

// Ends at once every child RunCommand is running now whose program is program. Names
// are compared after resolving them the way the child was started (a bare name through
// PATH, a relative path against the working folder) and resolving links, so "adb" and a
// link tools/adb to the same adb name the same program. The RunCommand call of an ended
// child returns its output so far followed by "Execute error: ..." (the callers look for
// "error"). Returns how many children were ended.
int KillRunningChildren(const QString& program);
