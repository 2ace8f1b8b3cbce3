/*
 * Specialises the shared app-select dialog for installing. The base gets the install texts and
 * four columns, and the group id and app id columns have zero width. Each library APK becomes one
 * row through AddAppRow. The command button runs BtnCommandClick, which reads the ticked APK names
 * and the install-again tick, then closes with Accepted or asks for a selection.
 */
#include "ui/FormInstallApp.h"

#include "data/AppBusiness.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/SrsLanguage.h"
#include "foundation/Texts.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace {
// Columns: APK name, group name, group id (hidden), app id (hidden).
enum { colApkName, colGroupName, colGroupId, colAppId };
}  // namespace

TFormInstallApp::TFormInstallApp(QWidget* parent)
    : TFormAppSelectBase({g_SrsLanguage->InstallAppTitle(), g_SrsLanguage->InstallAppMenuAllApp(),
                          g_SrsLanguage->InstallAppMenuAppGroup(), g_SrsLanguage->InstallAppSelAppCount(),
                          g_SrsLanguage->InstallAppAllApp(), g_SrsLanguage->InstallAppBtnInstallApp()},
                         {{g_SrsLanguage->InstallAppColAppName(), 410},
                          {g_SrsLanguage->InstallAppColAppGroup(), 80},
                          {g_SrsLanguage->InstallAppColGroupId(), 0},
                          {g_SrsLanguage->InstallAppColAppId(), 0}},
                         parent)
{
    // Off by default: an APK a tablet already has at the same version is not sent.
    auto* strip = new QWidget(this);
    // The strip holds only the check box and sits above the command button through
    // AddAboveCommand.
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(10, 6, 10, 6);
    m_ChkInstallAgain = new QCheckBox(Tr(TTextId::InstallAppInstallAgain), strip);
    m_ChkInstallAgain->setObjectName(QStringLiteral("installAgain"));
    m_ChkInstallAgain->setToolTip(Tr(TTextId::InstallAppInstallAgainHint));
    layout->addWidget(m_ChkInstallAgain);
    layout->addStretch(1);
    AddAboveCommand(strip);
}

void TFormInstallApp::AddAppRow(const TApkInfo& app, const QIcon& icon)
{
    // Cell order must follow the column enum, because CheckedCells(colApkName) reads cell 0.
    AppList()->AddRow({app.ApkName, app.GroupName, app.GroupId, app.AppId}, icon);
}

void TFormInstallApp::BtnCommandClick()
{
    m_FileList = CheckedCells(colApkName);
    // Both fields are set before the empty check, so a refused click leaves m_FileList empty.
    m_InstallAgain = m_ChkInstallAgain->isChecked();
    if (m_FileList.isEmpty()) {
        ShowMsgBox(g_SrsLanguage->InstallAppPromptSelInstallApp(), mbOk, this);
        return;
    }
    done(QDialog::Accepted);
}
