#pragma once
// What the main window sets up before any dialog opens, for dialog tests that
// run without one: a throw-away program folder (Config.ini, language files, a
// fresh data.db, tools/), the database connection, g_Config, g_SrsLanguage,
// g_AppPaths, the library folders and the task texts.
//
//   TDialogTestEnv env("EN");
//   ASSERT_TRUE(env.Ok()) << env.Error();
//   env.ImportApk(spec, "a.apk");   // a real APK built, copied into the library and added
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "ApkFixture.h"
#include "ProgramDirFixture.h"
#include "TestSupport.h"

class QWidget;
class TCheckListPanel;

class TDialogTestEnv
{
public:
    explicit TDialogTestEnv(const QString& language = QStringLiteral("CN"));
    ~TDialogTestEnv();
    TDialogTestEnv(const TDialogTestEnv&) = delete;
    TDialogTestEnv& operator=(const TDialogTestEnv&) = delete;

    bool Ok() const { return m_strError.isEmpty(); }
    QString Error() const { return m_strError; }

    const TProgramDirFixture& ProgramDir() const { return *m_Dir; }
    // The icon cache folder (ends in '/').
    QString AppIconPath() const;

    // Switches the catalogue (and Config.ini) to another language.
    void SetLanguage(const QString& code);

    // Builds the APK, copies it into the app library under apkName and adds it to
    // groupId ("0": no group). Empty text on success, else why it failed.
    QString ImportApk(const testsupport::TApkSpec& spec, const QString& apkName, const QString& groupId = "0");
    // The id of a new group; empty on failure.
    QString AddGroup(const QString& name);
    // A file of the given size in the file library, recorded with sizeText.
    bool AddLibraryFile(const QString& fileName, qint64 nBytes, const QString& sizeText);

private:
    std::unique_ptr<TProgramDirFixture> m_Dir;
    QTemporaryDir m_LocalData;
    QTemporaryDir m_Build;
    QString m_strError;
};

// The application style of the program (once per test process).
void EnsureAppStyle();

using testsupport::WaitFor;

// Real mouse clicks on a shown list: on a row's check box, on a row's text
// (column nColumn), and on the select-all box.
void ClickRowBox(TCheckListPanel* list, int nRow);
void ClickRow(TCheckListPanel* list, int nRow, int nColumn = 0);
void ClickSelectAll(TCheckListPanel* list);

// The image of a row's icon at 32 x 32 (null image when the row has none).
QImage RowIconImage(TCheckListPanel* list, int nRow);
// The same image for an icon.
QImage IconImage(const QIcon& icon);

// A widget rendered to a PNG when KESTRO_DIALOG_SHOTS names a folder (for people
// to look at; tests never compare images).
void MaybeSaveShot(QWidget* widget, const QString& name);
