#include "SettingPagePassword.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppBusiness.h"
#include "Config.h"
#include "SettingPageCommon.h"
#include "SrsFunctionWidgets.h"
#include "SrsLanguage.h"

namespace {
constexpr int kFieldWidth = 220;

QLineEdit* MakePasswordBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setEchoMode(QLineEdit::Password);
    box->setFixedWidth(kFieldWidth);
    return box;
}
} // namespace

TSettingPagePassword::TSettingPagePassword(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(18);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(16);
    m_EditOriginal = MakePasswordBox(this);
    m_EditNew = MakePasswordBox(this);
    m_EditConfirm = MakePasswordBox(this);
    form->addRow(g_SrsLanguage->SysSetOriginalPwd(), m_EditOriginal);
    form->addRow(g_SrsLanguage->SysSetNewPwd(), m_EditNew);
    form->addRow(g_SrsLanguage->SysSetConfirmPwd(), m_EditConfirm);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    m_BtnConfirm = MakePageButton(g_SrsLanguage->SysSetModifyPwd(), this, true);
    m_BtnConfirm->setMinimumWidth(110);
    int nLabelWidth = 0;
    for (int n = 0; n < form->rowCount(); ++n)
        nLabelWidth = qMax(nLabelWidth, form->itemAt(n, QFormLayout::LabelRole)->sizeHint().width());
    buttons->addSpacing(nLabelWidth + form->horizontalSpacing());
    buttons->addWidget(m_BtnConfirm);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // The pre-fill is a setting (empty: none), never a password written into the program.
    if (g_Config)
        m_EditOriginal->setText(g_Config->DefaultPassword());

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
        m_EditNew->setFocus();
        return;
    }
    if (ModifyPassword(m_EditOriginal->text(), m_EditNew->text()))
        ShowMsgBox(g_SrsLanguage->SysSetPromptModifyPwdSuccessed(), mbOk, this);
    else
        ShowMsgBox(g_SrsLanguage->SysSetPromptModifyPwdFailed(), mbOk, this);
    m_EditOriginal->clear();
    m_EditNew->clear();
    m_EditConfirm->clear();
}
