#pragma once
// The look of the program's report lists (the check-box lists, the task view, the
// list of tablets): whole rows selected, no tree decoration, rows at least as tall
// as their icons, optional grid lines.
#include <QStyledItemDelegate>

class QTreeView;

class TGridRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool m_bGridLines = false;
    int m_nMinHeight = 36;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Gives a report list that look, with a TGridRowDelegate (returned) whose rows are at
// least nMinRowHeight high.
TGridRowDelegate* SetUpReportView(QTreeView* view, int nMinRowHeight, bool bGridLines);
