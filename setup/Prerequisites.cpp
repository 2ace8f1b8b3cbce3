/*
 * Works out which Debian packages the machine lacks for Kestro. Each needed program is looked up
 * on PATH. The platform layer is asked which shared libraries kestroExe cannot resolve, and each
 * of them is mapped to a package by soname prefix. Qt's plugin folder is checked for the plugins
 * Kestro loads at run time. Each gap is recorded under its kind, and Packages gathers their
 * packages once each, in the order first met.
 */
#include "setup/Prerequisites.h"

#include "platform/DesktopShell.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

namespace {

struct TProgramPackage
{
    const char* Program;
    const char* Package;
};

// Programs Kestro and Setup run, with their packages. scrcpy is optional (remote
// control is offered only where it is installed).
const TProgramPackage kPrograms[] = {
    {"adb", "adb"},
    {"aapt", "aapt"},
    {"7z", "p7zip-full"},
    {"tar", "tar"},
};

struct TLibraryPackage
{
    const char* Prefix;  // the soname up to its version
    const char* Package;
};

const TLibraryPackage kLibraries[] = {
    {"libQt6Core.so", "libqt6core6"},       {"libQt6Gui.so", "libqt6gui6"},
    {"libQt6Widgets.so", "libqt6widgets6"}, {"libQt6Svg.so", "libqt6svg6"},
    {"libQt6Network.so", "libqt6network6"}, {"libQt6DBus.so", "libqt6dbus6"},
    {"libQt6OpenGL.so", "libqt6opengl6"},   {"libQt6XcbQpa.so", "libqt6gui6"},
    {"libsqlite3.so", "libsqlite3-0"},      {"libudev.so", "libudev1"},
    {"libstdc++.so", "libstdc++6"},         {"libgcc_s.so", "libgcc-s1"},
};

struct TPluginPackage
{
    const char* File;  // below Qt's plugin folder
    const char* Package;
};

// Plugins Kestro loads at run time: the X11 platform and the SVG icons and pictures.
const TPluginPackage kPlugins[] = {
    {"platforms/libqxcb.so", "qt6-qpa-plugins"},
    {"imageformats/libqsvg.so", "libqt6svg6"},
    {"iconengines/libqsvgicon.so", "libqt6svg6"},
};

// Keeps Packages free of repeats: libqt6gui6 can come from both libQt6Gui and libQt6XcbQpa, and
// libqt6svg6 can come from two plugins.
void AddOnce(QStringList& list, const QString& item)
{
    if (!list.contains(item))
        list.append(item);
}

}  // namespace

QString PackageOfLibrary(const QString& soname)
{
    for (const TLibraryPackage& entry : kLibraries) {
        // A prefix match: libQt6Core.so.6 gives libqt6core6. The first matching entry wins.
        if (soname.startsWith(QLatin1String(entry.Prefix)))
            return QString::fromLatin1(entry.Package);
    }
    // An unknown soname stands in the package list as itself.
    return soname;
}

TPrerequisites CheckPrerequisites(const QString& kestroExe)
{
    TPrerequisites result;
    for (const TProgramPackage& entry : kPrograms) {
        const QString program = QString::fromLatin1(entry.Program);
        // findExecutable searches PATH; an empty result means the program is missing.
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            result.MissingPrograms.append(program);
            AddOnce(result.Packages, QString::fromLatin1(entry.Package));
        }
    }
    // When the check yields no list, no library is reported.
    if (const auto missing = platform::MissingSharedLibraries(kestroExe)) {
        for (const QString& library : *missing) {
            result.MissingLibraries.append(library);
            AddOnce(result.Packages, PackageOfLibrary(library));
        }
    }
    // The plugin folder of the Qt library Setup itself runs with.
    const QString pluginDir = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QLatin1Char('/');
    for (const TPluginPackage& entry : kPlugins) {
        const QString file = QString::fromLatin1(entry.File);
        if (!QFileInfo::exists(pluginDir + file)) {
            result.MissingPlugins.append(file);
            AddOnce(result.Packages, QString::fromLatin1(entry.Package));
        }
    }
    return result;
}
