// The options page (thread count, resource folder name, the confirm rules) and the
// password page (its checks and messages, and a change that the next login needs).
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "foundation/Config.h"
#include "ui/FormLogin.h"
#include "ui/FormSetting.h"
#include "foundation/IniFile.h"
#include "foundation/widgets/ModalScript.h"
#include "ui/SettingPageOptions.h"
#include "ui/SettingPagePassword.h"
#include "data/Settings.h"
#include "SettingTestEnv.h"
#include "foundation/SrsLanguage.h"

namespace {

QString StoredPathName()
{
    // Reads PATH_NAME from section SYSTEM of the config file directly, giving an empty string when
    // the key is missing.
    return IniReadValue(g_AppPaths.ConfigFile, QStringLiteral("SYSTEM"), QStringLiteral("PATH_NAME"), QString());
}

class SettingOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
        m_Form = std::make_unique<TFormSetting>();
        m_Form->show();
        // Switches to the options page after show, which fills it from the stored settings.
        m_Form->ActionSettingExecute();
    }
    TSettingPageOptions* Page() const { return m_Form->PageOptions(); }

    TSettingTestEnv m_Env;
    std::unique_ptr<TFormSetting> m_Form;
};

// Builds on the options setup, then switches to the password page.
class SettingPassword : public SettingOptions
{
protected:
    void SetUp() override
    {
        SettingOptions::SetUp();
        m_Form->ActionModifyPasswordExecute();
    }
    TSettingPagePassword* Pwd() const { return m_Form->PagePassword(); }
    void Fill(const QString& oldPwd, const QString& newPwd, const QString& confirmPwd) const
    {
        // Fill writes all three boxes, so each case starts from exactly the texts given.
        Pwd()->OriginalPwdBox()->setText(oldPwd);
        Pwd()->NewPwdBox()->setText(newPwd);
        Pwd()->ConfirmPwdBox()->setText(confirmPwd);
    }
};

}  // namespace

TEST_F(SettingOptions, ShowingLoadsTheStoredValuesWithTheButtonDisabled)
{
    EXPECT_EQ(Page()->ThreadCountBox()->value(), 100);  // the delivered setting
    // The box accepts 3 to 100 threads.
    EXPECT_EQ(Page()->ThreadCountBox()->minimum(), 3);
    EXPECT_EQ(Page()->ThreadCountBox()->maximum(), 100);
    EXPECT_EQ(Page()->ResPathNameBox()->text(), g_AppPaths.PathName);
    // Loading the stored values does not count as an edit, so the button starts disabled.
    EXPECT_FALSE(Page()->ConfirmButton()->isEnabled());

    // Before anything is loaded the box shows 10; a setting that is no number leaves it.
    ASSERT_TRUE(Settings().Set(TSettingKey::ThreadCount, "many"));
    // This form is built after the non-number setting is stored, so it reads "many" when shown.
    TFormSetting fresh;
    EXPECT_EQ(fresh.PageOptions()->ThreadCountBox()->value(), 10);
    fresh.show();
    // Still 10 after show: a setting that is not a number is not applied.
    EXPECT_EQ(fresh.PageOptions()->ThreadCountBox()->value(), 10);
}

TEST_F(SettingOptions, EditsEnableTheButtonUnlessTheNameIsBlank)
{
    Page()->ThreadCountBox()->setValue(20);
    EXPECT_TRUE(Page()->ConfirmButton()->isEnabled());
    // A name of blanks only disables the button even though the count was changed.
    Page()->ResPathNameBox()->setText("   ");
    EXPECT_FALSE(Page()->ConfirmButton()->isEnabled());
    // A padded name that is not blank counts as valid again.
    Page()->ResPathNameBox()->setText(" files ");
    EXPECT_TRUE(Page()->ConfirmButton()->isEnabled());
}

TEST_F(SettingOptions, ConfirmStoresTheCountAndTheTrimmedName)
{
    Page()->ThreadCountBox()->setValue(7);
    Page()->ResPathNameBox()->setText("  school files ");
    Page()->ConfirmButton()->click();

    // The count is stored as the text "7".
    EXPECT_EQ(GetSysConfig(SettingName(TSettingKey::ThreadCount)), "7");
    EXPECT_EQ(StoredPathName(), "school files");
    EXPECT_EQ(g_Config->Text(TSettingKey::PathName), "school files");
    // Saving writes the trimmed name back into the box as well as into the ini file and g_Config.
    EXPECT_EQ(Page()->ResPathNameBox()->text(), "school files");
    // After saving there is no pending edit, so the button is disabled again.
    EXPECT_FALSE(Page()->ConfirmButton()->isEnabled());
}

