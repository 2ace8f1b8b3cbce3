#pragma once
// The installed layout: the files Setup lays out in the installation folder and
// carries in its payload, the names the uninstaller checks, and the fixed values
// of the uninstall record.
#include <QString>
#include <QStringList>

namespace layout {

// Programs in the installation folder.
inline QString KestroProgram()
{
    return QStringLiteral("Kestro");
}
inline QString UninstallProgram()
{
    return QStringLiteral("UnInstall");
}
// Files beside them.
inline QString ConfigFile()
{
    return QStringLiteral("Config.ini");
}
inline QString LanguageCnFile()
{
    return QStringLiteral("Language_CN.ini");
}
inline QString LanguageEnFile()
{
    return QStringLiteral("Language_EN.ini");
}
inline QString LicenseFile()
{
    return QStringLiteral("License.html");
}
inline QString DatabaseFile()
{
    return QStringLiteral("data/data.db");
}
inline QString DataDir()
{
    return QStringLiteral("data");
}
inline QString ToolsDir()
{
    return QStringLiteral("tools/");
}
// The tools below tools/ (scrcpy only where the machine has it).
inline QStringList ToolNames()
{
    return {"adb", "aapt", "7z", "scrcpy"};
}

// Payload members that are not laid out under their own name.
inline QString PayloadDatabase()
{
    return QStringLiteral("data.db");
}
inline QString PayloadToolsArchive()
{
    return QStringLiteral("KestroTools.tar.gz");
}

// The folder below /opt/ or ~/.local/opt/ a default installation goes to.
inline QString ProductFolder()
{
    return QStringLiteral("Kestro");
}

// The uninstall record's fixed publisher.
inline QString Publisher()
{
    return QStringLiteral("Corvane");
}

}  // namespace layout
