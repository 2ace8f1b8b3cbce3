#pragma once
// Small stateless helpers shared by the windows, the workers and the data code:
// running a console tool, text helpers, files, paths, sizes, file kinds, the
// library naming rule and icon scaling. Every function here is safe on any thread.
// (The helpers that show a window live in foundation/widgets.)
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// ---- Running console tools -------------------------------------------------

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

// Every occurrence of separator becomes a line break, then the text is cut into
// lines (CR, LF and CR LF end a line; a break at the very end adds no empty line).
// Empty pieces between two separators are kept.
QStringList SplitText(const QString& text, const QString& separator);

// MD5 of the text as 32 lower-case hex digits; the text is taken as 7-bit ASCII,
// every character above 127 counting as '?'.
QString Md5Hex(const QString& text);

template <typename T>
inline T IfThenValue(bool condition, const T& a, const T& b)
{
    return condition ? a : b;
}
inline QString IfThenValue(bool condition, const char* a, const char* b)
{
    return QString::fromUtf8(condition ? a : b);
}

// ---- Files and paths -------------------------------------------------------

// Kind of a library file, computed from its extension; ordinal values 0..10 index
// the file-kind icons.
enum TResType { rtVideo, rtAudio, rtImage, rtWord, rtExcel, rtPpt, rtRar, rtTxt, rtOther, rtFolder, rtPdf };

// Appends directory/name of every file below directory whose name matches mask
// (wildcards without case, "*" or "*.*" for all), descending into each matching
// subfolder where the listing meets it. Hidden files are included; sockets, pipes and
// device nodes are not. Links are followed, but a folder reached a second time (a link
// back to a parent) is not listed again. A missing directory or list adds nothing.
void ListFilesRecursive(const QString& directory, const QString& mask, QStringList* list);

// Well-known folders, each ending in '/'.
QString GetTempDir();
QString GetLocalAppDataDir();
// The path unchanged where the file system has no short names; empty when it does not exist.
QString ToShortPath(const QString& path);

// Ends at once every process whose executable file name equals that of exePath,
// compared without case (and, with sameDirOnly, whose executable lies in exactly the
// same folder). Links are resolved on both sides: the system reports a process's real
// executable, and exePath (when it exists) is resolved to its real file before the
// compare, so a link tools/adb -> /usr/lib/.../adb names that adb and its folder.
// The calling process is never ended. True when the last attempted termination
// succeeded; false when none was attempted.
bool KillProcessByPath(const QString& exePath, bool sameDirOnly);

// Size in bytes; 0 when there is no such file.
qint64 GetFileSizeOf(const QString& fileName);
// 1023 -> "1023B", 1536 -> "1.50K", 1048576 -> "1.00M"; the locale's decimal separator.
QString FormatFileSize(qint64 size);
// Last piece of path (a trailing separator ignored): "/a/b/" -> "b".
QString GetLastPathName(const QString& path);
// Kind from an extension with its dot, case ignored; "" -> rtFolder.
TResType GetResType(const QString& extension);

// How ShellDelete reads the last part of its path.
enum class TDeleteMode {
    Exact,    // the entry of exactly that name, whatever characters it holds ("a?", "*", "x[1]")
    Pattern,  // a wildcard name ("*", "*.*", "*.png", "[ab]*") naming every matching entry of the folder
};

// Deletes silently and for good, with Exact: one file, or one folder with all it holds;
// with Pattern: every entry of a folder whose name matches the last part of the path
// ("dir/*.*" or "dir/*": every entry, hidden ones included). A link is removed, never
// what it points to. True when everything named is gone (also when it never existed).
bool ShellDelete(const QString& path, TDeleteMode mode);

// Name of an APK in the app library: "game.apk" -> "[game].apk", "notes" -> "[notes]",
// "a.apk.apk" -> "[a].apk" (the part before the first occurrence of the extension).
QString MakeStoreFileName(const QString& name);

// Loads imageFile, scales it smoothly into a 16-bit colour bitmap (RGB16) `width`
// pixels wide, its height by the aspect ratio, rounded (for tall images too, so nothing
// is distorted), transparent parts white; saves it to bitmapFile as BMP (written
// completely or not at all) and returns it. A file that is no readable image, or a
// width below 1, gives a null image and writes nothing.
QImage ResizeImageToBitmap(const QString& imageFile, const QString& bitmapFile, int width);
