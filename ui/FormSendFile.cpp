/*
 * Shows the file library as a checked list and hands the ticked file names to its opener. The list
 * is filled once, on the first show. The command copies the names of the ticked rows into
 * m_FileList and accepts; when nothing is ticked, it warns and the dialog stays open.
 */
#include "ui/FormSendFile.h"

#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/AppBusiness.h"
#include "ui/CheckListPanel.h"
#include "ui/FormAppSelectBase.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/SrsLanguage.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {
constexpr int kWindowWidth = 794;
constexpr int kWindowHeight = 571;
enum { colFileName, colFileSize };
}  // namespace

TFormSendFile::TFormSendFile(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(g_SrsLanguage->SendFileTitle());
    setFixedSize(kWindowWidth, kWindowHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_PanelTitle = new TTitlePanel(g_SrsLanguage->SendFileTitle(), this);
    layout->addWidget(m_PanelTitle);

    m_ListFile = new TCheckListPanel(this);
    m_ListFile->SetCounterFormat(g_SrsLanguage->SendFileSelFileCount());
    m_ListFile->SetHeaderCaption(g_SrsLanguage->SendFileAllFile());
    m_ListFile->SetColumns({{g_SrsLanguage->SendFileColFileName(), 676}, {g_SrsLanguage->SendFileColFileSize(), 100}});
    m_ListFile->List()->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(m_ListFile, 1);

    m_BtnSendFile = new QPushButton(g_SrsLanguage->SendFileBtnSendFile(), this);
    MarkPrimaryButton(m_BtnSendFile);
    layout->addWidget(CommandBar(m_BtnSendFile, this));

    connect(m_BtnSendFile, &QPushButton::clicked, this, &TFormSendFile::BtnSendFileClick);
}

void TFormSendFile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag keeps later shows of the same dialog from clearing and refilling the list, so ticks
    // made before a hide are kept.
    if (m_bLoaded)
        return;
    m_bLoaded = true;
    LoadFiles();
}

void TFormSendFile::LoadFiles()
{
    m_ListFile->Clear();
    const QList<QIcon> kindIcons = FileKindIconList();
    // Painting is held off while the rows are added, then turned back on once at the end.
    m_ListFile->List()->setUpdatesEnabled(false);
    for (const TFileInfo& file : GetFileList()) {
        const int nKind = int(file.ResType);
        const int nRow = m_ListFile->AddRow({file.FileName, file.FileSize},
                                            nKind >= 0 && nKind < kindIcons.size() ? kindIcons.at(nKind) : QIcon());
        m_ListFile->List()->topLevelItem(nRow)->setToolTip(colFileName, file.FileName);
    }
    m_ListFile->List()->setUpdatesEnabled(true);
}

void TFormSendFile::BtnSendFileClick()
{
    m_FileList.clear();
    // Names come from the file-name cell of each checked row, in the order CheckedRows returns
    // them. Earlier contents of m_FileList are dropped first.
    for (int nRow : m_ListFile->CheckedRows())
        m_FileList.append(m_ListFile->Cell(nRow, colFileName));
    if (m_FileList.isEmpty()) {
        ShowMsgBox(g_SrsLanguage->SendFilePromptPleaseSelSendFile(), mbOk, this);
        return;
    }
    done(QDialog::Accepted);
}

void TFormSendFile::reject()
{
    // The program's dialogs end with 1 (OK) or 2 (cancel).
    done(2);
}
