/*
 * Holds the dialog that collects one group name and stores it with AddGroup, or with UpdateGroup
 * when m_strGroupId is set. OK runs BtnOkClick, which trims the name and writes the trimmed text
 * back into the box. It closes with Accepted only when the store call succeeds. An empty name or a
 * failed store shows a message and keeps the dialog open with focus on the name. Cancel goes
 * through reject.
 */
#include "ui/FormGroupEdit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/AppBusiness.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

namespace {
constexpr int kClientWidth = 292;
constexpr int kClientHeight = 135;
}  // namespace

TFormGroupEdit::TFormGroupEdit(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(g_SrsLanguage->GroupEditTitle());
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(6);

    m_LabelGroupName = new QLabel(g_SrsLanguage->GroupEditGroupName(), this);
    m_EditGroupName = new QLineEdit(this);
    m_LabelGroupName->setBuddy(m_EditGroupName);
    layout->addWidget(m_LabelGroupName);
    layout->addWidget(m_EditGroupName);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_BtnOk = new QPushButton(g_SrsLanguage->GroupEditBtnOk(), this);
    // Enter in the name box presses this button, so it also runs BtnOkClick.
    m_BtnOk->setDefault(true);
    MarkPrimaryButton(m_BtnOk);
    m_BtnCancel = new QPushButton(g_SrsLanguage->GroupEditBtnCancel(), this);
    buttons->addWidget(m_BtnOk);
    buttons->addWidget(m_BtnCancel);
    layout->addLayout(buttons);

    connect(m_BtnOk, &QPushButton::clicked, this, &TFormGroupEdit::BtnOkClick);
    connect(m_BtnCancel, &QPushButton::clicked, this, &TFormGroupEdit::reject);
    m_EditGroupName->setFocus();
}

void TFormGroupEdit::SetGroupName(const QString& name)
{
    m_EditGroupName->setText(name);
}

QString TFormGroupEdit::GroupName() const
{
    return m_EditGroupName->text().trimmed();
}

void TFormGroupEdit::BtnOkClick()
{
    const QString name = GroupName();
    // The box then shows what is stored, and it still shows it after a failure; for example "
    // Games " becomes "Games".
    m_EditGroupName->setText(name);
    QString failure;
    // Tested first, so a name of only spaces is refused before any store call.
    if (name.isEmpty())
        failure = g_SrsLanguage->GroupEditPromptEnterGroupName();
    else if (!m_strGroupId.isEmpty())
        failure = UpdateGroup(m_strGroupId, name) ? QString() : g_SrsLanguage->GroupEditPromptUpdateGroupFailed();
    else
        failure = AddGroup(name) ? QString() : g_SrsLanguage->GroupEditPromptCreateGroupFailed();
    // An empty failure text is the one success signal from all three branches.
    if (failure.isEmpty()) {
        done(QDialog::Accepted);
        return;
    }
    ShowMsgBox(failure, mbOk, this);
    m_EditGroupName->setFocus();
}

void TFormGroupEdit::reject()
{
    // The program's dialogs end with 1 (OK) or 2 (cancel).
    done(2);
}
