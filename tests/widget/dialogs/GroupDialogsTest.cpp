// The group chooser and the group editor against a real library database.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "data/AppBusiness.h"
#include "ui/CheckListPanel.h"
#include "DialogTestEnv.h"
#include "ui/FormGroupEdit.h"
#include "ui/FormGroupSelect.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "foundation/SrsLanguage.h"

namespace {

// Names in the order GetGroupList returns them; the expected lists in the editor cases follow that
// order.
QStringList GroupNames()
{
    QStringList names;
    for (const TGroupInfo& g : GetGroupList())
        names << g.GroupName;
    return names;
}

// Gives each test a fresh English library; SetUp stops the test when the environment did not come
// up.
class GroupDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAppStyle();
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
    }

    // Google Test builds a new fixture for every test, so each test starts with a new environment
    // and an empty group table.
    TDialogTestEnv m_Env{"EN"};
};

TEST_F(GroupDialogs, ChooserListsGroupsByNameAndReturnsTheChosenOne)
{
    const QString idTools = m_Env.AddGroup("Tools");
    const QString idGames = m_Env.AddGroup("Games");
    ASSERT_FALSE(idTools.isEmpty());

    TFormGroupSelect dlg;
    dlg.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle(), g_SrsLanguage->GroupSelTitle());
    EXPECT_EQ(dlg.size(), QSize(320, 193));
    TCheckListPanel* list = dlg.GroupList();
    ASSERT_EQ(list->RowCount(), 2);
    // Rows are ordered by name, not by insertion: Games is row 0 although it was added after
    // Tools. Column 1 holds the id and is hidden.
    EXPECT_EQ(list->RowCells(0), QStringList({"Games", idGames}));
    EXPECT_EQ(list->RowCells(1), QStringList({"Tools", idTools}));
    EXPECT_TRUE(list->List()->isColumnHidden(1));
    MaybeSaveShot(&dlg, "dialog-group-select");

    // A click on the row selects it; OK returns it.
    const QRect rowRect = list->List()->visualItemRect(list->List()->topLevelItem(1));
    // A plain click on the centre of row 1 makes Tools the current row.
    QTest::mouseClick(list->List()->viewport(), Qt::LeftButton, {}, rowRect.center());
    // Created before OK is pressed, so any message the dialog raised would be recorded; zero
    // requests means OK closed it without a prompt.
    TModalScript script;
    QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);
    EXPECT_EQ(script.Requests().size(), 0);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_FALSE(dlg.isVisible());
    // The chooser exposes the chosen id and name after closing; these must match the clicked row,
    // not row 0.
    EXPECT_EQ(dlg.m_strGroupId, idTools);
    EXPECT_EQ(dlg.m_strGroupName, "Tools");
}

TEST_F(GroupDialogs, ChooserWithoutSelectionAsksAndStaysOpen)
{
    // Both with groups (none selected) and with an empty library.
    for (bool bWithGroups : {false, true}) {
        SCOPED_TRACE(bWithGroups ? "groups, none selected" : "no groups");
        if (bWithGroups)
            m_Env.AddGroup("Office");
        TFormGroupSelect dlg;
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.GroupList()->RowCount(), bWithGroups ? 1 : 0);
        TModalScript script;
        script.AnswerMessage(idOk);
        dlg.BtnOkClick();
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->GroupSelPromptSelectGroup());
        EXPECT_EQ(script.Requests()[0].Flags, 64);
        EXPECT_TRUE(dlg.isVisible());
        // Nothing is chosen when the prompt was shown, even though a row exists in the second
        // pass.
        EXPECT_TRUE(dlg.m_strGroupId.isEmpty());
        EXPECT_TRUE(dlg.m_strGroupName.isEmpty());
        // The dialog stayed open, so it is closed by hand before the next pass builds a new one.
        dlg.reject();
    }
}