TEST_F(SettingOptions, TheInstallLimitIsLoadedAndStoredInMinutes)
{
    // Not in the delivered Config.ini: ten minutes.
    EXPECT_EQ(Page()->InstallLimitBox()->value(), 10);
    MaybeSaveShot(m_Form.get(), "options-cn");
    // Only when this environment variable is set, an English copy of the dialog is also shown and
    // saved.
    if (qEnvironmentVariableIsSet("KESTRO_SETTING_SHOTS")) {
        g_SrsLanguage->SetLanguage("EN");
        TFormSetting english;
        english.show();
        english.ActionSettingExecute();
        MaybeSaveShot(&english, "options-en");
        // Switches back to "CN" so the rest of the test runs with the language it started with.
        g_SrsLanguage->SetLanguage("CN");
    }
    EXPECT_EQ(Page()->InstallLimitBox()->minimum(), 1);
    EXPECT_EQ(Page()->InstallLimitBox()->maximum(), 120);
    Page()->InstallLimitBox()->setValue(25);
    EXPECT_TRUE(Page()->ConfirmButton()->isEnabled());
    Page()->ConfirmButton()->click();
    // Stored as the text "25" under SYSTEM/INSTALL_LIMIT_MINUTES.
    EXPECT_EQ(IniReadValue(g_AppPaths.ConfigFile, "SYSTEM", "INSTALL_LIMIT_MINUTES", QString()), "25");
    EXPECT_EQ(g_Config->Number(TSettingKey::InstallLimitMinutes), 25);

    // Shown again as stored; a value out of range is taken as the default.
    Page()->InstallLimitBox()->setValue(3);
    // LoadOptions replaces the unsaved 3 with the stored 25.
    Page()->LoadOptions();
    EXPECT_EQ(Page()->InstallLimitBox()->value(), 25);
    ASSERT_TRUE(g_Config->SetConfigValue("SYSTEM", "INSTALL_LIMIT_MINUTES", "0"));
    // "0" lies below the box's minimum of 1, so Number gives the default 10 instead.
    EXPECT_EQ(g_Config->Number(TSettingKey::InstallLimitMinutes), 10);
}

TEST_F(SettingOptions, TheHubSettingsAreLoadedAndStored)
{
    // Not in the delivered Config.ini: their defaults.
    EXPECT_EQ(Page()->TransfersPerHubBox()->value(), 3);
    EXPECT_EQ(Page()->ScreenshotBudgetBox()->value(), 4000);
    Page()->TransfersPerHubBox()->setValue(5);
    Page()->ScreenshotBudgetBox()->setValue(2000);
    EXPECT_TRUE(Page()->ConfirmButton()->isEnabled());
    Page()->ConfirmButton()->click();
    EXPECT_EQ(IniReadValue(g_AppPaths.ConfigFile, "SYSTEM", "TRANSFERS_PER_HUB", QString()), "5");
    EXPECT_EQ(IniReadValue(g_AppPaths.ConfigFile, "SYSTEM", "SCREENSHOT_KB_PER_HUB", QString()), "2000");
    Page()->TransfersPerHubBox()->setValue(1);
    Page()->LoadOptions();
    // LoadOptions undoes the unsaved 1 and shows both stored values.
    EXPECT_EQ(Page()->TransfersPerHubBox()->value(), 5);
    EXPECT_EQ(Page()->ScreenshotBudgetBox()->value(), 2000);
}

TEST_F(SettingOptions, ANameThatIsNoPlainFolderNameStoresNothing)
{
    // The name stored before the loop; no refused save may change it.
    const QString before = StoredPathName();
    // Blanks, and names that would put the library (and the tablets' folder that
    // recycling empties) somewhere else.
    for (const QString& name : {QStringLiteral("   "), QStringLiteral(".."), QStringLiteral(" . "),
                                QStringLiteral("a/b"), QStringLiteral("../x"), QStringLiteral("a\\b")}) {
        SCOPED_TRACE(name.toStdString());
        // Alternates the count between 5 and 6 so each pass is a real change that a save would
        // write.
        Page()->ThreadCountBox()->setValue(Page()->ThreadCountBox()->value() == 5 ? 6 : 5);
        Page()->ResPathNameBox()->setText(name);
        // Called directly, so the save is attempted even though the button is disabled for these
        // names.
        Page()->ActionSaveOptionsExecute();
        // "100" is the count stored before the test; since it stays, nothing was saved, not even
        // the valid count.
        EXPECT_EQ(GetSysConfig(SettingName(TSettingKey::ThreadCount)), "100");
        EXPECT_EQ(StoredPathName(), before);
        // The box shows the name trimmed even when the save is refused.
        EXPECT_EQ(Page()->ResPathNameBox()->text(), name.trimmed());
        EXPECT_FALSE(Page()->ConfirmButton()->isEnabled());
    }
}

