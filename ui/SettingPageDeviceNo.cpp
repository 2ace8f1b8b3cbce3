#include "SettingPageDeviceNo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "AppBusiness.h"
#include "Device.h"
#include "DeviceModel.h"
#include "DeviceNumbers.h"
#include "SettingPageCommon.h"
#include "SrsFunctionWidgets.h"
#include "SrsLanguage.h"
#include "UiStyle.h"

namespace {

constexpr int kRowHeight = 28;

// The number cell's editor: digits only (any other key changes nothing), and each
// change of its text reported at once.
class TDeviceNoDelegate : public QStyledItemDelegate
{
public:
    TDeviceNoDelegate(TSettingPageDeviceNo* page, QObject* parent)
        : QStyledItemDelegate(parent), m_Page(page)
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.column() != TSettingPageDeviceNo::gcDeviceNo)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setMaxLength(TSettingPageDeviceNo::kMaxDigits);
        editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editor));
        const QPersistentModelIndex cell(index);
        TSettingPageDeviceNo* page = m_Page;
        QObject::connect(editor, &QLineEdit::textEdited, editor, [page, cell](const QString& text) {
            if (cell.isValid())
                page->DeviceNoEdited(cell.row(), text);
        });
        return editor;
    }

private:
    TSettingPageDeviceNo* m_Page;
};

QTableWidgetItem* MakeItem(const QString& text, bool bEditable)
{
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (bEditable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

} // namespace

bool TDeviceNoGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only the number is edited: starting an edit elsewhere in a row moves to its number.
    if (index.isValid() && index.column() != TSettingPageDeviceNo::gcDeviceNo && (editTriggers() & trigger)) {
        const QModelIndex number = model()->index(index.row(), TSettingPageDeviceNo::gcDeviceNo);
        if (!(model()->flags(number) & Qt::ItemIsEditable))
            return false;
        setCurrentIndex(number);
        return QTableWidget::edit(number, trigger, event);
    }
    return QTableWidget::edit(index, trigger, event);
}

TSettingPageDeviceNo::TSettingPageDeviceNo(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_Grid = new TDeviceNoGrid(this);
    m_Grid->setColumnCount(4);
    m_Grid->setHorizontalHeaderLabels({QString(), g_SrsLanguage->SysSetGridTitleDeviceId(),
                                       g_SrsLanguage->SysSetGridTitleDeviceNo(),
                                       g_SrsLanguage->SysSetGridTitleConnectState()});
    m_Grid->verticalHeader()->setVisible(false);
    m_Grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_Grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_Grid->horizontalHeader()->setHighlightSections(false);
    m_Grid->horizontalHeader()->setSectionsClickable(false);
    m_Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_Grid->horizontalHeader()->setStretchLastSection(true);
    m_Grid->setColumnWidth(gcRowNo, 40);
    m_Grid->setColumnWidth(gcDeviceId, 193);
    m_Grid->setColumnWidth(gcDeviceNo, 100);
    m_Grid->setColumnWidth(gcConnectState, 98);
    m_Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_Grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                            | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_Grid->setItemDelegate(new TDeviceNoDelegate(this, m_Grid));
    m_Grid->setShowGrid(true);
    m_Grid->setWordWrap(false);
    m_Grid->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: %1; }").arg(UiColor::GridLine.name()));
    layout->addWidget(m_Grid, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    m_BtnClearAll = MakePageButton(g_SrsLanguage->SysSetBtnClearAll(), this);
    bottom->addWidget(m_BtnClearAll);
    layout->addLayout(bottom);

    connect(m_BtnClearAll, &QPushButton::clicked, this, &TSettingPageDeviceNo::ActionClearAllExecute);
    ResetToEmptyRow();
}

void TSettingPageDeviceNo::SetRow(int nRow, const QString& rowNo, const QString& deviceId, const QString& deviceNo,
                                  const QString& state)
{
    auto* rowItem = MakeItem(rowNo, false);
    rowItem->setTextAlignment(Qt::AlignCenter);
    rowItem->setBackground(UiColor::HeaderBar);
    m_Grid->setItem(nRow, gcRowNo, rowItem);
    m_Grid->setItem(nRow, gcDeviceId, MakeItem(deviceId, false));
    // A row without a serial has nobody to store a number for.
    m_Grid->setItem(nRow, gcDeviceNo, MakeItem(deviceNo, !deviceId.isEmpty()));
    m_Grid->setItem(nRow, gcConnectState, MakeItem(state, false));
}

void TSettingPageDeviceNo::ResetToEmptyRow()
{
    m_Grid->setRowCount(0);
    m_Grid->setRowCount(1);
    SetRow(0, QString(), QString(), QString(), QString());
}

void TSettingPageDeviceNo::FillDeviceGrid()
{
    struct TRow
    {
        QString DeviceId, DeviceNo, State;
    };
    QList<TRow> rows;
    QSet<QString> listed;
    if (m_Device) {
        const TDeviceListModel* model = m_Device->ListModel();
        const QString connected = g_SrsLanguage->SysSetGridConnect();
        for (int n = 0; n < model->rowCount(); ++n) {
            const QString serial = model->Tile(n).DeviceId;
            rows.append({serial, g_DeviceNumbers.NumberText(serial), connected});
            listed.insert(serial);
        }
    }
    for (const TDeviceNumberInfo& entry : g_DeviceNumbers.Entries()) {
        if (!listed.contains(entry.DeviceId))
            rows.append({entry.DeviceId, entry.DeviceNo, QString()});
    }

    if (rows.isEmpty()) {
        ResetToEmptyRow();
        return;
    }
    m_Grid->setRowCount(0);
    m_Grid->setRowCount(int(rows.size()));
    for (int n = 0; n < rows.size(); ++n)
        SetRow(n, QString::number(n + 1), rows.at(n).DeviceId, rows.at(n).DeviceNo, rows.at(n).State);
    // Typing goes straight into the first number.
    m_Grid->setCurrentCell(0, gcDeviceNo);
}

void TSettingPageDeviceNo::DeviceNoEdited(int nRow, const QString& text)
{
    const QTableWidgetItem* serialItem = m_Grid->item(nRow, gcDeviceId);
    const QString serial = serialItem ? serialItem->text() : QString();
    // An emptied cell stores nothing: the tablet keeps its stored number. A row
    // without a serial has no tablet to store a number for.
    if (text.trimmed().isEmpty() || serial.isEmpty())
        return;
    if (!SaveDeviceNumber(serial, text)) {
        ShowMsgBox(g_SrsLanguage->SysSetPromptDeviceNoFailed(), mbOk, this);
        return;
    }
    if (m_Device)
        m_Device->SetDeviceNumberText(serial, text);
}

void TSettingPageDeviceNo::ActionClearAllExecute()
{
    if (ShowMsgBox(g_SrsLanguage->SysSetPromptClearAll(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    if (!ClearDeviceNumbers()) {
        ShowMsgBox(g_SrsLanguage->SysSetPromptClearFailed(), mbOk, this);
        return;
    }
    // The tiles keep their numbers until their tablets are registered again.
    ResetToEmptyRow();
}
