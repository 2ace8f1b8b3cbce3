#pragma once
// The task list as a table for the task view: one row per record, updated in place
// from fresh copies of the list (rows keep their identity, so a selected or
// scrolled-to task stays where the operator left it), and a filter-and-sort layer
// over it (by state; by any column).
#include <QAbstractTableModel>
#include <QList>
#include <QSortFilterProxyModel>

#include "tasks/TaskList.h"

class TTaskTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn {
        colTablet,
        colFile,
        colTaskName,
        colState,
        colResult,
        colStartTime,
        colEndTime,
        colReason,
        colCount
    };
    // What each row is, for the state filter.
    enum TStateGroup { sgWaiting, sgRunning, sgSucceeded, sgFailed, sgCancelled };
    enum Roles {
        SortRole = Qt::UserRole + 1,  // the column's value as it sorts
        StateGroupRole,               // TStateGroup
        TaskIdRole,                   // TTaskInfo::Id
    };

    explicit TTaskTableModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void SetCaptions(const QStringList& captions);
    // Takes a fresh copy of the list: rows that stayed are updated in place, rows
    // that left are removed, new ones appended.
    void Update(const QList<TTaskInfo>& rows);
    const QList<TTaskInfo>& Rows() const { return m_Rows; }
    const TTaskInfo& Row(int row) const { return m_Rows.at(row); }
    int RowOfId(quint64 id) const;

    static TStateGroup GroupOf(const TTaskInfo& task);
    // The time as a row shows it: hours to seconds today, with the date otherwise.
    static QString TimeText(const QDateTime& time);

private:
    QList<TTaskInfo> m_Rows;
    QStringList m_Captions;
};

// The rows of some states (all by default), sortable by every column; with no sort
// column the list's own order.
class TTaskFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit TTaskFilterModel(QObject* parent = nullptr);
    // -1: every state; else a TTaskTableModel::TStateGroup.
    void SetStateFilter(int group);
    int StateFilter() const { return m_nGroup; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    int m_nGroup = -1;
};
