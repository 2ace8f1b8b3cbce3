#pragma once
// Setup's command line: the word "s" (any letter case) for a silent installation
// and an installation folder of at least 4 characters, in either order.
//
//   Setup                   window, default folder
//   Setup s                 silent, default folder
//   Setup /srv/kestro       window, that folder
//   Setup s /srv/kestro     silent, that folder (also: Setup /srv/kestro s)
//   Setup abc               (too short to be a folder) window, default folder
//   Setup --version         prints "Setup <version>"
#include <QString>
#include <QStringList>

struct TSetupOptions
{
    bool Silent = false;
    bool ShowVersion = false;
    // The folder named on the command line as an absolute path ending in '/';
    // empty when none was named (the default applies).
    QString InstallDir;
};

// args: the arguments after the program's name; cwd resolves a relative folder.
TSetupOptions ParseSetupCommandLine(const QStringList& args, const QString& cwd);

// The folder a path names, absolute (against cwd) and ending in '/'.
QString InstallDirFromPath(const QString& path, const QString& cwd);
