/*
 * Builds the app-group page: a fixed-width left pane with the two view tabs, the group list and
 * the group buttons, and a right pane listing the apps of the chosen view with move and delete
 * buttons. Choosing a group row sets the right list's caption, marks the groups tab and loads that
 * group's apps; the "all apps" tab loads with id "0", which LoadGroupAppList turns into an empty
 * shown id. m_strShownGroupId records what the right list shows, and m_bIgnoreGroupSelection keeps
 * row changes made by the code itself from loading an app list. Group and app deletes run through
 * m_Runner, whose BusyChanged signal re-runs UpdateButtons.
 */
#include "ui/SettingPageGroup.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/AppBusiness.h"
#include "ui/CheckListPanel.h"
#include "ui/FormGroupEdit.h"
#include "ui/FormGroupSelect.h"
#include "foundation/Log.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/SettingPageCommon.h"
#include "ui/SettingProgressDialog.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

namespace {
constexpr int kLeftPaneWidth = 150;
constexpr int kGroupAppNameWidth = 200;
}  // namespace

TSettingPageGroup::TSettingPageGroup(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    // Left: the two views, the groups, and what can be done to a group.
    auto* left = new QWidget(this);
    left->setFixedWidth(kLeftPaneWidth);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(6);
    auto* tabs = new QWidget(left);
    SetPanelColors(tabs, UiColor::MenuColumn, UiColor::LabelText);
    auto* tabsLayout = new QVBoxLayout(tabs);
    tabsLayout->setContentsMargins(0, 2, 0, 2);
    tabsLayout->setSpacing(0);
    m_TabAllApp = new TMenuEntry(TMenuEntry::mkTab, QIcon(), g_SrsLanguage->SysSetMenuAllApp(), tabs);
    m_TabAppGroup = new TMenuEntry(TMenuEntry::mkTab, QIcon(), g_SrsLanguage->SysSetMenuAppGroup(), tabs);
    m_TabAllApp->SetCurrent(true);
    tabsLayout->addWidget(m_TabAllApp);
    tabsLayout->addWidget(m_TabAppGroup);
    leftLayout->addWidget(tabs);

    m_ListGroup = new TCheckListPanel(left);
    m_ListGroup->SetCheckable(false);
    m_ListGroup->SetColumnHeaderVisible(false);
    m_ListGroup->SetGridLines(true);
    m_ListGroup->SetIconSize(QSize(0, 0));
    // The second column has width 0, so the group id stays hidden but can still be read through
    // Cell(n, gcGroupId); the column order must match TGroupColumn (name 0, id 1).
    m_ListGroup->SetColumns({{QString(), 126}, {QString(), 0}});
    leftLayout->addWidget(m_ListGroup, 1);

    m_BtnCreateGroup = MakePageButton(g_SrsLanguage->SysSetBtnCreateGroup(), left);
    m_BtnUpdateGroup = MakePageButton(g_SrsLanguage->SysSetBtnUpdateGroup(), left);
    m_BtnDeleteGroup = MakePageButton(g_SrsLanguage->SysSetBtnDelGroup(), left);
    for (QPushButton* button : {m_BtnCreateGroup, m_BtnUpdateGroup, m_BtnDeleteGroup}) {
        button->setMinimumWidth(0);
        leftLayout->addWidget(button);
    }
    layout->addWidget(left);

    // Right: the apps of the chosen view.
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    m_ListGroupApp = new TCheckListPanel(this);
    m_ListGroupApp->SetCounterFormat(g_SrsLanguage->SysSetSelGroupAppCount());
    m_ListGroupApp->SetHeaderCaption(g_SrsLanguage->SysSetGroupAppTitle());
    // Narrower than the app page's list: the name column leaves the group column in view.
    SetAppListColumns(m_ListGroupApp, g_SrsLanguage->SysSetColAppNameTab2(), kGroupAppNameWidth,
                      g_SrsLanguage->SysSetColAppGroupTab2(), g_SrsLanguage->SysSetColGroupIdTab2(),
                      g_SrsLanguage->SysSetColAppIdTab2());
    right->addWidget(m_ListGroupApp, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addStretch(1);
    m_BtnAddToGroup = MakePageButton(g_SrsLanguage->SysSetBtnAppAddToGroup(), this, true);
    m_BtnDeleteApp = MakePageButton(g_SrsLanguage->SysSetBtnAppDelFromGroup(), this);
    bottom->addWidget(m_BtnAddToGroup);
    bottom->addWidget(m_BtnDeleteApp);
    right->addLayout(bottom);
    layout->addLayout(right, 1);

    // The runner is parented to the page; each start and end of a job re-runs UpdateButtons
    // through BusyChanged, so every button and both lists wait while a job runs.
    m_Runner = new TSettingJobRunner(this);
    connect(m_Runner, &TSettingJobRunner::BusyChanged, this, &TSettingPageGroup::UpdateButtons);
    connect(m_TabAllApp, &TMenuEntry::clicked, this, &TSettingPageGroup::ActionAllAppExecute);
    connect(m_TabAppGroup, &TMenuEntry::clicked, this, &TSettingPageGroup::ActionAppGroupExecute);
    connect(m_ListGroup, &TCheckListPanel::CurrentRowChanged, this, &TSettingPageGroup::GroupSelected);
    // The chosen group clicked again after "all apps" shows its apps again.
    connect(m_ListGroup, &TCheckListPanel::RowClicked, this, [this](int nRow) {
        // After "all apps" the shown id is empty, so clicking the still-current group differs from
        // it and reloads its apps, although CurrentRowChanged does not fire for the same row; a
        // click on the group already shown does nothing.
        if (nRow >= 0 && m_ListGroup->Cell(nRow, gcGroupId) != m_strShownGroupId)
            GroupSelected(nRow);
    });
    connect(m_BtnCreateGroup, &QPushButton::clicked, this, &TSettingPageGroup::ActionNewGroupExecute);
    connect(m_BtnUpdateGroup, &QPushButton::clicked, this, &TSettingPageGroup::ActionUpdateGroupExecute);
    connect(m_BtnDeleteGroup, &QPushButton::clicked, this, &TSettingPageGroup::ActionDeleteGroupExecute);
    connect(m_BtnAddToGroup, &QPushButton::clicked, this, &TSettingPageGroup::ActionAddToGroupExecute);
    connect(m_BtnDeleteApp, &QPushButton::clicked, this, &TSettingPageGroup::ActionAppDeleteFromGroupExecute);
}

void TSettingPageGroup::SetReadOnly(bool bReadOnly)
{
    m_bReadOnly = bReadOnly;
    UpdateButtons();
}

void TSettingPageGroup::UpdateButtons()
{
    // Read-only mode only disables the buttons, so the lists can still be browsed; a running job
    // disables the lists too.
    const bool bBusy = m_Runner->IsRunning();
    for (QPushButton* button : {m_BtnCreateGroup, m_BtnUpdateGroup, m_BtnDeleteGroup, m_BtnAddToGroup, m_BtnDeleteApp})
        button->setEnabled(!bBusy && !m_bReadOnly);
    m_ListGroup->setEnabled(!bBusy);
    m_ListGroupApp->setEnabled(!bBusy);
}

void TSettingPageGroup::LoadGroupList()
{
    // Clear and SetCurrentRow(-1) change the current row; with the flag set, GroupSelected returns
    // early instead of loading an app list for a row of a half-filled list.
    m_bIgnoreGroupSelection = true;
    m_ListGroup->Clear();
    for (const TGroupInfo& group : GetGroupList())
        m_ListGroup->AddRow({group.GroupName, group.GroupId});
    m_ListGroup->SetCurrentRow(-1);
    m_bIgnoreGroupSelection = false;
}

void TSettingPageGroup::LoadGroupAppList(const QString& groupId)
{
    const QString id = groupId.trimmed();
    // Blank and "0" both mean all apps, after trimming: " 0 " gives an empty shown id, " 7 " gives
    // "7".
    m_strShownGroupId = id == QLatin1String("0") ? QString() : id;
    LoadAppListInto(m_ListGroupApp, m_strShownGroupId, m_strAppIconPath);
}

void TSettingPageGroup::ActionAllAppExecute()
{
    m_TabAllApp->SetCurrent(true);
    m_TabAppGroup->SetCurrent(false);
    m_ListGroupApp->SetHeaderCaption(g_SrsLanguage->SysSetGroupAppTitle());
    // The group list keeps its current row here; the RowClicked handler lets that row be chosen
    // again.
    LoadGroupAppList(QStringLiteral("0"));
}

// Only the tab marks change; the right list is loaded by the caller (GroupSelected) or stays as it
// is.
void TSettingPageGroup::ActionAppGroupExecute()
{
    m_TabAppGroup->SetCurrent(true);
    m_TabAllApp->SetCurrent(false);
}

void TSettingPageGroup::GroupSelected(int nRow)
{
    // Stale or negative rows, and rows changed while the list is being reloaded or a row removed,
    // are ignored.
    if (m_bIgnoreGroupSelection || nRow < 0 || nRow >= m_ListGroup->RowCount())
        return;
    m_ListGroupApp->SetHeaderCaption(m_ListGroup->Cell(nRow, gcGroupName));
    ActionAppGroupExecute();
    LoadGroupAppList(m_ListGroup->Cell(nRow, gcGroupId));
}

void TSettingPageGroup::ActionNewGroupExecute()
{
    TFormGroupEdit dialog(this);
    // The editor stores the new group itself; the reload leaves no group selected and the right
    // list unchanged.
    if (dialog.exec() == QDialog::Accepted)
        LoadGroupList();
}

void TSettingPageGroup::ActionUpdateGroupExecute()
{
    const int nRow = m_ListGroup->CurrentRow();
    if (nRow < 0)
        return;
    const QString groupId = m_ListGroup->Cell(nRow, gcGroupId);
    TFormGroupEdit dialog(this);
    // A non-empty id makes the editor rename this group instead of creating one.
    dialog.m_strGroupId = groupId;
    dialog.SetGroupName(m_ListGroup->Cell(nRow, gcGroupName));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The editor has stored the name already.
    m_ListGroup->SetCell(nRow, gcGroupName, dialog.GroupName());
    // The caption follows the new name only when this group's apps are the ones shown.
    if (m_strShownGroupId == groupId)
        m_ListGroupApp->SetHeaderCaption(dialog.GroupName());
}

void TSettingPageGroup::ActionDeleteGroupExecute()
{
    const int nRow = m_ListGroup->CurrentRow();
    if (nRow < 0 || m_Runner->IsRunning())
        return;
    if (ShowMsgBox(g_SrsLanguage->SysSetPromptConfirmDelGroup(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    // Id and name are taken before the job, and the lambda looks the row up by id afterwards,
    // since the row index is not reused after the job.
    const QString groupId = m_ListGroup->Cell(nRow, gcGroupId);
    const QString groupName = m_ListGroup->Cell(nRow, gcGroupName);
    m_Runner->Run(
        TLibraryJobKind::DeleteGroup, {TLibraryEntry(groupId, groupName)}, Tr(TTextId::SysSetProgressDeleteGroup),
        [this, groupId](const TLibraryJob& job) {
            const QList<TLibraryStepResult> results = job.Results();
            // The group's row first, then one result per app of the group.
            if (results.isEmpty() || !results[0].Ok()) {
                ShowMsgBox(LibraryFailureNotice(g_SrsLanguage->SysSetPromptDelGroupFailed(), results.mid(0, 1)), mbOk,
                           this);
                return;
            }
            // Empty when no app step failed (cancelled steps are not counted), so then no message
            // appears.
            const QString notice = LibraryFailureNotice(g_SrsLanguage->SysSetPromptDelAppFailed(), results.mid(1));
            if (!notice.isEmpty())
                ShowMsgBox(notice, mbOk, this);
            // The right-hand list keeps showing the deleted apps until it is
            // loaded again, and no other group becomes the chosen one by the removal.
            for (int n = 0; n < m_ListGroup->RowCount(); ++n) {
                if (m_ListGroup->Cell(n, gcGroupId) != groupId)
                    continue;
                // RemoveRow and SetCurrentRow(-1) change the current row; the flag keeps
                // GroupSelected from loading another group's apps.
                m_bIgnoreGroupSelection = true;
                m_ListGroup->RemoveRow(n);
                m_ListGroup->SetCurrentRow(-1);
                m_bIgnoreGroupSelection = false;
                break;
            }
        });
}

void TSettingPageGroup::ActionAddToGroupExecute()
{
    const QList<int> rows = m_ListGroupApp->CheckedRows();
    if (rows.isEmpty())
        return;
    TFormGroupSelect dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The moved rows stay where they are, even when the list shows another group.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const QString oldGroupId = m_ListGroupApp->Cell(*it, alcGroupId);
        // On success both the name and the id cell take the chosen group; on failure the row keeps
        // its old group and only a trace line with the APK name and old group id is written.
        if (UpdateAppGroup(m_ListGroupApp->Cell(*it, alcAppId), dialog.m_strGroupId)) {
            m_ListGroupApp->SetCell(*it, alcGroupName, dialog.m_strGroupName);
            m_ListGroupApp->SetCell(*it, alcGroupId, dialog.m_strGroupId);
        } else {
            KestroTrace(QStringLiteral("Update app: %1 group: %2 failed!")
                            .arg(m_ListGroupApp->Cell(*it, alcApkName), oldGroupId));
        }
    }
}

void TSettingPageGroup::ActionAppDeleteFromGroupExecute()
{
    const QList<int> rows = m_ListGroupApp->CheckedRows();
    if (rows.isEmpty())
        return;
    if (ShowMsgBox(g_SrsLanguage->SysSetPromptConfirmDelAppFromGroup(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    // The app leaves the library altogether, not only the group.
    if (!m_Runner->IsRunning())
        RunAppDelete(m_Runner, m_ListGroupApp, rows);
}