TEST_F(SettingPassword, TheCurrentPasswordBoxStartsWithTheConfiguredPassword)
{
    EXPECT_EQ(Pwd()->OriginalPwdBox()->text(), g_Config->Text(TSettingKey::DefaultPassword));
    EXPECT_EQ(Pwd()->OriginalPwdBox()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Pwd()->NewPwdBox()->text().isEmpty());

    // No configured password: nothing pre-filled.
    ASSERT_TRUE(g_Config->SetConfigValue("SYSTEM", "DEFAULT_PASSWORD", ""));
    TFormSetting fresh;
    EXPECT_TRUE(fresh.PagePassword()->OriginalPwdBox()->text().isEmpty());
}

TEST_F(SettingPassword, IncompleteOrUnequalEntriesAreRefusedWithTheirMessage)
{
    // One refused entry: the three typed texts, the notice expected and the box expected to get
    // focus.
    struct TCase
    {
        const char* Old;
        const char* New;
        const char* Confirm;
        QString Message;
        QLineEdit* Focus;
    };
    // The cases cover a missing current password, a missing new password, and confirmations that
    // differ by one letter or by one trailing blank.
    const QList<TCase> cases = {
        {"", "abc", "abc", g_SrsLanguage->SysSetPromptEnterOriginalPwd(), Pwd()->OriginalPwdBox()},
        {"416203", "", "", g_SrsLanguage->SysSetPromptEnterNewPwd(), Pwd()->NewPwdBox()},
        {"416203", "abc", "abd", g_SrsLanguage->SysSetPromptPwdNotEqual(), Pwd()->NewPwdBox()},
        {"416203", "abc", "abc ", g_SrsLanguage->SysSetPromptPwdNotEqual(), Pwd()->NewPwdBox()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Old) + "|" + c.New + "|" + c.Confirm);
        Fill(c.Old, c.New, c.Confirm);
        // A new script for each case, so Requests counts only this click's messages.
        TModalScript script;
        Pwd()->ConfirmButton()->click();
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, c.Message);
        EXPECT_EQ(script.Requests()[0].Flags, 64);  // a notice
        EXPECT_EQ(m_Form->focusWidget(), c.Focus);  // focused once the window is active
        // The boxes keep what was typed.
        EXPECT_EQ(Pwd()->NewPwdBox()->text(), c.New);
        EXPECT_EQ(Pwd()->ConfirmPwdBox()->text(), c.Confirm);
    }
    // After all refusals the password from setup still passes the check.
    EXPECT_TRUE(CheckPassword("416203"));
}

TEST_F(SettingPassword, AWrongCurrentPasswordFailsAndEmptiesTheBoxes)
{
    Fill("416204", "new", "new");
    TModalScript script;
    // 416204 is not the stored password, so the change fails; the action is called directly.
    Pwd()->ActionModifyPwdExecute();
    ASSERT_EQ(script.Requests().size(), 1);
    EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->SysSetPromptModifyPwdFailed());
    EXPECT_TRUE(Pwd()->OriginalPwdBox()->text().isEmpty());
    EXPECT_TRUE(Pwd()->NewPwdBox()->text().isEmpty());
    // All three boxes are emptied, unlike the refusals above, where the typed text stays.
    EXPECT_TRUE(Pwd()->ConfirmPwdBox()->text().isEmpty());
    EXPECT_TRUE(CheckPassword("416203"));
    // The password is unchanged: the old one still passes and the new one does not.
    EXPECT_FALSE(CheckPassword("new"));
}

TEST_F(SettingPassword, AChangeMakesTheNextLoginNeedTheNewPassword)
{
    // Blanks are characters like any other: they are kept, not trimmed.
    Fill(g_Config->Text(TSettingKey::DefaultPassword), " s3cret ", " s3cret ");
    {
        // The script lives in this block only, so its records end before the login part.
        TModalScript script;
        Pwd()->ActionModifyPwdExecute();
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->SysSetPromptModifyPwdSuccessed());
    }
    // The current-password box is emptied after a successful change.
    EXPECT_TRUE(Pwd()->OriginalPwdBox()->text().isEmpty());
    EXPECT_TRUE(CheckPassword(" s3cret "));
    // The trimmed form of the new password is refused, so the blanks are part of it.
    EXPECT_FALSE(CheckPassword("s3cret"));
    EXPECT_FALSE(CheckPassword("416203"));

    // The login dialog, pre-filled with the old password, now refuses it ...
    TFormLogin login;
    login.show();
    {
        TModalScript script;
        // The login dialog still holds the old password, so logging in shows the password error
        // and leaves the result at 0.
        login.ActionLoginExecute();
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->LoginPromptPasswordError());
        EXPECT_EQ(login.result(), 0);
    }
    // ... and lets the new one in.
    login.PasswordEdit()->setText(" s3cret ");
    TModalScript script;
    login.ActionLoginExecute();
    // With the new password no message appears and the dialog is accepted.
    EXPECT_EQ(script.Requests().size(), 0);
    EXPECT_EQ(login.result(), QDialog::Accepted);
}
