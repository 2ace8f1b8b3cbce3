// The file library page: files with their size text, whole folders (size "0",
// folder icon), deleting a file or a whole tree, and the copy failures.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTreeWidget>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "ui/CheckListPanel.h"
#include "foundation/Format.h"
#include "ui/FormSetting.h"
#include "foundation/LibraryNames.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "ui/SettingPageCommon.h"
#include "ui/SettingPageFile.h"
#include "ui/SettingProgressDialog.h"
#include "SettingTestEnv.h"
#include "foundation/SrsLanguage.h"
#include "TestSupport.h"
#include "ui/UiStyle.h"

namespace {

// Whether a row shows the file-kind icon of that kind.
bool ShowsKindIcon(TCheckListPanel* list, int nRow, TResType type)
{
    // Both icons are rendered at 32×32 and converted to ARGB32 before comparing, so a difference
    // in pixel format alone cannot make them unequal.
    const QImage shown = list->List()->topLevelItem(nRow)->icon(0).pixmap(QSize(32, 32)).toImage();
    const QImage kind = FileKindIcon(type).pixmap(QSize(32, 32)).toImage();
    return !shown.isNull()
           && shown.convertToFormat(QImage::Format_ARGB32) == kind.convertToFormat(QImage::Format_ARGB32);
}

class SettingFilePage : public ::testing::Test
{
protected:
    // Every test starts on the file library page of a freshly opened form.
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
        m_Form = m_Env.OpenForm();
        m_Form->ActionFileManageExecute();
    }

    TSettingPageFile* Page() const { return m_Form->PageFile(); }
    // Imports and deletes return before their work is finished; tests call this before checking
    // rows or the disk.
    void WaitIdle() const
    {
        ASSERT_TRUE(WaitFor([&] { return !m_Form->IsBusy(); }));
    }
    // Sorted, so comparisons do not depend on the order the list shows its rows in.
    QStringList Names() const
    {
        QStringList names;
        for (int n = 0; n < List()->RowCount(); ++n)
            names.append(List()->Cell(n, flcFileName));
        names.sort();
        return names;
    }
    TCheckListPanel* List() const { return Page()->FileList(); }
    // Rows are looked up by name, with -1 when absent, because tests do not rely on row order.
    int RowOf(const QString& name) const
    {
        for (int n = 0; n < List()->RowCount(); ++n)
            if (List()->Cell(n, flcFileName) == name)
                return n;
        return -1;
    }

    TSettingTestEnv m_Env;
    std::unique_ptr<TFormSetting> m_Form;
};

}  // namespace

TEST_F(SettingFilePage, ImportedFilesAreCopiedAndListedWithSizeAndKind)
{
    const QString film = m_Env.MakeFile("lesson 1.mp4", 1536);
    const QString notes = m_Env.MakeFile("notes.txt", 10);
    TModalScript script;
    script.AnswerFiles({film, notes});
    Page()->ActionImportFileExecute();
    // While the copy runs, the folder import button stays disabled.
    EXPECT_FALSE(Page()->ImportPathButton()->isEnabled());
    WaitIdle();

    ASSERT_EQ(script.Requests().size(), 1);
    // The file chooser accepts any file and sets no default extension.
    EXPECT_EQ(script.Requests()[0].Detail, "*.*|*.*");
    EXPECT_EQ(script.Requests()[0].DefaultExt, "");
    ASSERT_EQ(List()->RowCount(), 2);
    const int nFilm = RowOf("lesson 1.mp4");
    const int nNotes = RowOf("notes.txt");
    ASSERT_GE(nFilm, 0);
    ASSERT_GE(nNotes, 0);
    EXPECT_EQ(List()->Cell(nFilm, flcFileSize), FormatFileSize(1536));
    // A 10-byte file is shown as "10B"; the 1536-byte one is checked against FormatFileSize.
    EXPECT_EQ(List()->Cell(nNotes, flcFileSize), "10B");
    EXPECT_TRUE(ShowsKindIcon(List(), nFilm, rtVideo));
    EXPECT_TRUE(ShowsKindIcon(List(), nNotes, rtTxt));
    EXPECT_EQ(testsupport::ReadAll(g_AppPaths.FileLibraryDir + "lesson 1.mp4"), testsupport::ReadAll(film));
    EXPECT_EQ(GetFileList().size(), 2);
    EXPECT_TRUE(Page()->ImportPathButton()->isEnabled());
}

