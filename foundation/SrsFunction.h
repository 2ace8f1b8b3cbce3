#pragma once
// Small stateless helpers shared by the windows, the workers and the data code:
// running a console tool, text helpers, files, paths, sizes, file kinds, the
// library naming rule and icon scaling. Every function here is safe on any thread.
// (The helpers that show a window live in foundation/widgets.)
#include <QImage>
#include <QString>
#include <QStringList>

// ---- Running console tools -------------------------------------------------

// Time limits of one child process.
inline constexpr int kRunQueryTimeoutMs = 60 * 1000;          // queries: listing, getprop, aapt, ...
inline constexpr int kRunTransferTimeoutMs = 10 * 60 * 1000;  // install, push

// Runs program with the argument vector (never through a shell) and returns
// everything it wrote to standard output and standard error, in arrival order,
// decoded from UTF-8. The run ends when the child ends, even when a program it
// started in the background still holds the output pipe. Standard input is a pipe
// that stays open and is never written. A program that cannot be started gives
// empty text. After timeoutMs the child is killed and the output so far is returned
// followed by a line containing "Execute error" (the callers look for "error").
QString RunCommand(const QString& program, const QStringList& arguments, int timeoutMs = kRunQueryTimeoutMs);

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
// (wildcards, "*" for all), descending into each subfolder where the listing meets
// it. A missing directory or list adds nothing.
void ListFilesRecursive(const QString& directory, const QString& mask, QStringList* list);

// Well-known folders, each ending in '/'.
QString GetTempDir();
QString GetLocalAppDataDir();
// The path unchanged where the file system has no short names; empty when it does not exist.
QString ToShortPath(const QString& path);

// Ends at once every process whose executable file name equals that of exePath
// (and, with sameDirOnly, whose executable lies in the same folder). True when the
// last attempted termination succeeded; false when none was attempted.
bool KillProcessByPath(const QString& exePath, bool sameDirOnly);

// Size in bytes; 0 when there is no such file.
qint64 GetFileSizeOf(const QString& fileName);
// 1023 -> "1023B", 1536 -> "1.50K", 1048576 -> "1.00M"; the locale's decimal separator.
QString FormatFileSize(qint64 size);
// Last piece of path (a trailing separator ignored): "/a/b/" -> "b".
QString GetLastPathName(const QString& path);
// Kind from an extension with its dot, case ignored; "" -> rtFolder.
TResType GetResType(const QString& extension);

// Deletes what pattern names, silently and for good: one file, one folder with all it
// holds, or a folder followed by a wildcard name such as "dir/*.*" (every entry of the
// folder). True when everything named is gone.
bool ShellDelete(const QString& pattern);

// Name of an APK in the app library: "game.apk" -> "[game].apk", "notes" -> "[notes]",
// "a.apk.apk" -> "[a].apk" (the part before the first occurrence of the extension).
QString MakeStoreFileName(const QString& name);

// Loads imageFile, scales it into a 16-bit colour bitmap `width` pixels wide (height by
// the aspect ratio, rounded), saves it to bitmapFile (BMP) and returns it. A file that
// is no readable image gives a null image and writes nothing.
QImage ResizeImageToBitmap(const QString& imageFile, const QString& bitmapFile, int width);
