/*
 * Shows the whole app library as a check list with import and delete buttons. Both actions run
 * through the page's TSettingJobRunner. Its BusyChanged signal drives UpdateButtons, which greys
 * the buttons while a job runs or the page is read-only. When a job ends, its callback reloads the
 * list and shows a notice naming the entries that failed. LoadAppList reads cached icons from the
 * folder given to SetAppIconPath, and that same folder is passed to the runner.
 */
#include "ui/SettingPageApp.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/CheckListPanel.h"
#include "foundation/widgets/Choosers.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/SettingPageCommon.h"
#include "ui/SettingProgressDialog.h"
#include "foundation/SrsLanguage.h"

TSettingPageApp::TSettingPageApp(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_ListApp = new TCheckListPanel(this);
    m_ListApp->SetCounterFormat(g_SrsLanguage->SysSetSelAppCount());
    m_ListApp->SetHeaderCaption(g_SrsLanguage->SysSetAllApp());
    SetAppListColumns(m_ListApp, g_SrsLanguage->SysSetColAppNameTab1(), 375, g_SrsLanguage->SysSetColAppGroupTab1(),
                      g_SrsLanguage->SysSetColGroupIdTab1(), g_SrsLanguage->SysSetColAppIdTab1());
    layout->addWidget(m_ListApp, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addStretch(1);
    m_BtnImport = MakePageButton(g_SrsLanguage->SysSetBtnImportApp(), this, true);
    m_BtnDelete = MakePageButton(g_SrsLanguage->SysSetBtnDelApp(), this);
    bottom->addWidget(m_BtnImport);
    bottom->addWidget(m_BtnDelete);
    layout->addLayout(bottom);

    m_Runner = new TSettingJobRunner(this);
    connect(m_Runner, &TSettingJobRunner::BusyChanged, this, &TSettingPageApp::UpdateButtons);
    connect(m_BtnImport, &QPushButton::clicked, this, &TSettingPageApp::ActionImportNewAppExecute);
    connect(m_BtnDelete, &QPushButton::clicked, this, &TSettingPageApp::ActionDeleteAppExecute);
}

void TSettingPageApp::SetAppIconPath(const QString& path)
{
    m_strAppIconPath = path;
    m_Runner->SetIconDir(path);
}

void TSettingPageApp::LoadAppList()
{
    // Group id "0" asks LoadAppListInto for every app, not just one group's.
    LoadAppListInto(m_ListApp, QStringLiteral("0"), m_strAppIconPath);
}

void TSettingPageApp::SetReadOnly(bool bReadOnly)
{
    m_bReadOnly = bReadOnly;
    UpdateButtons();
}

void TSettingPageApp::UpdateButtons()
{
    const bool bBusy = m_Runner->IsRunning();
    m_BtnImport->setEnabled(!bBusy && !m_bReadOnly);
    m_BtnDelete->setEnabled(!bBusy && !m_bReadOnly);
    // Read-only mode leaves the list usable, so rows can still be scrolled and checked. The list
    // is disabled only while a job runs.
    m_ListApp->setEnabled(!bBusy);
}

void TSettingPageApp::ActionImportNewAppExecute()
{
    // A click during a running job is dropped, not queued.
    if (m_Runner->IsRunning())
        return;
    const QStringList files =
        PickOpenFiles(this, g_SrsLanguage->SysSetBtnImportApp(), QStringLiteral("*.apk|*.apk"), QStringLiteral(".apk"));
    // Cancelling the chooser gives an empty list, and no job starts.
    if (files.isEmpty())
        return;
    QList<TLibraryEntry> entries;
    for (const QString& file : files)
        entries.append(TLibraryEntry(file));
    m_Runner->Run(
        TLibraryJobKind::ImportApps, entries, Tr(TTextId::SysSetProgressImportApp), [this](const TLibraryJob& job) {
            // The list is rebuilt from the library rather than extended with the chosen files, so
            // only apps that were really recorded appear.
            LoadAppList();
            const QString notice = LibraryFailureNotice(g_SrsLanguage->SysSetPromptImportAppFailed(), job.Results());
            if (!notice.isEmpty())
                ShowMsgBox(notice, mbOk, this);
        });
}

void TSettingPageApp::ActionDeleteAppExecute()
{
    const QList<int> rows = m_ListApp->CheckedRows();
    // With nothing checked, or a job already running, the action ends before any question is
    // asked.
    if (rows.isEmpty() || m_Runner->IsRunning())
        return;
    if (ShowMsgBox(g_SrsLanguage->SysSetPromptConfirmDelApp(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    // RunAppDelete already removes the rows whose apps were deleted. This callback then rebuilds
    // the list from the library as well.
    RunAppDelete(m_Runner, m_ListApp, rows, [this] { LoadAppList(); });
}
