/*
 * Shows the file library as a check list. The operator can import single files, import a whole
 * folder, and delete checked files. All three run as jobs on the page's TSettingJobRunner, whose
 * BusyChanged signal feeds UpdateButtons, so no second job starts while one runs. Both imports end
 * in ImportDone, which reloads the list and names the failed entries. A delete instead removes
 * only the rows whose entries succeeded, matching results to the checked rows by position.
 */
#include "ui/SettingPageFile.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/AppBusiness.h"
#include "ui/CheckListPanel.h"
#include "foundation/widgets/Choosers.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/SettingPageCommon.h"
#include "ui/SettingProgressDialog.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

TSettingPageFile::TSettingPageFile(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_ListFile = new TCheckListPanel(this);
    m_ListFile->SetCounterFormat(g_SrsLanguage->SysSetSelFileCount());
    m_ListFile->SetHeaderCaption(g_SrsLanguage->SysSetAllFile());
    // The third column holds the file id at width 0, read by ActionDeleteFileExecute through
    // flcFileId. The column order must match TFileListColumn.
    m_ListFile->SetColumns({{g_SrsLanguage->SysSetColFileName(), 375},
                            {g_SrsLanguage->SysSetColFileSize(), 80},
                            {g_SrsLanguage->SysSetColFileId(), 0}});
    layout->addWidget(m_ListFile, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addStretch(1);
    m_BtnImportFile = MakePageButton(g_SrsLanguage->SysSetBtnImportFile(), this, true);
    m_BtnImportPath = MakePageButton(g_SrsLanguage->SysSetBtnImportPath(), this, true);
    m_BtnDelete = MakePageButton(g_SrsLanguage->SysSetBtnDelFile(), this);
    bottom->addWidget(m_BtnImportFile);
    bottom->addWidget(m_BtnImportPath);
    bottom->addWidget(m_BtnDelete);
    layout->addLayout(bottom);

    m_Runner = new TSettingJobRunner(this);
    connect(m_Runner, &TSettingJobRunner::BusyChanged, this, &TSettingPageFile::UpdateButtons);
    connect(m_BtnImportFile, &QPushButton::clicked, this, &TSettingPageFile::ActionImportFileExecute);
    connect(m_BtnImportPath, &QPushButton::clicked, this, &TSettingPageFile::ActionImportPathExecute);
    connect(m_BtnDelete, &QPushButton::clicked, this, &TSettingPageFile::ActionDeleteFileExecute);
}

void TSettingPageFile::LoadFileList()
{
    m_ListFile->Clear();
    const QList<TFileInfo> files = GetFileList();
    for (const TFileInfo& file : files) {
        // A folder is stored with the size "0" and shows no size.
        const QString size = file.FileSize == QLatin1String("0") ? QString() : file.FileSize;
        // The row icon comes from the stored resource type, not from the file name.
        m_ListFile->AddRow({file.FileName, size, file.FileId}, FileKindIcon(file.ResType));
    }
}

void TSettingPageFile::SetReadOnly(bool bReadOnly)
{
    m_bReadOnly = bReadOnly;
    UpdateButtons();
}

void TSettingPageFile::UpdateButtons()
{
    const bool bBusy = m_Runner->IsRunning();
    // All three buttons follow one rule: off during a job or when the page is read-only.
    for (QPushButton* button : {m_BtnImportFile, m_BtnImportPath, m_BtnDelete})
        button->setEnabled(!bBusy && !m_bReadOnly);
    // Read-only mode leaves the list enabled, so it can still be scrolled and checked. Only a
    // running job disables it.
    m_ListFile->setEnabled(!bBusy);
}

void TSettingPageFile::ImportDone(const TLibraryJob& job, const QString& headline)
{
    // The list is rebuilt from the library even when some entries failed, so its rows show what
    // was recorded rather than what was chosen.
    LoadFileList();
    const QString notice = LibraryFailureNotice(headline, job.Results());
    if (!notice.isEmpty())
        ShowMsgBox(notice, mbOk, this);
}

void TSettingPageFile::ActionImportFileExecute()
{
    // A click during a running job is dropped, not queued.
    if (m_Runner->IsRunning())
        return;
    const QStringList files =
        PickOpenFiles(this, g_SrsLanguage->SysSetBtnImportFile(), QStringLiteral("*.*|*.*"), QString());
    // Cancelling the chooser gives an empty list, and no job starts.
    if (files.isEmpty())
        return;
    QList<TLibraryEntry> entries;
    for (const QString& file : files)
        entries.append(TLibraryEntry(file));
    m_Runner->Run(TLibraryJobKind::ImportFiles, entries, Tr(TTextId::SysSetProgressImportFile),
                  [this](const TLibraryJob& job) { ImportDone(job, g_SrsLanguage->SysSetPromptImportFileFailed()); });
}

void TSettingPageFile::ActionImportPathExecute()
{
    if (m_Runner->IsRunning())
        return;
    const QString folder = PickFolder(this, QString());
    // An empty folder means the chooser was cancelled; no job starts.
    if (folder.isEmpty())
        return;
    // The folder goes in as a single entry, unlike the one-entry-per-file import above.
    m_Runner->Run(TLibraryJobKind::ImportFolder, {TLibraryEntry(folder)}, Tr(TTextId::SysSetProgressImportPath),
                  [this](const TLibraryJob& job) { ImportDone(job, g_SrsLanguage->SysSetPromptImportPathFailed()); });
}

void TSettingPageFile::ActionDeleteFileExecute()
{
    const QList<int> rows = m_ListFile->CheckedRows();
    // Checked rows are read before the confirmation, so the question is asked only when there is
    // something to delete.
    if (rows.isEmpty() || m_Runner->IsRunning())
        return;
    if (ShowMsgBox(g_SrsLanguage->SysSetPromptConfirmDelFile(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    QList<TLibraryEntry> entries;
    for (int nRow : rows)
        entries.append(TLibraryEntry(m_ListFile->Cell(nRow, flcFileId), m_ListFile->Cell(nRow, flcFileName)));
    m_Runner->Run(TLibraryJobKind::DeleteFiles, entries, Tr(TTextId::SysSetProgressDeleteFile),
                  [this, rows](const TLibraryJob& job) {
                      // No reload follows a delete: the rows whose entries succeeded go, and the
                      // others stay in the list.
                      RemoveDoneRows(m_ListFile, rows, job.Results());
                      const QString notice =
                          LibraryFailureNotice(Tr(TTextId::SysSetPromptDelFileFailed), job.Results());
                      if (!notice.isEmpty())
                          ShowMsgBox(notice, mbOk, this);
                  });
}