TEST_F(GroupDialogs, ChooserCancelledByButtonOrEscapeGivesTwoAndNoGroup)
{
    m_Env.AddGroup("Office");
    for (bool bEscape : {false, true}) {
        SCOPED_TRACE(bEscape ? "Escape" : "Cancel button");
        TFormGroupSelect dlg;
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // A current row is set before cancelling, to show that cancel does not take it as the
        // choice.
        dlg.GroupList()->SetCurrentRow(0);
        if (bEscape)
            QTest::keyClick(&dlg, Qt::Key_Escape);
        else
            QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        // Button and Escape end the same way: result 2 and an empty group id.
        EXPECT_EQ(dlg.result(), 2);
        EXPECT_TRUE(dlg.m_strGroupId.isEmpty());
    }
}

TEST_F(GroupDialogs, ChooserDoubleClickChoosesTheGroup)
{
    const QString id = m_Env.AddGroup("Office");
    TFormGroupSelect dlg;
    dlg.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QRect rowRect = dlg.GroupList()->List()->visualItemRect(dlg.GroupList()->List()->topLevelItem(0));
    QSignalSpy spy(dlg.GroupList(), &TCheckListPanel::RowDoubleClicked);
    // A single click precedes the double click, as a real user's clicks do; the panel must still
    // emit exactly one double-click signal, and that alone accepts the dialog.
    QTest::mouseClick(dlg.GroupList()->List()->viewport(), Qt::LeftButton, {}, rowRect.center());
    QTest::mouseDClick(dlg.GroupList()->List()->viewport(), Qt::LeftButton, {}, rowRect.center());
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(dlg.m_strGroupId, id);
}

// One OK press of the editor: what it stored and what it said.
struct TEditCase
{
    // Used as the trace label so a failing case names itself.
    const char* Name;
    bool Rename;                               // rename the group "Games" instead of creating one
    const char* Typed;                         // the name box's text
    bool Accepted;                             // closed with 1
    QString (TSrsLanguage::*Message)() const;  // the message shown; null: none
    QStringList GroupsAfter;                   // every group name afterwards, by name
    const char* BoxAfter;                      // the name box afterwards
};

TEST(GroupEditor, CreatesAndRenamesWithTrimmedNames)
{
    EnsureAppStyle();
    using L = TSrsLanguage;
    // Every case starts from the two seeded groups, Games and Tools; the lists that follow are
    // expected in GetGroupList order.
    const QList<TEditCase> cases = {
        {"create trims blanks", false, "  Office  ", true, nullptr, {"Games", "Office", "Tools"}, "Office"},
        {"create empty", false, "", false, &L::GroupEditPromptEnterGroupName, {"Games", "Tools"}, ""},
        {"create blank", false, "   ", false, &L::GroupEditPromptEnterGroupName, {"Games", "Tools"}, ""},
        {"create existing", false, "Tools", false, &L::GroupEditPromptCreateGroupFailed, {"Games", "Tools"}, "Tools"},
        {"create with quote", false, "Bob's", true, nullptr, {"Bob's", "Games", "Tools"}, "Bob's"},
        {"rename", true, " Play ", true, nullptr, {"Play", "Tools"}, "Play"},
        {"rename to own name", true, "Games", true, nullptr, {"Games", "Tools"}, "Games"},
        {"rename to other group's name",
         true,
         "Tools",
         false,
         &L::GroupEditPromptUpdateGroupFailed,
         {"Games", "Tools"},
         "Tools"},
        {"rename to blank", true, "  ", false, &L::GroupEditPromptEnterGroupName, {"Games", "Tools"}, ""},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh library per case.
        TDialogTestEnv env("EN");
        ASSERT_TRUE(env.Ok());
        const QString gamesId = env.AddGroup("Games");
        env.AddGroup("Tools");

        TFormGroupEdit dlg;
        EXPECT_TRUE(dlg.m_strGroupId.isEmpty());
        if (c.Rename) {
            // Giving the editor an id before opening makes OK rename that group; the default empty
            // id means create.
            dlg.m_strGroupId = gamesId;
            dlg.SetGroupName("Games");
        }
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // setText instead of typing, so leading and trailing blanks reach the dialog exactly as
        // listed.
        dlg.NameEdit()->setText(QString::fromUtf8(c.Typed));
        TModalScript script;
        script.AnswerMessage(idOk);
        QTest::mouseClick(dlg.OkButton(), Qt::LeftButton);

        // Compared as booleans, because only "closed with 1" or "not" is part of the case.
        EXPECT_EQ(dlg.result() == 1, c.Accepted);
        EXPECT_EQ(dlg.isVisible(), !c.Accepted);
        // The box afterwards shows the trimmed name, for example "  Office  " becomes "Office",
        // and blank input leaves it empty.
        EXPECT_EQ(dlg.NameEdit()->text(), QString::fromUtf8(c.BoxAfter));
        EXPECT_EQ(dlg.GroupName(), QString::fromUtf8(c.BoxAfter));
        if (c.Message) {
            ASSERT_EQ(script.Requests().size(), 1);
            EXPECT_EQ(script.Requests()[0].Text, (g_SrsLanguage->*c.Message)());
            EXPECT_EQ(script.Requests()[0].Flags, 64);
            // After the message the name box has the focus again, ready for another try.
            EXPECT_TRUE(dlg.NameEdit()->hasFocus());
        } else {
            EXPECT_EQ(script.Requests().size(), 0);
        }
        EXPECT_EQ(GroupNames(), c.GroupsAfter);
        // Only rejected cases are still open here.
        if (dlg.isVisible())
            dlg.reject();
    }
}

