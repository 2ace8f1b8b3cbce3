/*
 * Hosts the settings pages behind a side menu and guards against closing while a library job runs.
 * The constructor builds one menu entry and one stacked page per TPage value, in the same order,
 * so one TPage index selects both. The dialog widens to fit the longest bold caption. Each show
 * passes the opener's inputs and the database's read-only state to the pages and reloads them. The
 * app, group and file pages each own a job runner. While any runner is busy, the menu is disabled.
 * A close asked for during a job stops the runners and waits for their Finished signal before
 * closing.
 */
#include "ui/FormSetting.h"

#include <QFontMetrics>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "data/DbMain.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/SettingPageApp.h"
#include "ui/SettingPageDeviceNo.h"
#include "ui/SettingPageFile.h"
#include "ui/SettingPageGroup.h"
#include "ui/SettingPageOptions.h"
#include "ui/SettingPagePassword.h"
#include "ui/SettingProgressDialog.h"
#include "foundation/SrsLanguage.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {
constexpr int kClientWidth = 634;
constexpr int kClientHeight = 451;
constexpr int kMenuWidth = 150;
constexpr int kMenuLabelLeft = 56;   // where a side-menu entry's caption starts
constexpr int kMenuLabelRight = 10;  // room after the longest caption
constexpr int kPageMargin = 12;
}  // namespace

TFormSetting::TFormSetting(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(g_SrsLanguage->SysSetTitle());
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_TitlePanel = new TTitlePanel(g_SrsLanguage->SysSetTitle(), this);
    layout->addWidget(m_TitlePanel);
    m_LabelReadOnly = new QLabel(Tr(TTextId::SysSetPromptDbReadOnly), this);
    m_LabelReadOnly->setWordWrap(true);
    m_LabelReadOnly->setContentsMargins(12, 6, 12, 6);
    m_LabelReadOnly->setStyleSheet(QStringLiteral("QLabel { background: #fff4ce; color: #5c4400; }"));
    m_LabelReadOnly->setVisible(false);
    layout->addWidget(m_LabelReadOnly);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    layout->addLayout(body, 1);

    auto* menu = new QWidget(this);
    SetPanelColors(menu, UiColor::MenuColumn, UiColor::LabelText);
    auto* menuLayout = new QVBoxLayout(menu);
    menuLayout->setContentsMargins(0, 8, 0, 8);
    menuLayout->setSpacing(0);
    const struct
    {
        TUiIcon Icon;
        QString Text;
    } entries[spPageCount] = {
        {TUiIcon::SettingAppManage, g_SrsLanguage->SysSetMenuAppManage()},
        {TUiIcon::SettingGroupManage, g_SrsLanguage->SysSetMenuGroupManage()},
        {TUiIcon::SettingFileManage, g_SrsLanguage->SysSetMenuFileManage()},
        {TUiIcon::SettingOptions, g_SrsLanguage->SysSetMenuSetting()},
        {TUiIcon::SettingPassword, g_SrsLanguage->SysSetMenuModifyPassword()},
        {TUiIcon::SettingDeviceNo, g_SrsLanguage->SysSetMenuDeviceNo()},
    };
    for (const auto& entry : entries) {
        auto* item = new TMenuEntry(TMenuEntry::mkSideMenu, UiIcon(entry.Icon), entry.Text, menu);
        menuLayout->addWidget(item);
        m_MenuEntries.append(item);
    }
    menuLayout->addStretch(1);
    body->addWidget(menu);
    // Longer captions (English) widen the menu, and the dialog with it, rather than
    // being cut short; the pages keep their room.
    int nMenuWidth = kMenuWidth;
    for (const TMenuEntry* item : m_MenuEntries) {
        QFont bold = item->font();
        bold.setBold(true);  // the current entry's caption
        // Measured in bold because the current entry draws its caption bold. A caption 120 pixels
        // wide needs 56 + 120 + 10 = 186 for the menu, and the dialog grows from 634 to 634 - 150
        // + 186 = 670.
        nMenuWidth =
            qMax(nMenuWidth, kMenuLabelLeft + QFontMetrics(bold).horizontalAdvance(item->Text()) + kMenuLabelRight);
    }
    menu->setFixedWidth(nMenuWidth);
    setFixedSize(kClientWidth - kMenuWidth + nMenuWidth, kClientHeight);

    auto* pageArea = new QWidget(this);
    SetPanelColors(pageArea, UiColor::ClientArea, UiColor::Text);
    auto* pageLayout = new QVBoxLayout(pageArea);
    pageLayout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    m_Pages = new QStackedWidget(pageArea);
    m_PageApp = new TSettingPageApp(m_Pages);
    m_PageGroup = new TSettingPageGroup(m_Pages);
    m_PageFile = new TSettingPageFile(m_Pages);
    m_PageOptions = new TSettingPageOptions(m_Pages);
    m_PagePassword = new TSettingPagePassword(m_Pages);
    m_PageDeviceNo = new TSettingPageDeviceNo(m_Pages);
    // Pages are added in TPage order, the same order as the menu entries, so SelectPage can use
    // one index for both.
    for (QWidget* page : std::initializer_list<QWidget*>{m_PageApp, m_PageGroup, m_PageFile, m_PageOptions,
                                                         m_PagePassword, m_PageDeviceNo})
        m_Pages->addWidget(page);
    pageLayout->addWidget(m_Pages);
    body->addWidget(pageArea, 1);

    connect(m_MenuEntries[spAppManage], &TMenuEntry::clicked, this, &TFormSetting::ActionAppManageExecute);
    connect(m_MenuEntries[spGroupManage], &TMenuEntry::clicked, this, &TFormSetting::ActionGroupManageExecute);
    connect(m_MenuEntries[spFileManage], &TMenuEntry::clicked, this, &TFormSetting::ActionFileManageExecute);
    connect(m_MenuEntries[spSetting], &TMenuEntry::clicked, this, &TFormSetting::ActionSettingExecute);
    connect(m_MenuEntries[spModifyPassword], &TMenuEntry::clicked, this, &TFormSetting::ActionModifyPasswordExecute);
    connect(m_MenuEntries[spDeviceNo], &TMenuEntry::clicked, this, &TFormSetting::ActionDeviceNoExecute);
    for (TSettingJobRunner* runner : Runners()) {
        connect(runner, &TSettingJobRunner::BusyChanged, this, &TFormSetting::OnPageBusy);
        // The connection is queued, so OnJobFinished runs later from the event loop rather than
        // inside the runner's emit, and it checks IsBusy at that point.
        connect(runner, &TSettingJobRunner::Finished, this, &TFormSetting::OnJobFinished, Qt::QueuedConnection);
    }

    SelectPage(spAppManage);
}

