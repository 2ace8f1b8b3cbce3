/*
 * Gives the program's report lists their look. SetUpReportView turns a QTreeView into a flat list
 * where one whole row is selected at a time and nothing is edited in place. It installs a
 * TGridRowDelegate that the view owns. The delegate raises each row to its minimum height and,
 * when asked, draws grid lines after the normal painting.
 */
#include "ui/ReportView.h"

#include <QHeaderView>
#include <QPainter>
#include <QTreeView>

#include "ui/UiStyle.h"

QSize TGridRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The style's own height wins when it is taller: with a minimum of 36, a 20-pixel row becomes
    // 36 and a 40-pixel row stays 40.
    size.setHeight(qMax(size.height(), m_nMinHeight));
    return size;
}

void TGridRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    if (!m_bGridLines)
        return;
    // The grid pen is set between save and restore, so the next item drawn with this painter is
    // not left with the grid colour.
    painter->save();
    painter->setPen(QPen(UiColor::GridLine, 1));
    const QRect r = option.rect;
    // Only the bottom and right edges are drawn. The row above and the cell to the left supply the
    // other two, so no line is drawn twice.
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
    painter->restore();
}

TGridRowDelegate* SetUpReportView(QTreeView* view, int nMinRowHeight, bool bGridLines)
{
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view is the delegate's parent and deletes it with itself. The returned pointer lets the
    // caller change either field later.
    auto* delegate = new TGridRowDelegate(view);
    delegate->m_nMinHeight = nMinRowHeight;
    delegate->m_bGridLines = bGridLines;
    view->setItemDelegate(delegate);
    view->header()->setStretchLastSection(true);
    view->header()->setSectionsMovable(false);
    view->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return delegate;
}
