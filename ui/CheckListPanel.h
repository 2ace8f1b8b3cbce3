#pragma once
// A report list with a check box in every row, under a 39-pixel header bar that
// holds a select-all check box (its caption counts the checked rows, e.g.
// "已选%d个") and a header caption at the right.
//
// Counting rules:
// - after a click in the list (on a row, its check box or empty space) or a check
//   toggled by the space key: the checked rows are counted, the select-all box is
//   checked exactly when every row is checked (an empty list counts as all
//   checked) and its caption shows the count;
// - a click on the select-all box gives every row the box's new state; the caption
//   shows the number of rows when checked, 0 when not;
// - Clear() (reloading) unchecks the box and shows 0;
// - removing rows counts again as after a click.
//
// Without the header bar and the check boxes it is a plain report list (the
// group lists, the task view).
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// One column of the list: its caption and width in pixels; width 0 hides it
// (a column that carries data but is never shown).
struct TListColumn
{
    QString Caption;
    int Width = 0;
};

class TCheckListPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TCheckListPanel(QWidget* parent = nullptr);

    // Header bar (shown only while the list is checkable).
    void SetHeaderBarVisible(bool bVisible);
    bool IsHeaderBarVisible() const;
    // The counter's format: catalogue text with one %d.
    void SetCounterFormat(const QString& format);
    QString CounterFormat() const { return m_strCounterFormat; }
    QString CounterText() const;
    int ShownCount() const { return m_nShownCount; }
    void SetHeaderCaption(const QString& caption);
    QString HeaderCaption() const;
    QCheckBox* SelectAllBox() const { return m_SelectAll; }
    bool IsSelectAllChecked() const;

    // Columns and look of the list.
    void SetColumns(const QList<TListColumn>& columns);
    int ColumnCount() const;
    void SetColumnCaption(int nColumn, const QString& caption);
    void SetColumnWidth(int nColumn, int nWidth);  // 0 hides the column
    void SetColumnHeaderVisible(bool bVisible);
    void SetCheckable(bool bCheckable);  // set before adding rows
    bool IsCheckable() const { return m_bCheckable; }
    void SetGridLines(bool bShow);
    void SetIconSize(const QSize& size);  // 32 x 32 by default
    // The list itself, for what this class does not offer (scroll position, hints).
    QTreeWidget* List() const { return m_List; }

    // Rows. cells[0] is the caption next to the check box and icon.
    int AddRow(const QStringList& cells, const QIcon& icon = QIcon(), const QVariant& data = QVariant());
    int RowCount() const;
    QString Cell(int nRow, int nColumn) const;
    QStringList RowCells(int nRow) const;
    void SetCell(int nRow, int nColumn, const QString& text);
    QVariant RowData(int nRow) const;
    void SetRowData(int nRow, const QVariant& data);
    void SetRowIcon(int nRow, const QIcon& icon);
    bool IsRowChecked(int nRow) const;
    void SetRowChecked(int nRow, bool bChecked);
    // Indexes of the checked rows, in list order.
    QList<int> CheckedRows() const;
    int CheckedCount() const;
    void RemoveRow(int nRow);
    // Removes the rows at these indexes (any order, duplicates ignored).
    void RemoveRows(const QList<int>& rows);
    // Empties the list; the select-all box is unchecked and the counter shows 0.
    void Clear();

    int CurrentRow() const;
    void SetCurrentRow(int nRow);

signals:
    // The counter now shows nCount.
    void CheckedCountChanged(int nCount);
    // The selected row changed (-1: none).
    void CurrentRowChanged(int nRow);
    void RowClicked(int nRow);
    void RowDoubleClicked(int nRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidgetItem* Item(int nRow) const;
    void OnSelectAllClicked(bool bChecked);
    void Recount();
    void ShowCount(int nCount);

    QWidget* m_HeaderBar = nullptr;
    QCheckBox* m_SelectAll = nullptr;
    QLabel* m_HeaderCaption = nullptr;
    QTreeWidget* m_List = nullptr;
    QString m_strCounterFormat;
    int m_nShownCount = 0;
    bool m_bCheckable = true;
    bool m_bHeaderBarWanted = true;
    bool m_bBulk = false;  // many rows change at once: count once afterwards
};
