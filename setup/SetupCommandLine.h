#pragma once
// Setup's command line: the word "s" (any letter case) for a silent installation and
// at most one installation folder, in either order.
//
//   Setup                   window, default folder
//   Setup s                 silent, default folder
//   Setup /srv/kestro       window, that folder
//   Setup s /srv/kestro     silent, that folder (also: Setup /srv/kestro s)
//   Setup s -- -odd-name    "--" ends the options: what follows is the folder
//   Setup --help            prints the usage
//   Setup --version         prints "Setup <version>"
//
// Any other word that starts with '-', a second folder, an empty folder name or one
// with control characters is a mistake: Setup prints it with the usage and installs
// nothing.
#include <QString>
#include <QStringList>

struct TSetupOptions
{
    bool Silent = false;
    bool ShowVersion = false;
    bool ShowHelp = false;
    // The folder named on the command line as an absolute path ending in '/';
    // empty when none was named (the default applies).
    QString InstallDir;
    // What is wrong with the command line (nothing is installed); empty when it is fine.
    QString Error;
};

// args: the arguments after the program's name; cwd resolves a relative folder.
TSetupOptions ParseSetupCommandLine(const QStringList& args, const QString& cwd);

// The folder a path names, absolute (against cwd) and ending in '/'.
QString InstallDirFromPath(const QString& path, const QString& cwd);

// The usage text (English, as on the command line of the tools it sits beside).
QString SetupUsage();
