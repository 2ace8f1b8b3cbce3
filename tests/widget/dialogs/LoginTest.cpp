// The login dialog against the delivered database and Config.ini's default password.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "foundation/Config.h"
#include "data/DbMain.h"
#include "DialogTestEnv.h"
#include "ui/FormLogin.h"
#include "foundation/IniFile.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "foundation/SrsLanguage.h"

namespace {

// Every test starts in Chinese with the delivered database and the default password from
// Config.ini.
class Login : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAppStyle();
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
    }

    // Opens the dialog (not blocking) and waits until it is on screen.
    void Open(TFormLogin& dlg)
    {
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    // Clicks the centre of the widget's own rect, as a user pressing the button would.
    static void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    TDialogTestEnv m_Env{"CN"};
};

TEST_F(Login, PrefilledDefaultPasswordLogsInOnTheDeliveredDatabase)
{
    TFormLogin dlg;
    Open(dlg);
    // The box is filled with the default password before the user types anything.
    EXPECT_EQ(dlg.PasswordEdit()->text(), "416203");
    EXPECT_EQ(dlg.PasswordEdit()->echoMode(), QLineEdit::Password);
    // Masked echo shows one asterisk per character, six here.
    EXPECT_EQ(dlg.PasswordEdit()->displayText(), "******");
    EXPECT_EQ(dlg.size(), QSize(600, 373));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dlg.TitleLabel()->text(), g_SrsLanguage->LoginTitle());
    EXPECT_EQ(dlg.InfoLabel()->text(), g_SrsLanguage->LoginInfo());
    EXPECT_EQ(dlg.PromptLabel()->text(), g_SrsLanguage->LoginEnterPassword());
    EXPECT_EQ(dlg.LoginButton()->text(), g_SrsLanguage->LoginLogin());
    EXPECT_EQ(dlg.CancelButton()->text(), g_SrsLanguage->LoginCancel());
    EXPECT_EQ(dlg.LoginButton()->cursor().shape(), Qt::PointingHandCursor);
    // The password box has the focus as soon as the dialog is on screen.
    EXPECT_TRUE(dlg.PasswordEdit()->hasFocus());
    MaybeSaveShot(&dlg, "dialog-login-cn");

    // No message is recorded when the prefilled password is accepted.
    TModalScript script;
    Click(dlg.LoginButton());
    EXPECT_EQ(script.Requests().size(), 0);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(Login, EnterInTheBoxLogsIn)
{
    TFormLogin dlg;
    Open(dlg);
    QTest::keyClick(dlg.PasswordEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(Login, CancelTextEscapeAndClosingEndWithTwo)
{
    // Three ways out: the Cancel button, Escape in the box, and close(); each must give 2 without
    // a message.
    for (int nWay = 0; nWay < 3; ++nWay) {
        SCOPED_TRACE(nWay);
        TFormLogin dlg;
        Open(dlg);
        TModalScript script;
        if (nWay == 0)
            Click(dlg.CancelButton());
        else if (nWay == 1)
            QTest::keyClick(dlg.PasswordEdit(), Qt::Key_Escape);
        else
            dlg.close();
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), 2);
        EXPECT_EQ(script.Requests().size(), 0);
    }
}

