/*
 * Builds a list panel: a header bar with a select-all box, whose text shows a formatted count of
 * checked rows, and a bold caption, above a tree widget used as a flat list. Rows are addressed by
 * top-level index; an index out of range gives null, empty text or no effect. Check changes coming
 * from the view, through itemChanged and left-button releases on the viewport, go through Recount,
 * which updates the select-all box and the count. Bulk operations set m_bBulk so per-item signals
 * do not recount part-way, then set the count once at the end. The header bar shows only while it
 * is both wanted and the panel is checkable.
 */
#include "ui/CheckListPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/SrsLanguage.h"
#include "ui/ReportView.h"
#include "ui/UiStyle.h"

namespace {

constexpr int kHeaderLeftMargin = 7;  // lines the select-all box up with the row boxes
constexpr int kHeaderRightMargin = 12;

}  // namespace

TCheckListPanel::TCheckListPanel(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_HeaderBar = new QWidget(this);
    m_HeaderBar->setObjectName(QStringLiteral("kestroHeaderBar"));
    // Without this attribute a plain QWidget does not paint a style-sheet background.
    m_HeaderBar->setAttribute(Qt::WA_StyledBackground);
    m_HeaderBar->setFixedHeight(UiMetric::HeaderBarHeight);
    // The rule targets the bar by object name, so its background and border do not spread to the
    // box and caption inside it.
    m_HeaderBar->setStyleSheet(
        QStringLiteral("#kestroHeaderBar { background: %1; border: 1px solid #d3dce6; border-bottom: none; }")
            .arg(UiColor::HeaderBar.name()));
    auto* headerLayout = new QHBoxLayout(m_HeaderBar);
    headerLayout->setContentsMargins(kHeaderLeftMargin, 0, kHeaderRightMargin, 0);
    headerLayout->setSpacing(12);
    m_SelectAll = new QCheckBox(m_HeaderBar);
    m_SelectAll->setCursor(Qt::PointingHandCursor);
    headerLayout->addWidget(m_SelectAll, 0, Qt::AlignVCenter);
    m_HeaderCaption = new QLabel(m_HeaderBar);
    m_HeaderCaption->setTextFormat(Qt::PlainText);
    m_HeaderCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long group name is cut off rather than widening a fixed-size dialog.
    m_HeaderCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont captionFont = m_HeaderCaption->font();
    captionFont.setBold(true);
    m_HeaderCaption->setFont(captionFont);
    headerLayout->addWidget(m_HeaderCaption, 1);
    layout->addWidget(m_HeaderBar);

    m_List = new QTreeWidget(this);
    // Rows tall enough for their 32-pixel icons.
    SetUpReportView(m_List, 36, false);
    m_List->setIconSize(QSize(UiMetric::ListIconSize, UiMetric::ListIconSize));
    // Mouse events reach the viewport, not the tree widget itself, so the filter sits there.
    m_List->viewport()->installEventFilter(this);
    layout->addWidget(m_List, 1);

    connect(m_SelectAll, &QCheckBox::clicked, this, &TCheckListPanel::OnSelectAllClicked);
    connect(m_List, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int nColumn) {
        // Only column 0 holds the check state; text, data and icon changes also emit itemChanged,
        // which is why the setters raise m_bBulk.
        if (nColumn == 0 && m_bCheckable && !m_bBulk)
            Recount();
    });
    connect(m_List, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
        // -1 is emitted when no item is current.
        emit CurrentRowChanged(current ? m_List->indexOfTopLevelItem(current) : -1);
    });
    connect(m_List, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { emit RowClicked(m_List->indexOfTopLevelItem(item)); });
    connect(m_List, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { emit RowDoubleClicked(m_List->indexOfTopLevelItem(item)); });

    m_strCounterFormat = QStringLiteral("%d");
    ShowCount(0);
}

void TCheckListPanel::SetHeaderBarVisible(bool bVisible)
{
    m_bHeaderBarWanted = bVisible;
    // Visibility is wanted AND checkable; SetCheckable computes it the same way, so either call
    // order gives the same result.
    m_HeaderBar->setVisible(m_bHeaderBarWanted && m_bCheckable);
}

bool TCheckListPanel::IsHeaderBarVisible() const
{
    // isHidden reports the bar's own flag, so the answer holds even while the panel itself is not
    // shown.
    return !m_HeaderBar->isHidden();
}

void TCheckListPanel::SetCounterFormat(const QString& format)
{
    m_strCounterFormat = format;
    // Reapplies the current count under the new format at once.
    m_SelectAll->setText(CounterText());
}

QString TCheckListPanel::CounterText() const
{
    return FormatText(m_strCounterFormat, m_nShownCount);
}

void TCheckListPanel::SetHeaderCaption(const QString& caption)
{
    m_HeaderCaption->setText(caption);
}

