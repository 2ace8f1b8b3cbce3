/*
 * Builds a throwaway program folder in a temporary directory. It holds fresh copies of the shipped
 * Config.ini, both language files and the delivered database, symbolic links to the built tools,
 * and optional LANGUAGE and PATH_NAME values written into Config.ini. Every path accessor derives
 * from Dir(). The library folders reread PATH_NAME on each call, so they follow later edits. A
 * failed copy stops the constructor and sets m_strError.
 */
#include "ProgramDirFixture.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/IniFile.h"

TProgramDirFixture::TProgramDirFixture(const QString& language, const QString& pathName)
{
    if (!m_TempDir.isValid()) {
        m_strError = QStringLiteral("no temporary folder");
        return;
    }
    const QString bin = testsupport::BinDir() + QLatin1Char('/');
    const QString dir = Dir();
    // The files as shipped, not the copies beside the programs, which a run of the
    // program from the build may have changed.
    const QString resources = testsupport::SourceDir() + QStringLiteral("/resources/");
    const QList<std::pair<QString, QString>> files = {
        {resources + QStringLiteral("Config.ini"), QStringLiteral("Config.ini")},
        {resources + QStringLiteral("Language_CN.ini"), QStringLiteral("Language_CN.ini")},
        {resources + QStringLiteral("Language_EN.ini"), QStringLiteral("Language_EN.ini")},
        {testsupport::DeliveredDbFile(), QStringLiteral("data/data.db")}};
    for (const auto& [from, f] : files) {
        QDir().mkpath(QFileInfo(dir + f).absolutePath());
        if (!QFile::copy(from, dir + f)) {
            m_strError = QStringLiteral("cannot copy %1 (is the build complete?)").arg(from);
            return;
        }
        // Each copy gets owner write access, so tests can change it even when the source file is
        // read-only.
        QFile::setPermissions(dir + f, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    QDir().mkpath(dir + QStringLiteral("tools"));
    const QDir tools(bin + QStringLiteral("tools"));
    for (const QFileInfo& fi : tools.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        // A symbolic link in the tools folder is resolved once, so the new link points at the real
        // file and not at another link. A failed link is not reported.
        const QString target = fi.isSymLink() ? fi.symLinkTarget() : fi.absoluteFilePath();
        QFile::link(target, dir + QStringLiteral("tools/") + fi.fileName());
    }
    if (!language.isEmpty())
        IniWriteValue(ConfigFile(), QStringLiteral("SYSTEM"), QStringLiteral("LANGUAGE"), language);
    if (!pathName.isEmpty())
        IniWriteValue(ConfigFile(), QStringLiteral("SYSTEM"), QStringLiteral("PATH_NAME"), pathName);
}

QString TProgramDirFixture::Dir() const
{
    return m_TempDir.path() + QLatin1Char('/');
}

QString TProgramDirFixture::ConfigFile() const
{
    return Dir() + QStringLiteral("Config.ini");
}

QString TProgramDirFixture::DbFile() const
{
    return Dir() + QStringLiteral("data/data.db");
}

QString TProgramDirFixture::ToolsDir() const
{
    return Dir() + QStringLiteral("tools/");
}

QString TProgramDirFixture::AppLibraryDir() const
{
    QString name =
        IniReadValue(ConfigFile(), QStringLiteral("SYSTEM"), QStringLiteral("PATH_NAME"), QString()).trimmed();
    // PATH_NAME is trimmed and falls back to syncfile: " lib " gives Dir() + "lib/app/", and an
    // empty value gives Dir() + "syncfile/app/".
    if (name.isEmpty())
        name = QStringLiteral("syncfile");
    return Dir() + name + QStringLiteral("/app/");
}

QString TProgramDirFixture::FileLibraryDir() const
{
    QString name =
        IniReadValue(ConfigFile(), QStringLiteral("SYSTEM"), QStringLiteral("PATH_NAME"), QString()).trimmed();
    if (name.isEmpty())
        name = QStringLiteral("syncfile");
    return Dir() + name + QStringLiteral("/file/");
}