// Wrong and empty passwords: the message shown, what stays in the box, the dialog stays open.
TEST_F(Login, WrongOrEmptyPasswordSaysSoAndStaysOpen)
{
    struct TCase
    {
        const char* Typed;
        QString (TSrsLanguage::*Message)() const;
        const char* BoxAfter;
    };
    // Each case gives the text typed, the expected message and the box afterwards.
    const TCase cases[] = {
        {"123456", &TSrsLanguage::LoginPromptPasswordError, ""},
        {"416203 ", &TSrsLanguage::LoginPromptPasswordError, ""},  // compared exactly as typed
        {" 416203", &TSrsLanguage::LoginPromptPasswordError, ""},
        {"", &TSrsLanguage::LoginPromptPleaseEnterPassword, ""},
        {" ", &TSrsLanguage::LoginPromptPasswordError, ""},  // a blank is a password too
    };
    TFormLogin dlg;
    Open(dlg);
    // One dialog for all cases shows that a failure clears the box and keeps the dialog open for
    // the next attempt.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        dlg.PasswordEdit()->setText(QString::fromUtf8(c.Typed));
        TModalScript script;
        script.AnswerMessage(idOk);
        Click(dlg.LoginButton());
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, (g_SrsLanguage->*c.Message)());
        EXPECT_EQ(script.Requests()[0].Flags, 64);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.PasswordEdit()->text(), QString::fromUtf8(c.BoxAfter));
        EXPECT_TRUE(dlg.PasswordEdit()->hasFocus());
    }
    // Attempts are not limited: the right password still gets in.
    dlg.PasswordEdit()->setText("416203");
    QTest::keyClick(dlg.PasswordEdit(), Qt::Key_Return);
    EXPECT_EQ(dlg.result(), 1);
}

TEST_F(Login, EmptyBoxDoesNotConsultTheDatabase)
{
    // Without a database every check fails; the empty box must not even get that far.
    g_Db.DisconnectDb();
    TFormLogin dlg;
    Open(dlg);
    dlg.PasswordEdit()->clear();
    TModalScript script;
    // The login action is called directly, with no click needed.
    dlg.ActionLoginExecute();
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->LoginPromptPleaseEnterPassword());
}

TEST_F(Login, MissingPasswordSettingRefusesEveryPassword)
{
    // Removes the stored password setting; with it gone, even the prefilled default password must
    // be refused.
    ASSERT_TRUE(g_Db.ExecSQL("DELETE FROM srs_config WHERE cfg_type = 1"));
    TFormLogin dlg;
    Open(dlg);
    TModalScript script;
    dlg.ActionLoginExecute();
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->LoginPromptPasswordError());
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(Login, PrefillFollowsTheDefaultPasswordSetting)
{
    for (const char* value : {"", "secret 1"}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(g_Config->SetConfigValue("SYSTEM", "DEFAULT_PASSWORD", QString::fromUtf8(value)));
        TFormLogin dlg;
        // Not opened: the prefill is already in place once the dialog is constructed.
        EXPECT_EQ(dlg.PasswordEdit()->text(), QString::fromUtf8(value));
    }
}

TEST_F(Login, EnglishTextsAndDragging)
{
    m_Env.SetLanguage("EN");
    TFormLogin dlg;
    Open(dlg);
    EXPECT_EQ(dlg.LoginButton()->text(), "Log In");
    // Both text buttons are whole and apart, inside the window.
    const QRect login = dlg.LoginButton()->geometry();
    const QRect cancel = dlg.CancelButton()->geometry();
    EXPECT_FALSE(login.intersects(cancel));
    EXPECT_TRUE(dlg.rect().contains(cancel));
    // The button is at least as wide as its English caption, so the text is not cut.
    EXPECT_GE(login.width(), dlg.LoginButton()->fontMetrics().horizontalAdvance("Log In"));
    MaybeSaveShot(&dlg, "dialog-login-en");

    // Dragging the background moves the frameless window.
    const QPoint before = dlg.pos();
    // Pressed on the background, away from the buttons and the box.
    QTest::mousePress(&dlg, Qt::LeftButton, {}, QPoint(400, 30));
    // Built by hand so the move event carries the held left button that the drag needs.
    QMouseEvent move(QEvent::MouseMove, QPointF(440, 50), dlg.mapToGlobal(QPointF(440, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dlg, &move);
    QTest::mouseRelease(&dlg, Qt::LeftButton, {}, QPoint(440, 50));
    // The window moves by the mouse offset: (440, 50) minus (400, 30) gives (40, 20).
    EXPECT_EQ(dlg.pos(), before + QPoint(40, 20));
}

}  // namespace