TFormSetting::~TFormSetting() = default;

int TFormSetting::CurrentPage() const
{
    return m_Pages->currentIndex();
}

void TFormSetting::SelectPage(int nPage)
{
    m_Pages->setCurrentIndex(nPage);
    // Only the entry at nPage is marked current; every other entry is cleared.
    for (int n = 0; n < m_MenuEntries.size(); ++n)
        m_MenuEntries[n]->SetCurrent(n == nPage);
}

void TFormSetting::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window. Only
    // shows made by show() or exec() push inputs and reload the pages.
    if (event->spontaneous())
        return;
    m_PageApp->SetAppIconPath(m_strAppIconPath);
    m_PageGroup->SetAppIconPath(m_strAppIconPath);
    m_PageDeviceNo->SetDevice(m_Device);
    // Found when the database was connected: every change would fail, so none is offered.
    const bool bReadOnly = g_Db.IsReadOnly();
    m_LabelReadOnly->setVisible(bReadOnly);
    m_PageApp->SetReadOnly(bReadOnly);
    m_PageGroup->SetReadOnly(bReadOnly);
    m_PageFile->SetReadOnly(bReadOnly);
    m_PageOptions->ThreadCountBox()->setEnabled(!bReadOnly);
    m_PagePassword->setEnabled(!bReadOnly);
    m_PageDeviceNo->SetReadOnly(bReadOnly);
    // The notice line takes its room now, before the first paint.
    layout()->invalidate();
    layout()->activate();

    // These lists are reloaded at each opening so they match the database as it is now.
    m_PageApp->LoadAppList();
    m_PageOptions->LoadOptions();
    m_PageDeviceNo->FillDeviceGrid();
}

void TFormSetting::ActionAppManageExecute()
{
    SelectPage(spAppManage);
    m_PageApp->LoadAppList();
}

void TFormSetting::ActionGroupManageExecute()
{
    SelectPage(spGroupManage);
    m_PageGroup->LoadGroupList();
    m_PageGroup->ActionAllAppExecute();
}

void TFormSetting::ActionFileManageExecute()
{
    SelectPage(spFileManage);
    m_PageFile->LoadFileList();
}

void TFormSetting::ActionSettingExecute()
{
    SelectPage(spSetting);
}

void TFormSetting::ActionModifyPasswordExecute()
{
    SelectPage(spModifyPassword);
}

void TFormSetting::ActionDeviceNoExecute()
{
    SelectPage(spDeviceNo);
}

QList<TSettingJobRunner*> TFormSetting::Runners() const
{
    return {m_PageApp->Runner(), m_PageGroup->Runner(), m_PageFile->Runner()};
}

bool TFormSetting::IsBusy() const
{
    for (const TSettingJobRunner* runner : Runners()) {
        if (runner->IsRunning())
            return true;
    }
    return false;
}

void TFormSetting::OnPageBusy()
{
    // While a job changes the library, the other pages could change it under it.
    const bool bBusy = IsBusy();
    // Every entry, the current one included, stays disabled until no runner is running.
    for (TMenuEntry* entry : m_MenuEntries)
        entry->setEnabled(!bBusy);
}

void TFormSetting::OnJobFinished()
{
    // The flag is set only by reject, after the operator agreed. Runners may stop at different
    // times, and only a finish that leaves none busy closes the dialog.
    if (m_bCloseWhenIdle && !IsBusy()) {
        m_bCloseWhenIdle = false;
        // QDialog::reject is called directly, so the override's busy check and question are
        // skipped.
        QDialog::reject();
    }
}

void TFormSetting::reject()
{
    // With no job running, the close goes ahead at once, with no question.
    if (!IsBusy()) {
        QDialog::reject();
        return;
    }
    // A second Escape or close during the wait asks nothing and does nothing.
    if (m_bCloseWhenIdle)  // asked already; closing once the job has stopped
        return;
    const QString question = Tr(TTextId::SysSetPromptStopAndClose);
    if (ShowMsgBox(question, mbYesNo | mbIconQuestion, this) != idYes)
        return;
    m_bCloseWhenIdle = true;
    // Stop is asked of every runner. The dialog then closes from OnJobFinished once none is
    // running.
    for (TSettingJobRunner* runner : Runners())
        runner->Stop();
}

void NoticeIfDatabaseReadOnly(QWidget* parent)
{
    if (!g_Db.IsReadOnly())
        return;
    const QString text = Tr(TTextId::MainPromptDbReadOnly);
    // The database file's path is shown with the platform's own separators.
    ShowMsgBox(SrsFormat(text, {QDir::toNativeSeparators(g_Db.DbFileName())}), mbOk | mbIconWarning, parent);
}
