/*
 * Runs the page where tablets get their hand-given numbers. FillDeviceGrid builds the rows from
 * the device list model and g_DeviceNumbers. TDeviceNoGrid sends every edit to the number column,
 * and TDeviceNoDelegate gives that cell a digits-only editor. The editor calls DeviceNoEditStarted
 * when it opens and DeviceNoEdited on each keystroke, so every change is stored through
 * StoreNumber before the editor closes. An abandoned edit makes the grid emit EditReverted, and
 * DeviceNoEditReverted then uses the serial and number kept at the start to write the old state
 * back.
 */
#include "ui/SettingPageDeviceNo.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "data/AppBusiness.h"
#include "device/Device.h"
#include "device/DeviceModel.h"
#include "usb/DeviceNumbers.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/SettingPageCommon.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

namespace {

constexpr int kRowHeight = 28;

// The number cell's editor: digits only (any other key changes nothing), and each
// change of its text reported at once.
class TDeviceNoDelegate : public QStyledItemDelegate
{
public:
    TDeviceNoDelegate(TSettingPageDeviceNo* page, QObject* parent) : QStyledItemDelegate(parent), m_Page(page) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the number column gets the digit editor; any other column gets the default one.
        if (index.column() != TSettingPageDeviceNo::gcDeviceNo)
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setMaxLength(TSettingPageDeviceNo::kMaxDigits);
        // The validator blocks any non-digit keystroke, so text reaching DeviceNoEdited holds only
        // digits, at most kMaxDigits of them. An empty text is allowed and means removal.
        editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editor));
        // A persistent index follows its cell while rows change and turns invalid when its row is
        // removed. A keystroke arriving after FillDeviceGrid rebuilt the rows then stores nothing.
        const QPersistentModelIndex cell(index);
        TSettingPageDeviceNo* page = m_Page;
        // This runs before any keystroke can store a new number, so the page captures the tablet's
        // number as it was.
        page->DeviceNoEditStarted(index.row());
        // textEdited fires only for typing, not for text set by code. Filling the editor with the
        // cell's current value therefore stores nothing.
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
    // The flags are set outright: a cell not asked to be editable loses the editable flag that a
    // new QTableWidgetItem has by default.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (bEditable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

}  // namespace

bool TDeviceNoGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Only the number is edited: starting an edit elsewhere in a row moves to its number.
    if (index.isValid() && index.column() != TSettingPageDeviceNo::gcDeviceNo && (editTriggers() & trigger)) {
        // Example: a double-click on the serial in row 3 opens the editor on row 3's number cell
        // instead.
        const QModelIndex number = model()->index(index.row(), TSettingPageDeviceNo::gcDeviceNo);
        // A row without a serial has a read-only number cell. Nothing opens, and false tells the
        // view that no edit started.
        if (!(model()->flags(number) & Qt::ItemIsEditable))
            return false;
        // The current cell moves first, so focus and selection follow the editor.
        setCurrentIndex(number);
        return QTableWidget::edit(number, trigger, event);
    }
    return QTableWidget::edit(index, trigger, event);
}

void TDeviceNoGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter opens the number for editing, as F2 does (an open editor takes Enter itself).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState
        && currentIndex().isValid() && editTriggers() != NoEditTriggers) {
        // If no edit opens, for example on a row without a serial, Enter falls through to the
        // normal key handling.
        if (edit(currentIndex(), EditKeyPressed, event))
            return;
    }
    QTableWidget::keyPressEvent(event);
}

void TDeviceNoGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // EditReverted is emitted only for RevertModelCache, the hint of an abandoned edit, and only
    // after the base has closed the editor. A committed edit needs no signal because each
    // keystroke was already stored.
    QTableWidget::closeEditor(editor, hint);
    if (hint == QAbstractItemDelegate::RevertModelCache)
        emit EditReverted();
}

