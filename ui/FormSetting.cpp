#include "FormSetting.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "MenuEntry.h"
#include "SettingPageApp.h"
#include "SettingPageDeviceNo.h"
#include "SettingPageFile.h"
#include "SettingPageGroup.h"
#include "SettingPageOptions.h"
#include "SettingPagePassword.h"
#include "SrsLanguage.h"
#include "TitlePanel.h"
#include "UiStyle.h"

namespace {
constexpr int kClientWidth = 634;
constexpr int kClientHeight = 451;
constexpr int kMenuWidth = 150;
constexpr int kMenuLabelLeft = 56;   // where a side-menu entry's caption starts
constexpr int kMenuLabelRight = 10;  // room after the longest caption
constexpr int kPageMargin = 12;
} // namespace

TFormSetting::TFormSetting(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(g_SrsLanguage->SysSetTitle());
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_TitlePanel = new TTitlePanel(g_SrsLanguage->SysSetTitle(), this);
    layout->addWidget(m_TitlePanel);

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
        nMenuWidth = qMax(nMenuWidth, kMenuLabelLeft + QFontMetrics(bold).horizontalAdvance(item->Text()) + kMenuLabelRight);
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
    connect(m_PageApp, &TSettingPageApp::BusyChanged, this, &TFormSetting::OnPageBusy);
    connect(m_PageApp, &TSettingPageApp::ImportFinished, this, &TFormSetting::OnImportFinished);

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
    for (int n = 0; n < m_MenuEntries.size(); ++n)
        m_MenuEntries[n]->SetCurrent(n == nPage);
}

void TFormSetting::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    m_PageApp->SetAppIconPath(m_strAppIconPath);
    m_PageGroup->SetAppIconPath(m_strAppIconPath);
    m_PageDeviceNo->SetDevice(m_Device);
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

void TFormSetting::OnPageBusy(bool bBusy)
{
    // While APKs are being read the other pages could change the library under them.
    for (TMenuEntry* entry : m_MenuEntries)
        entry->setEnabled(!bBusy);
}

void TFormSetting::OnImportFinished()
{
    if (m_bCloseWhenIdle) {
        m_bCloseWhenIdle = false;
        QDialog::reject();
    }
}

void TFormSetting::reject()
{
    if (m_PageApp->IsImporting()) {
        m_bCloseWhenIdle = true;
        m_PageApp->StopImport();
        return;
    }
    QDialog::reject();
}
