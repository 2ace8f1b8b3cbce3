/*
 * Specialises the app-selection dialog for uninstalling. The constructor hands the base its
 * captions and four columns, AddAppRow gives each library app one row, and the command reads the
 * package-name cell of every ticked row into m_PackageList before closing accepted.
 */
#include "ui/FormUninstallApp.h"

#include "data/AppBusiness.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/SrsLanguage.h"

namespace {
// Columns: app label, version, group name, package name (hidden).
enum { colAppName, colVersion, colGroupName, colPackageName };
}  // namespace

// The column order here must match the anonymous enum, since BtnCommandClick reads package names
// back through colPackageName.
TFormUninstallApp::TFormUninstallApp(QWidget* parent)
    : TFormAppSelectBase({g_SrsLanguage->UninstallAppTitle(), g_SrsLanguage->UninstallAppMenuAllApp(),
                          g_SrsLanguage->UninstallAppMenuAppGroup(), g_SrsLanguage->UninstallAppSelGroupAppCount(),
                          g_SrsLanguage->UninstallAppGroupAppTitle(), g_SrsLanguage->UninstallAppBtnUninstallApp()},
                         {{g_SrsLanguage->UninstallAppColAppName(), 340},
                          {g_SrsLanguage->UninstallAppColAppVer(), 70},
                          {g_SrsLanguage->UninstallAppColAppGroup(), 80},
                          {g_SrsLanguage->UninstallAppColPackageName(), 0}},
                         parent)
{
}

void TFormUninstallApp::AddAppRow(const TApkInfo& app, const QIcon& icon)
{
    // An APK without a label would give an empty row: its package name stands in.
    const QString caption = app.AppInfo.AppName.isEmpty() ? app.AppInfo.PackageName : app.AppInfo.AppName;
    AppList()->AddRow({caption, app.AppInfo.Version, app.GroupName, app.AppInfo.PackageName}, icon);
}

void TFormUninstallApp::BtnCommandClick()
{
    // Assignment replaces the list on each click, so a second click does not add to the first
    // one's names.
    m_PackageList = CheckedCells(colPackageName);
    if (m_PackageList.isEmpty()) {
        ShowMsgBox(g_SrsLanguage->UninstallAppPromptPleaseSelUninstallApp(), mbOk, this);
        return;
    }
    // The list is filled before done(), so it is ready when exec() returns Accepted (1).
    done(QDialog::Accepted);
}
