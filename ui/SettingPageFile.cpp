#include "SettingPageFile.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "AppBusiness.h"
#include "AppPaths.h"
#include "CheckListPanel.h"
#include "Log.h"
#include "SettingPageCommon.h"
#include "SrsFunction.h"
#include "SrsFunctionWidgets.h"
#include "SrsLanguage.h"
#include "UiStyle.h"

namespace {

// Copies on the user-interface thread (the copy may ask whether to replace files)
// with the busy cursor shown meanwhile.
bool CopyIntoLibrary(QWidget* parent, const QStringList& sources, const QString& dir)
{
    if (dir.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = ShellCopy(parent, sources, dir);
    QApplication::restoreOverrideCursor();
    return ok;
}

} // namespace

TSettingPageFile::TSettingPageFile(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_ListFile = new TCheckListPanel(this);
    m_ListFile->SetCounterFormat(g_SrsLanguage->SysSetSelFileCount());
    m_ListFile->SetHeaderCaption(g_SrsLanguage->SysSetAllFile());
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
        m_ListFile->AddRow({file.FileName, size, file.FileId}, FileKindIcon(file.ResType));
    }
}

void TSettingPageFile::ActionImportFileExecute()
{
    const QStringList files =
        PickOpenFiles(this, g_SrsLanguage->SysSetBtnImportFile(), QStringLiteral("*.*|*.*"), QString());
    if (files.isEmpty())
        return;
    if (!CopyIntoLibrary(this, files, g_AppPaths.FileLibraryDir)) {
        ShowMsgBox(g_SrsLanguage->SysSetPromptImportFileFailed(), mbOk, this);
        return;
    }
    for (const QString& file : files) {
        const QString name = QFileInfo(file).fileName();
        if (!AddFileRecord(name, FormatFileSize(GetFileSizeOf(file))))
            KestroTrace(QStringLiteral("Insert file: %1 failed!").arg(name));
    }
    LoadFileList();
}

void TSettingPageFile::ActionImportPathExecute()
{
    const QString folder = PickFolder(this, QString());
    if (folder.isEmpty())
        return;
    const QString name = GetLastPathName(folder);
    // A folder without a name of its own (the file system's root) cannot become an
    // entry of the library: copying it would only fill the disk.
    if (LibraryEntryPath(g_AppPaths.FileLibraryDir, name).isEmpty()
        || !CopyIntoLibrary(this, {folder}, g_AppPaths.FileLibraryDir)) {
        ShowMsgBox(g_SrsLanguage->SysSetPromptImportPathFailed(), mbOk, this);
        return;
    }
    if (!AddFileRecord(name, QStringLiteral("0")))
        KestroTrace(QStringLiteral("Insert path: %1 failed!").arg(folder));
    LoadFileList();
}

void TSettingPageFile::ActionDeleteFileExecute()
{
    const QList<int> rows = m_ListFile->CheckedRows();
    if (rows.isEmpty())
        return;
    if (ShowMsgBox(g_SrsLanguage->SysSetPromptConfirmDelFile(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    const QString fileDir = g_AppPaths.FileLibraryDir;
    QList<int> removed;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const QString fileId = m_ListFile->Cell(*it, flcFileId);
        if (!DeleteFileRecord(fileId)) {
            KestroTrace(QStringLiteral("Delete file: %1 failed").arg(fileId));
            continue;
        }
        // An entry already gone from disk only loses its row; a name that would point
        // outside the library touches nothing on disk.
        const QString path = LibraryEntryPath(fileDir, m_ListFile->Cell(*it, flcFileName));
        if (!path.isEmpty()) {
            const QFileInfo info(path);
            if (info.isFile() || info.isSymLink())
                QFile::remove(path);
            else if (info.isDir())
                ShellDelete(path);
        }
        removed.append(*it);
    }
    m_ListFile->RemoveRows(removed);
}