TEST_F(SettingFilePage, ALibraryFileIsReplacedOnlyAfterTheOperatorSaysYes)
{
    const QString notes = m_Env.MakeFile("notes.txt", 10);
    TModalScript script;
    script.AnswerFiles({notes});
    Page()->ActionImportFileExecute();
    WaitIdle();
    // The replacement has the same name but comes from another folder and holds 2048 bytes.
    const QString changed = m_Env.MakeFile("again/notes.txt", 2048);

    // No and Cancel both keep the 10-byte copy; only Yes replaces it, after which the 2048 bytes
    // show as "2.00K".
    for (const TReplaceAnswer answer : {raNo, raCancel, raYes}) {
        SCOPED_TRACE(int(answer));
        script.AnswerFiles({changed}).AnswerReplace(answer);
        const qsizetype before = script.Requests().size();
        Page()->ActionImportFileExecute();
        WaitIdle();
        // Each round adds exactly two requests: the file chooser and the replace question.
        ASSERT_EQ(script.Requests().size(), before + 2);
        const TModalRequest question = script.Requests()[before + 1];
        EXPECT_EQ(question.Kind, TModalKind::ReplaceFile);
        // The question names the library copy as its Text and the chosen file as its Detail.
        EXPECT_EQ(question.Text, g_AppPaths.FileLibraryDir + "notes.txt");
        EXPECT_EQ(question.Detail, changed);
        EXPECT_EQ(List()->RowCount(), 1);
        EXPECT_EQ(List()->Cell(0, flcFileSize), answer == raYes ? "2.00K" : "10B");
        EXPECT_EQ(testsupport::ReadAll(g_AppPaths.FileLibraryDir + "notes.txt").size(), answer == raYes ? 2048 : 10);
    }
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(SettingFilePage, AnImportedFolderIsOneRowWithoutSizeAndDeletingItRemovesTheTree)
{
    m_Env.MakeFile("Unit 3/reading/a.pdf", 100);
    m_Env.MakeFile("Unit 3/reading/deep/b.txt", 5);
    m_Env.MakeFile("Unit 3/c.mp3", 7);
    TModalScript script;
    // Even with a trailing slash, the folder is listed under its own name, "Unit 3".
    script.AnswerFolder(m_Env.WorkDir() + "Unit 3/");
    Page()->ActionImportPathExecute();
    WaitIdle();

    ASSERT_EQ(List()->RowCount(), 1);
    EXPECT_EQ(List()->Cell(0, flcFileName), "Unit 3");
    // The row shows an empty size, while the stored record holds "0".
    EXPECT_EQ(List()->Cell(0, flcFileSize), "");
    EXPECT_TRUE(ShowsKindIcon(List(), 0, rtFolder));
    ASSERT_EQ(GetFileList().size(), 1);
    EXPECT_EQ(GetFileList()[0].FileSize, "0");
    const QString tree = g_AppPaths.FileLibraryDir + "Unit 3";
    EXPECT_TRUE(QFileInfo(tree + "/reading/deep/b.txt").isFile());
    EXPECT_TRUE(QFileInfo(tree + "/c.mp3").isFile());

    List()->SetRowChecked(0, true);
    script.AnswerMessage(idYes);
    Page()->ActionDeleteFileExecute();
    WaitIdle();
    EXPECT_EQ(script.Requests().last().Text, g_SrsLanguage->SysSetPromptConfirmDelFile());
    EXPECT_EQ(List()->RowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(GetFileList().isEmpty());
    // The folder it came from is untouched.
    EXPECT_TRUE(QFileInfo(m_Env.WorkDir() + "Unit 3/reading/deep/b.txt").isFile());
}

TEST_F(SettingFilePage, DeletingRemovesOnlyCheckedEntriesWhateverTheirNamesAndCopesWithFilesAlreadyGone)
{
    const QString a = m_Env.MakeFile("a.doc", 3);
    const QString b = m_Env.MakeFile("b.xls", 3);
    const QString c = m_Env.MakeFile("c.ppt", 3);
    TModalScript script;
    script.AnswerFiles({a, b, c});
    Page()->ActionImportFileExecute();
    WaitIdle();
    // Folders whose own names read as patterns, beside the names they would match.
    for (const char* folder : {"a?", "ab", "*"}) {
        m_Env.MakeFile(QStringLiteral("%1/inside.txt").arg(folder), 1);
        script.AnswerFolder(m_Env.WorkDir() + folder);
        Page()->ActionImportPathExecute();
        WaitIdle();
    }
    // Three files plus three folders give six rows.
    ASSERT_EQ(List()->RowCount(), 6);
    // The row for a.doc stays after its file is deleted from disk; deleting that row must still
    // succeed.
    ASSERT_TRUE(QFile::remove(g_AppPaths.FileLibraryDir + "a.doc"));  // gone from disk meanwhile

    List()->SetRowChecked(RowOf("a.doc"), true);
    List()->SetRowChecked(RowOf("c.ppt"), true);
    List()->SetRowChecked(RowOf("a?"), true);
    List()->SetRowChecked(RowOf("*"), true);
    // Answering No starts no work and keeps all six rows.
    script.AnswerMessage(idNo);
    Page()->ActionDeleteFileExecute();
    EXPECT_FALSE(m_Form->IsBusy());
    EXPECT_EQ(List()->RowCount(), 6);

    script.AnswerMessage(idYes);
    Page()->ActionDeleteFileExecute();
    WaitIdle();
    EXPECT_EQ(Names(), QStringList({"ab", "b.xls"}));
    // Hidden entries are listed too, so no leftover of a deleted tree can escape the check.
    QStringList onDisk =
        QDir(g_AppPaths.FileLibraryDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    onDisk.sort();
    EXPECT_EQ(onDisk, QStringList({"ab", "b.xls"}));
    EXPECT_EQ(GetFileList().size(), 2);
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(SettingFilePage, WhatCouldNotBeImportedIsNamedWithItsReason)
{
    // A file chosen that is gone before the copy, beside one that is there.
    const QString there = m_Env.MakeFile("there.txt", 4);
    TModalScript script;
    script.AnswerFiles({m_Env.WorkDir() + "missing.txt", there}).AnswerMessage(idOk);
    Page()->ActionImportFileExecute();
    WaitIdle();
    ASSERT_EQ(script.Requests().size(), 2);
    // The message gives the prompt, a blank line, then each failed name with its reason.
    EXPECT_EQ(script.Requests()[1].Text, g_SrsLanguage->SysSetPromptImportFileFailed() + "\n\nmissing.txt："
                                             + LibraryFaultText(TLibraryFault::SourceMissing));
    EXPECT_EQ(Names(), QStringList({"there.txt"}));

    // The file system's root has no name to be listed under: nothing is copied.
    script.AnswerFolder("/").AnswerMessage(idOk);
    Page()->ActionImportPathExecute();
    WaitIdle();
    ASSERT_EQ(script.Requests().size(), 4);
    EXPECT_EQ(script.Requests()[3].Text, g_SrsLanguage->SysSetPromptImportPathFailed() + "\n\n/："
                                             + LibraryFaultText(TLibraryFault::NameNotAllowed));

    // A cancelled folder chooser does nothing.
    script.AnswerFolder(QString());
    Page()->ActionImportPathExecute();
    EXPECT_FALSE(m_Form->IsBusy());
    EXPECT_EQ(script.Requests().size(), 5);

    EXPECT_EQ(GetFileList().size(), 1);
    EXPECT_EQ(QDir(g_AppPaths.FileLibraryDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"there.txt"}));
    EXPECT_EQ(script.Unanswered(), 0);
}

TEST_F(SettingFilePage, ARowWhoseNameLeavesTheLibraryDeletesNothingOnDisk)
{
    // A row written by hand into the database: deleting it must not remove the
    // library folder itself or anything beside it.
    const QString beside = g_AppPaths.ProgramDir + "keep.txt";
    ASSERT_TRUE(testsupport::WriteAll(beside, "x"));
    // These records' names climb out of the library with "..". The file beside the library must
    // survive deleting them.
    ASSERT_TRUE(AddFileRecord("..", "0"));
    ASSERT_TRUE(AddFileRecord("../../keep.txt", "1B"));
    // Reloading the list picks up the records written directly into the database.
    Page()->LoadFileList();
    ASSERT_EQ(List()->RowCount(), 2);

    TModalScript script;
    script.AnswerMessage(idYes);
    List()->SetRowChecked(0, true);
    List()->SetRowChecked(1, true);
    Page()->ActionDeleteFileExecute();
    WaitIdle();
    // Both rows go, yet neither the library folder nor the file beside it is removed.
    EXPECT_EQ(List()->RowCount(), 0);
    EXPECT_TRUE(QFileInfo(g_AppPaths.FileLibraryDir).isDir());
    EXPECT_TRUE(QFileInfo(beside).isFile());
}