TEST_F(GroupDialogs, EditorEnterKeyIsOkAndEscapeCancels)
{
    {
        TFormGroupEdit dlg;
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.NameEdit()->setFocus();
        // Real key presses into the focused box, then Return, which the dialog takes as OK.
        QTest::keyClicks(dlg.NameEdit(), "Media");
        QTest::keyClick(dlg.NameEdit(), Qt::Key_Return);
        EXPECT_EQ(dlg.result(), 1);
        EXPECT_EQ(GroupNames(), QStringList({"Media"}));
        MaybeSaveShot(&dlg, "dialog-group-edit");
    }
    {
        TFormGroupEdit dlg;
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.NameEdit()->setText("Never");
        // Escape pressed inside the edit still cancels the dialog.
        QTest::keyClick(dlg.NameEdit(), Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), 2);
        // The group from the first block remains, and the cancelled name was not stored.
        EXPECT_EQ(GroupNames(), QStringList({"Media"}));
    }
}

}  // namespace

namespace {

TEST(GroupDialogsChinese, CaptionsFromTheChineseCatalogue)
{
    EnsureAppStyle();
    TDialogTestEnv env("CN");
    ASSERT_TRUE(env.Ok());
    // Two Chinese group names, so the chooser's shot shows non-ASCII rows.
    env.AddGroup(QString::fromUtf8("教学软件"));
    env.AddGroup(QString::fromUtf8("游戏"));
    TFormGroupSelect select;
    select.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&select));
    EXPECT_EQ(select.windowTitle(), QString::fromUtf8("选择分组"));
    EXPECT_EQ(select.OkButton()->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(select.GroupList()->List()->headerItem()->text(0), QString::fromUtf8("分组名称"));
    MaybeSaveShot(&select, "dialog-group-select-cn");

    TFormGroupEdit edit;
    // The name is set before opening, so the edit box shows it when the dialog appears.
    edit.SetGroupName(QString::fromUtf8("游戏"));
    edit.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_EQ(edit.windowTitle(), g_SrsLanguage->GroupEditTitle());
    EXPECT_EQ(edit.CancelButton()->text(), QString::fromUtf8("取消"));
    MaybeSaveShot(&edit, "dialog-group-edit-cn");
}

}  // namespace
