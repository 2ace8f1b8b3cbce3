/*
 * Builds the password page: three masked boxes and a confirm button on a field form, the first box
 * optionally pre-filled from a setting. On confirm the boxes are checked in order: current
 * password given, new password given, new password repeated; the first failure shows a message,
 * focuses a box and keeps all three texts. Otherwise ModifyPassword runs, its outcome is shown and
 * all three boxes are emptied.
 */
#include "ui/SettingPagePassword.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "data/AppBusiness.h"
#include "foundation/Config.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/SettingPageCommon.h"
#include "data/Settings.h"
#include "foundation/SrsLanguage.h"

namespace {
constexpr int kFieldWidth = 220;

// Masks the typed text, width matching the other field pages.
QLineEdit* MakePasswordBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setEchoMode(QLineEdit::Password);
    box->setFixedWidth(kFieldWidth);
    return box;
}
}  // namespace

TSettingPagePassword::TSettingPagePassword(QWidget* parent) : QWidget(parent)
{
    QFormLayout* form = MakeFieldPage(this);
    m_EditOriginal = MakePasswordBox(this);
    m_EditNew = MakePasswordBox(this);
    m_EditConfirm = MakePasswordBox(this);
    form->addRow(g_SrsLanguage->SysSetOriginalPwd(), m_EditOriginal);
    form->addRow(g_SrsLanguage->SysSetNewPwd(), m_EditNew);
    form->addRow(g_SrsLanguage->SysSetConfirmPwd(), m_EditConfirm);
    m_BtnConfirm = AddFieldPageButton(this, form, g_SrsLanguage->SysSetModifyPwd());

    // The pre-fill is a setting (empty: none), never a password written into the program.
    if (g_Config)
        m_EditOriginal->setText(Settings().Text(TSettingKey::DefaultPassword));

    connect(m_BtnConfirm, &QPushButton::clicked, this, &TSettingPagePassword::ActionModifyPwdExecute);
}

void TSettingPagePassword::ActionModifyPwdExecute()
{
    // Only a box without any character is empty: a password of blanks is a password.
    if (m_EditOriginal->text().isEmpty()) {
        ShowMsgBox(g_SrsLanguage->SysSetPromptEnterOriginalPwd(), mbOk, this);
        m_EditOriginal->setFocus();
        return;
    }
    if (m_EditNew->text().isEmpty()) {
        ShowMsgBox(g_SrsLanguage->SysSetPromptEnterNewPwd(), mbOk, this);
        m_EditNew->setFocus();
        return;
    }
    if (m_EditNew->text() != m_EditConfirm->text()) {
        ShowMsgBox(g_SrsLanguage->SysSetPromptPwdNotEqual(), mbOk, this);
        // On a mismatch the focus goes to the new-password box, so both new entries can be retyped
        // from the top.
        m_EditNew->setFocus();
        return;
    }
    if (ModifyPassword(m_EditOriginal->text(), m_EditNew->text()))
        ShowMsgBox(g_SrsLanguage->SysSetPromptModifyPwdSuccessed(), mbOk, this);
    else
        ShowMsgBox(g_SrsLanguage->SysSetPromptModifyPwdFailed(), mbOk, this);
    // Cleared after success and after failure alike, the pre-filled current password included.
    m_EditOriginal->clear();
    m_EditNew->clear();
    m_EditConfirm->clear();
}