QString TCheckListPanel::HeaderCaption() const
{
    return m_HeaderCaption->text();
}

bool TCheckListPanel::IsSelectAllChecked() const
{
    return m_SelectAll->isChecked();
}

void TCheckListPanel::SetColumns(const QList<TListColumn>& columns)
{
    m_List->setColumnCount(int(columns.size()));
    QStringList captions;
    for (const TListColumn& column : columns)
        captions.append(column.Caption);
    m_List->setHeaderLabels(captions);
    // Widths are applied after the column count is set; a width of 0 or less hides the column.
    for (int n = 0; n < columns.size(); ++n)
        SetColumnWidth(n, columns.at(n).Width);
}

int TCheckListPanel::ColumnCount() const
{
    return m_List->columnCount();
}

void TCheckListPanel::SetColumnCaption(int nColumn, const QString& caption)
{
    if (QTreeWidgetItem* header = m_List->headerItem(); header && nColumn >= 0 && nColumn < ColumnCount())
        header->setText(nColumn, caption);
}

void TCheckListPanel::SetColumnWidth(int nColumn, int nWidth)
{
    if (nColumn < 0 || nColumn >= ColumnCount())
        return;
    // For example, width 0 hides a column and a later width of 120 shows it again at 120 pixels.
    m_List->setColumnHidden(nColumn, nWidth <= 0);
    if (nWidth > 0)
        m_List->setColumnWidth(nColumn, nWidth);
}

void TCheckListPanel::SetColumnHeaderVisible(bool bVisible)
{
    m_List->setHeaderHidden(!bVisible);
}

void TCheckListPanel::SetCheckable(bool bCheckable)
{
    m_bCheckable = bCheckable;
    m_HeaderBar->setVisible(m_bHeaderBarWanted && m_bCheckable);
}

void TCheckListPanel::SetGridLines(bool bShow)
{
    // The cast presumes the list's delegate is a TGridRowDelegate.
    static_cast<TGridRowDelegate*>(m_List->itemDelegate())->m_bGridLines = bShow;
    m_List->viewport()->update();
}

void TCheckListPanel::SetIconSize(const QSize& size)
{
    m_List->setIconSize(size);
    // Rows are four pixels taller than the icon, but never below 28: a 32-pixel icon gives 36, a
    // 16-pixel icon gives 28; doItemsLayout then re-lays the rows.
    static_cast<TGridRowDelegate*>(m_List->itemDelegate())->m_nMinHeight = qMax(28, size.height() + 4);
    m_List->doItemsLayout();
}

int TCheckListPanel::AddRow(const QStringList& cells, const QIcon& icon, const QVariant& data)
{
    auto* item = new QTreeWidgetItem;
    // ItemNeverHasChildren keeps every row a flat, top-level entry.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (m_bCheckable)
        flags |= Qt::ItemIsUserCheckable;
    item->setFlags(flags);
    for (int n = 0; n < cells.size(); ++n)
        item->setText(n, cells.at(n));
    if (m_bCheckable)
        item->setCheckState(0, Qt::Unchecked);
    if (!icon.isNull())
        item->setIcon(0, icon);
    if (data.isValid())
        item->setData(0, Qt::UserRole, data);
    // Built completely before it joins the list, so no change signal fires.
    m_List->addTopLevelItem(item);
    // A new unchecked row means not every row is checked any more.
    if (m_bCheckable && m_SelectAll->isChecked())
        m_SelectAll->setChecked(false);
    // The new row is always last, so its index is the count minus one.
    return m_List->topLevelItemCount() - 1;
}

int TCheckListPanel::RowCount() const
{
    return m_List->topLevelItemCount();
}

QTreeWidgetItem* TCheckListPanel::Item(int nRow) const
{
    return nRow >= 0 && nRow < RowCount() ? m_List->topLevelItem(nRow) : nullptr;
}

QString TCheckListPanel::Cell(int nRow, int nColumn) const
{
    const QTreeWidgetItem* item = Item(nRow);
    return item ? item->text(nColumn) : QString();
}

QStringList TCheckListPanel::RowCells(int nRow) const
{
    QStringList cells;
    if (const QTreeWidgetItem* item = Item(nRow)) {
        for (int n = 0; n < ColumnCount(); ++n)
            cells.append(item->text(n));
    }
    return cells;
}

void TCheckListPanel::SetCell(int nRow, int nColumn, const QString& text)
{
    if (QTreeWidgetItem* item = Item(nRow); item && nColumn >= 0) {
        const bool bBulk = m_bBulk;
        // The old flag is restored rather than cleared, so a call made during a bulk operation
        // leaves it bulk.
        m_bBulk = true;  // a text change is no check change
        item->setText(nColumn, text);
        m_bBulk = bBulk;
    }
}