TSettingPageDeviceNo::TSettingPageDeviceNo(QWidget* parent) : QWidget(parent)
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
    // A key alone must not renumber a tablet: an edit is opened on purpose.
    m_Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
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
    connect(m_Grid, &TDeviceNoGrid::EditReverted, this, &TSettingPageDeviceNo::DeviceNoEditReverted);
    // Until FillDeviceGrid runs, the grid holds one blank row whose number cell cannot be edited.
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
    // Dropping to zero rows first discards every old item, so no text from an earlier fill is left
    // in the new row.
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
    // listed holds the connected serials, so a connected tablet with a stored number is not listed
    // twice. Example: tablets A and B connected, numbers stored for B and C, give rows A and B
    // (both connected), then C with an empty state.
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

    // With no connected tablet and no stored number, the grid falls back to the single blank row.
    if (rows.isEmpty()) {
        ResetToEmptyRow();
        return;
    }
    m_Grid->setRowCount(0);
    m_Grid->setRowCount(int(rows.size()));
    for (int n = 0; n < rows.size(); ++n)
        SetRow(n, QString::number(n + 1), rows.at(n).DeviceId, rows.at(n).DeviceNo, rows.at(n).State);
    // F2 or Enter edits the first number.
    m_Grid->setCurrentCell(0, gcDeviceNo);
}

QString TSettingPageDeviceNo::SerialOf(int nRow) const
{
    const QTableWidgetItem* item = m_Grid->item(nRow, gcDeviceId);
    return item ? item->text() : QString();
}

bool TSettingPageDeviceNo::StoreNumber(const QString& serial, const QString& text)
{
    // Text of only spaces counts as empty and deletes the number. Any other text is saved as
    // given, untrimmed.
    const bool ok = text.trimmed().isEmpty() ? DeleteDeviceNumber(serial) : SaveDeviceNumber(serial, text);
    if (!ok) {
        // After a failed store the tiles are not touched, so they keep showing the number still
        // stored.
        ShowMsgBox(g_SrsLanguage->SysSetPromptDeviceNoFailed(), mbOk, this);
        return false;
    }
    // m_Device may be null; the number is then stored, but no tile changes.
    if (m_Device)
        m_Device->SetDeviceNumberText(serial, text.trimmed().isEmpty() ? QString() : text);
    return true;
}

void TSettingPageDeviceNo::DeviceNoEditStarted(int nRow)
{
    m_strEditSerial = SerialOf(nRow);
    // The reset ensures a tablet with no stored number leaves m_EditOriginal empty, not holding
    // the previous edit's value.
    m_EditOriginal.reset();
    if (const auto stored = g_DeviceNumbers.Find(m_strEditSerial))
        m_EditOriginal = stored->DeviceNo;
}

void TSettingPageDeviceNo::DeviceNoEdited(int nRow, const QString& text)
{
    // A row without a serial has no tablet to store a number for.
    const QString serial = SerialOf(nRow);
    if (serial.isEmpty())
        return;
    StoreNumber(serial, text);
}

void TSettingPageDeviceNo::DeviceNoEditReverted()
{
    // The serial is cleared before anything is stored, so a second revert for the same edit finds
    // nothing to do.
    const QString serial = m_strEditSerial;
    m_strEditSerial.clear();
    if (serial.isEmpty())
        return;
    const QString now = g_DeviceNumbers.NumberText(serial);
    const bool had = g_DeviceNumbers.Contains(serial);
    // The stored state is compared with the start. Example: started at "12" and still "12", or
    // started with none and still none, means no write. Otherwise StoreNumber writes the old
    // number back; with no original it gets an empty text, which deletes the number.
    if (m_EditOriginal ? (had && now == *m_EditOriginal) : !had)
        return;  // nothing was stored during the edit
    StoreNumber(serial, m_EditOriginal.value_or(QString()));
}

void TSettingPageDeviceNo::SetReadOnly(bool bReadOnly)
{
    // Without edit triggers, the Enter path in TDeviceNoGrid::keyPressEvent also stays shut, since
    // it checks for NoEditTriggers.
    m_Grid->setEditTriggers(bReadOnly ? QAbstractItemView::NoEditTriggers
                                      : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_BtnClearAll->setEnabled(!bReadOnly);
}

void TSettingPageDeviceNo::ActionClearAllExecute()
{
    if (ShowMsgBox(g_SrsLanguage->SysSetPromptClearAll(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    // When clearing fails, the grid keeps its rows.
    if (!ClearDeviceNumbers()) {
        ShowMsgBox(g_SrsLanguage->SysSetPromptClearFailed(), mbOk, this);
        return;
    }
    // The tiles keep their numbers until their tablets are registered again.
    ResetToEmptyRow();
}
