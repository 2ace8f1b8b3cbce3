#pragma once
// TProgramDirFixture: a throw-away program folder laid out as the installed program
// finds it beside itself — Config.ini, Language_CN.ini, Language_EN.ini,
// data/data.db (a fresh copy of the delivered database) and tools/ (links to the
// build's tools) — so tests can run the windows and the library code against their
// own files without touching the build.
//
//   TProgramDirFixture dir;                 // CN, PATH_NAME as shipped
//   ASSERT_TRUE(dir.Ok()) << dir.Error();
//   TProgramContext program(dir.Dir());
#include <QString>
#include <QTemporaryDir>

class TProgramDirFixture
{
public:
    // language: written to [SYSTEM] LANGUAGE when not empty ("CN"/"EN").
    // pathName: written to [SYSTEM] PATH_NAME when not empty.
    explicit TProgramDirFixture(const QString& language = QString(), const QString& pathName = QString());

    bool Ok() const { return m_strError.isEmpty(); }
    QString Error() const { return m_strError; }

    // The program folder, ending in '/'.
    QString Dir() const;
    QString ConfigFile() const;
    QString DbFile() const;
    QString ToolsDir() const;
    // Dir() + PATH_NAME + "/app/" and ".../file/" for the PATH_NAME in Config.ini now.
    QString AppLibraryDir() const;
    QString FileLibraryDir() const;

private:
    QTemporaryDir m_TempDir;
    QString m_strError;
};