QVariant TCheckListPanel::RowData(int nRow) const
{
    const QTreeWidgetItem* item = Item(nRow);
    return item ? item->data(0, Qt::UserRole) : QVariant();
}

void TCheckListPanel::SetRowData(int nRow, const QVariant& data)
{
    if (QTreeWidgetItem* item = Item(nRow)) {
        const bool bBulk = m_bBulk;
        m_bBulk = true;
        item->setData(0, Qt::UserRole, data);
        m_bBulk = bBulk;
    }
}

void TCheckListPanel::SetRowIcon(int nRow, const QIcon& icon)
{
    if (QTreeWidgetItem* item = Item(nRow)) {
        const bool bBulk = m_bBulk;
        m_bBulk = true;
        item->setIcon(0, icon);
        m_bBulk = bBulk;
    }
}

bool TCheckListPanel::IsRowChecked(int nRow) const
{
    const QTreeWidgetItem* item = Item(nRow);
    // A panel that is not checkable reports every row unchecked, whatever state an item holds.
    return item && m_bCheckable && item->checkState(0) == Qt::Checked;
}

void TCheckListPanel::SetRowChecked(int nRow, bool bChecked)
{
    if (QTreeWidgetItem* item = Item(nRow); item && m_bCheckable)
        item->setCheckState(0, bChecked ? Qt::Checked : Qt::Unchecked);
}

QList<int> TCheckListPanel::CheckedRows() const
{
    QList<int> rows;
    if (!m_bCheckable)
        return rows;
    for (int n = 0; n < RowCount(); ++n) {
        if (m_List->topLevelItem(n)->checkState(0) == Qt::Checked)
            rows.append(n);
    }
    return rows;
}

int TCheckListPanel::CheckedCount() const
{
    return int(CheckedRows().size());
}

void TCheckListPanel::RemoveRow(int nRow)
{
    RemoveRows({nRow});
}

void TCheckListPanel::RemoveRows(const QList<int>& rows)
{
    QList<int> sorted = rows;
    // Descending order with duplicates removed keeps pending indices valid: {1, 3, 1} becomes {3,
    // 1}, and taking row 3 first leaves row 1 where it was; a duplicate would otherwise remove a
    // second row.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    bool bRemoved = false;
    m_bBulk = true;
    for (int nRow : sorted) {
        if (nRow >= 0 && nRow < RowCount()) {
            // takeTopLevelItem detaches the item from the list, so it is deleted here.
            delete m_List->takeTopLevelItem(nRow);
            bRemoved = true;
        }
    }
    m_bBulk = false;
    // The counter must not go on counting rows that are gone.
    if (bRemoved && m_bCheckable)
        Recount();
}

void TCheckListPanel::Clear()
{
    // Clearing under the bulk flag avoids recounting row by row; the box and count are then reset
    // once.
    m_bBulk = true;
    m_List->clear();
    m_bBulk = false;
    m_SelectAll->setChecked(false);
    ShowCount(0);
}

int TCheckListPanel::CurrentRow() const
{
    QTreeWidgetItem* item = m_List->currentItem();
    return item ? m_List->indexOfTopLevelItem(item) : -1;
}

void TCheckListPanel::SetCurrentRow(int nRow)
{
    // An index out of range passes null, which leaves no current item.
    m_List->setCurrentItem(Item(nRow));
}

bool TCheckListPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Every click in the list counts, even one that changes nothing (an empty list
    // then counts as all checked). A click that toggles a box counts again through
    // itemChanged once the view has applied it.
    if (watched == m_List->viewport() && event->type() == QEvent::MouseButtonRelease && m_bCheckable
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        Recount();
    return QWidget::eventFilter(watched, event);
}

void TCheckListPanel::OnSelectAllClicked(bool bChecked)
{
    if (!m_bCheckable)
        return;
    m_bBulk = true;
    for (int n = 0; n < RowCount(); ++n)
        m_List->topLevelItem(n)->setCheckState(0, bChecked ? Qt::Checked : Qt::Unchecked);
    m_bBulk = false;
    // The count is set directly: every row when checked, zero when not, with no recount.
    ShowCount(bChecked ? RowCount() : 0);
}

void TCheckListPanel::Recount()
{
    // Guards every caller while a bulk operation runs.
    if (m_bBulk)
        return;
    const int nChecked = CheckedCount();
    // An empty list gives 0 == 0, so the select-all box ends up checked.
    m_SelectAll->setChecked(nChecked == RowCount());
    ShowCount(nChecked);
}

void TCheckListPanel::ShowCount(int nCount)
{
    // The text is refreshed every time so a new format shows, but CheckedCountChanged fires only
    // when the number differs from the one shown.
    const bool bChanged = nCount != m_nShownCount;
    m_nShownCount = nCount;
    m_SelectAll->setText(CounterText());
    if (bChanged)
        emit CheckedCountChanged(nCount);
}
