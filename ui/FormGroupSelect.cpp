#include "ui/FormGroupSelect.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "data/AppBusiness.h"
#include "ui/CheckListPanel.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

namespace {
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 193;
constexpr int kColGroupName = 285;
}  // namespace

TFormGroupSelect::TFormGroupSelect(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(g_SrsLanguage->GroupSelTitle());
    setFixedSize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    m_ListGroup = new TCheckListPanel(this);
    m_ListGroup->SetCheckable(false);
    m_ListGroup->SetGridLines(true);
    m_ListGroup->SetIconSize(QSize(0, 0));
    m_ListGroup->SetColumns(
        {{g_SrsLanguage->GroupSelColGroupName(), kColGroupName}, {g_SrsLanguage->GroupSelColGroupId(), 0}});
    // Texts clear of the grid lines (the padding takes effect on items with a border).
    m_ListGroup->List()->setStyleSheet(
        QStringLiteral("QTreeView::item { padding-left: 4px; border: 1px solid transparent; }"));
    layout->addWidget(m_ListGroup, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_BtnOk = new QPushButton(g_SrsLanguage->GroupSelBtnOk(), this);
    m_BtnOk->setDefault(true);
    MarkPrimaryButton(m_BtnOk);
    m_BtnCancel = new QPushButton(g_SrsLanguage->GroupSelBtnCancel(), this);
    buttons->addWidget(m_BtnOk);
    buttons->addWidget(m_BtnCancel);
    layout->addLayout(buttons);

    connect(m_BtnOk, &QPushButton::clicked, this, &TFormGroupSelect::BtnOkClick);
    connect(m_BtnCancel, &QPushButton::clicked, this, &TFormGroupSelect::reject);
    // A double click on a group chooses it at once.
    connect(m_ListGroup, &TCheckListPanel::RowDoubleClicked, this, [this](int nRow) {
        if (nRow >= 0)
            BtnOkClick();
    });

    for (const TGroupInfo& group : GetGroupList())
        m_ListGroup->AddRow({group.GroupName, group.GroupId});
}

void TFormGroupSelect::BtnOkClick()
{
    // The list's current row alone (it gets one with the focus) is no choice:
    // the operator must have selected a row.
    const QList<QTreeWidgetItem*> selected = m_ListGroup->List()->selectedItems();
    const int nRow = selected.isEmpty() ? -1 : m_ListGroup->List()->indexOfTopLevelItem(selected.first());
    if (nRow < 0) {
        ShowMsgBox(g_SrsLanguage->GroupSelPromptSelectGroup(), mbOk, this);
        m_ListGroup->List()->setFocus();
        return;
    }
    m_strGroupId = m_ListGroup->Cell(nRow, 1);
    m_strGroupName = m_ListGroup->Cell(nRow, 0);
    done(QDialog::Accepted);
}

void TFormGroupSelect::reject()
{
    // The program's dialogs end with 1 (OK) or 2 (cancel).
    done(2);
}
