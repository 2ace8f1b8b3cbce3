#pragma once
// What an installer needs from the desktop: the folders programs go to, the
// launchers on the desktop and in the applications menu, the record of an
// installed program that its uninstaller finds again, the shared libraries a
// program lacks, and the processes of the current user. One implementation per
// platform (linux/: XDG desktop entries, a menu folder, hicolor icons, an INI
// record in the per-user data folder).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// A name from a text the operator can change (a product title) that is safe as one
// file name: no separator, no control character, no leading dot, at most 100
// characters, blanks at both ends removed. Empty or unusable input gives fallback.
QString SafeFileName(const QString& name, const QString& fallback = QStringLiteral("Kestro"));

// Where programs are installed for everyone ("/opt/") and for the current user
// alone ("~/.local/opt/"); both end in '/'.
QString SystemProgramsDir();
QString UserProgramsDir();
// The user's desktop folder, ending in '/' (it may not exist yet).
QString DesktopDir();

// Whether the current user may create files in dir, or, when dir does not exist,
// in its nearest existing parent (so that dir itself could be created).
bool CanCreateIn(const QString& dir);

// Whether the process belongs to the user running this program.
bool IsProcessOfCurrentUser(qint64 pid);

// The shared libraries the program at exe needs that the system cannot find, by
// their names as the program asks for them (e.g. "libQt6Svg.so.6"). Nothing of
// the program runs. nullopt when the check itself could not be made.
std::optional<QStringList> MissingSharedLibraries(const QString& exe);

// ---- Launchers -------------------------------------------------------------------

struct TLauncher
{
    QString Name;     // what the operator reads
    QString Program;  // absolute path of the program to start, no arguments
    QString WorkDir;  // its working folder (empty: the program's own folder)
    QString Icon;     // an icon name of the theme, or an absolute picture file
};

struct TAppIcon
{
    int Size = 0;     // width = height in pixels; 0 marks the scalable (SVG) picture
    QByteArray Data;  // PNG, or SVG for size 0
};

// Everything that makes an installed program reachable from the desktop.
struct TLauncherSet
{
    QString Title;               // what the menu folder is called
    QString FileName;            // what the files are filed under (empty: Title); two
                                 // installations of one title keep their launchers apart by it
    QList<TAppIcon> Icons;       // the program's icon at several sizes
    TLauncher Desktop;           // on the desktop; its Icon is replaced by the installed icon
    QList<TLauncher> MenuItems;  // inside the menu folder, in this order; an empty Icon gets the installed one
};

// Writes the icons, the desktop launcher and the menu folder (replacing those filed
// under the same name). False with a reason in error when one of them could not be
// written; what was written stays.
bool InstallLaunchers(const TLauncherSet& set, QString* error);
// Removes whatever InstallLaunchers wrote under fileName; things already gone are fine.
// The files that could not be removed, empty when all are gone.
QStringList RemoveLaunchers(const QString& fileName);
// The files of the launchers filed under fileName that exist now.
QStringList LauncherFiles(const QString& fileName);

// ---- Record of an installed program ----------------------------------------------

// One record per installation folder: its file's name carries a key of the folder, so
// two installations of one title never share one.
struct TUninstallRecord
{
    QString DisplayName;      // the title it is filed under
    QString UninstallString;  // the uninstaller's absolute path
    QString Publisher;
    QString InstallLocation;  // the installation folder, ending in '/'
    QString DisplayVersion;
    QString Launchers;  // the name its launchers are filed under (empty in records of
                        // older installers: DisplayName)
    QString File;       // the record's own file (filled when read)
};

// The file of the record for an installation of title in installLocation (it may not exist).
QString UninstallRecordFile(const QString& title, const QString& installLocation);
// Writes (replaces) the record into record.File, or when that is empty into the file
// for its title and folder. Complete or not at all. False when refused.
bool WriteUninstallRecord(const TUninstallRecord& record);
// Every record there is (any title, older file names included), each with its File.
QList<TUninstallRecord> ReadUninstallRecords();
// Removes the record's file; true when it is gone (also when it never existed).
bool RemoveUninstallRecord(const TUninstallRecord& record);

}  // namespace platform
