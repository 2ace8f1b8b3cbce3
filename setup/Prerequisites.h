#pragma once
// What Kestro needs on the machine and which Debian packages bring it: the tools
// it runs (adb, aapt, 7z), tar for the tools archive, and the shared libraries and
// Qt plugins of the Kestro program itself.
#include <QString>
#include <QStringList>

struct TPrerequisites
{
    QStringList MissingPrograms;   // "adb", "tar", ...
    QStringList MissingLibraries;  // "libQt6Svg.so.6", ...
    QStringList MissingPlugins;    // Qt plugin files, relative to the plugin folder
    QStringList Packages;          // the Debian packages that bring all of them, each once
    bool IsComplete() const { return Packages.isEmpty(); }
};

// Checks the machine for the program at kestroExe (the copy about to be installed).
// The programs are looked up on PATH.
TPrerequisites CheckPrerequisites(const QString& kestroExe);

// The Debian package that provides a shared library (e.g. "libQt6Svg.so.6" ->
// "libqt6svg6"); for a library the table does not know, its own name.
QString PackageOfLibrary(const QString& soname);
