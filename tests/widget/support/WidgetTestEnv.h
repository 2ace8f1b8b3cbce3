#pragma once
// The program as its dialogs find it, for widget tests that run without the main
// window: a throw-away program folder (Config.ini, language files, a fresh data.db,
// tools/) and the program started on it by TProgramContext without the device layer
// (paths, database, configuration, catalogue), with private icon and screenshot
// folders, plus a scratch folder for files the tests build. All of it is undone when
// the object goes.
//
//   TWidgetTestEnv env("EN");
//   ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "ProgramDirFixture.h"
#include "TestSupport.h"

class QWidget;
class TProgramContext;

class TWidgetTestEnv
{
public:
    explicit TWidgetTestEnv(const QString& language = QStringLiteral("CN"));
    virtual ~TWidgetTestEnv();
    TWidgetTestEnv(const TWidgetTestEnv&) = delete;
    TWidgetTestEnv& operator=(const TWidgetTestEnv&) = delete;

    bool Ok() const { return m_strError.isEmpty(); }
    QString Error() const { return m_strError; }

    const TProgramDirFixture& ProgramDir() const { return *m_Dir; }
    // The icon cache folder (ends in '/').
    QString AppIconPath() const;
    // A scratch folder for files the tests build (APKs, files to import); ends in '/'.
    QString WorkDir() const { return m_Work.path() + QLatin1Char('/'); }

    // Id of a new group, empty when it could not be added.
    static QString AddGroup(const QString& name);

private:
    std::unique_ptr<TProgramDirFixture> m_Dir;
    QTemporaryDir m_LocalData;
    QTemporaryDir m_Work;
    std::unique_ptr<TProgramContext> m_Program;
    QString m_strError;
};

// Applies the program's look once per test program (screenshots, realistic sizes).
void EnsureAppStyle();

// Saves a picture of the widget to $<envVar>/<name>.png when that variable names a
// folder (for people to look at; tests never compare images).
void SaveShotIfAsked(const char* envVar, QWidget* widget, const QString& name);
