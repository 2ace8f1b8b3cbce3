#include "ui/FormInstallApp.h"

#include "data/AppBusiness.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/SrsLanguage.h"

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
}

void TFormInstallApp::AddAppRow(const TApkInfo& app, const QIcon& icon)
{
    AppList()->AddRow({app.ApkName, app.GroupName, app.GroupId, app.AppId}, icon);
}

void TFormInstallApp::BtnCommandClick()
{
    m_FileList = CheckedCells(colApkName);
    if (m_FileList.isEmpty()) {
        ShowMsgBox(g_SrsLanguage->InstallAppPromptSelInstallApp(), mbOk, this);
        return;
    }
    done(QDialog::Accepted);
}
