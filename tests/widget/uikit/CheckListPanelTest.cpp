// TCheckListPanel driven by real mouse clicks and key presses on a shown widget.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include "ui/CheckListPanel.h"
#include "ui/UiStyle.h"

namespace {

// The panel gets the %d format. Counter(n) builds the text the panel is expected to show; for
// example Counter(2) yields the format with 2 in place of the count.
const QString kCounter = QString::fromUtf8("已选%d个");

QString Counter(int n)
{
    return QString::fromUtf8("已选%1个").arg(n);
}

class TCheckListPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The panel is tall enough that a few rows leave empty space below them, which
        // ClickBelowRows() needs. The third column has width 0, which hides it.
        m_Panel.resize(520, 420);
        m_Panel.SetCounterFormat(kCounter);
        m_Panel.SetHeaderCaption(QString::fromUtf8("全部应用"));
        m_Panel.SetColumns({{QString::fromUtf8("应用名称"), 300}, {QString::fromUtf8("分组"), 100}, {"AppId", 0}});
        m_Panel.show();
        // The clicks below need a shown, exposed window so that their coordinates land on real
        // geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_Panel));
    }

    void AddRows(int nCount)
    {
        for (int n = 0; n < nCount; ++n) {
            const int nRow = m_Panel.RowCount();
            // Rows are numbered from the current RowCount(), so adding after three rows gives
            // app3.apk with id 103.
            m_Panel.AddRow({QString("app%1.apk").arg(nRow), "group", QString::number(100 + nRow)},
                           UiIcon(TUiIcon::DefaultApp));
        }
    }

    QTreeWidget* List() const { return m_Panel.List(); }
    QWidget* Viewport() const { return m_Panel.List()->viewport(); }

    QRect CellRect(int nRow, int nColumn) const { return List()->visualRect(List()->model()->index(nRow, nColumn)); }

    // Where the style puts the row's check box, as the view's delegate sees it.
    QPoint CheckBoxCentre(int nRow) const
    {
        // Builds the option the view's delegate uses for a row that has a check box, text and an
        // icon. The style then places the check indicator exactly where it is drawn.
        QStyleOptionViewItem option;
        option.initFrom(List());
        option.rect = CellRect(nRow, 0);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay
                          | QStyleOptionViewItem::HasDecoration;
        option.decorationSize = List()->iconSize();
        option.widget = List();
        return List()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, List()).center();
    }

    void ClickBox(int nRow) { QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CheckBoxCentre(nRow)); }
    void ClickText(int nRow) { QTest::mouseClick(Viewport(), Qt::LeftButton, {}, CellRect(nRow, 1).center()); }
    void PressSpace(int nRow)
    {
        // The Space key acts on the current item of the focused list, so the row is made current
        // and the list focused first.
        m_Panel.SetCurrentRow(nRow);
        List()->setFocus();
        QTest::keyClick(List(), Qt::Key_Space);
    }
    void ClickSelectAll() { QTest::mouseClick(m_Panel.SelectAllBox(), Qt::LeftButton); }
    void ClickBelowRows()
    {
        // The point is 40 px in and 5 px above the bottom of the viewport. The assert makes sure
        // no row covers it.
        const QPoint point(40, Viewport()->height() - 5);
        ASSERT_EQ(List()->itemAt(point), nullptr) << "the list is too full to click on empty space";
        QTest::mouseClick(Viewport(), Qt::LeftButton, {}, point);
    }

    TCheckListPanel m_Panel;
};

// A step of the operator (or of the window) on the panel.
struct TStep
{
    // Args holds the row for Box, Text and Space, the number of rows for Add, and the row list for
    // Remove.
    enum TKind { Box, Text, Space, SelectAll, Empty, Clear, Add, Remove } Kind;
    QList<int> Args;
};

// nRows is the number of rows at the start. bBoxChecked, nShown and Checked are the expected
// select-all state, the counter number and the ticked rows after the steps.
struct TCountCase
{
    const char* Name;
    int nRows;
    QList<TStep> Steps;
    bool bBoxChecked;
    int nShown;
    QList<int> Checked;
};

// gtest prints a failing case by its name instead of its bytes.
void PrintTo(const TCountCase& c, std::ostream* os)
{
    *os << c.Name;
}

class TCountingRules : public TCheckListPanelTest, public ::testing::WithParamInterface<TCountCase>
{
};

TEST_P(TCountingRules, CounterAndSelectAllFollowTheClicks)
{
    const TCountCase& c = GetParam();
    AddRows(c.nRows);
    for (const TStep& step : c.Steps) {
        switch (step.Kind) {
        case TStep::Box:
            // Args.value(0) reads 0 when Args is empty.
            ClickBox(step.Args.value(0));
            break;
        case TStep::Text:
            ClickText(step.Args.value(0));
            break;
        case TStep::Space:
            PressSpace(step.Args.value(0));
            break;
        case TStep::SelectAll:
            ClickSelectAll();
            break;
        case TStep::Empty:
            ClickBelowRows();
            break;
        case TStep::Clear:
            m_Panel.Clear();
            break;
        case TStep::Add:
            AddRows(step.Args.value(0));
            break;
        case TStep::Remove:
            m_Panel.RemoveRows(step.Args);
            break;
        }
    }
    EXPECT_EQ(m_Panel.SelectAllBox()->isChecked(), c.bBoxChecked);
    EXPECT_EQ(m_Panel.SelectAllBox()->text(), Counter(c.nShown));
    EXPECT_EQ(m_Panel.CheckedRows(), c.Checked);
}

using S = TStep;
// The cases fix the rules. Select-all is ticked once every row is ticked. A click on an empty list
// counts as all ticked, with 0 shown. A new row ends "all ticked". Removing {0, 3, 3} from five
// rows with 1 and 4 ticked leaves old rows 1, 2 and 4, so 0 and 2 are ticked and the duplicate
// index removes only once.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TCountingRules,
    ::testing::Values(
        TCountCase{"OneBoxTicked", 3, {{S::Box, {1}}}, false, 1, {1}},
        TCountCase{"AllTickedOneByOne", 3, {{S::Box, {0}}, {S::Box, {2}}, {S::Box, {1}}}, true, 3, {0, 1, 2}},
        TCountCase{"UntickOneOfAll", 3, {{S::Box, {0}}, {S::Box, {1}}, {S::Box, {2}}, {S::Box, {1}}}, false, 2, {0, 2}},
        TCountCase{"SpaceKeyTicksCurrentRow", 2, {{S::Space, {0}}, {S::Space, {1}}}, true, 2, {0, 1}},
        TCountCase{"SpaceKeyUnticks", 2, {{S::Space, {1}}, {S::Space, {1}}}, false, 0, {}},
        TCountCase{"RowClickDoesNotTick", 2, {{S::Text, {0}}}, false, 0, {}},
        TCountCase{"RowClickKeepsAllTicked", 2, {{S::Box, {0}}, {S::Box, {1}}, {S::Text, {0}}}, true, 2, {0, 1}},
        TCountCase{"SelectAll", 3, {{S::SelectAll, {}}}, true, 3, {0, 1, 2}},
        TCountCase{"SelectAllTwiceUnticksAll", 3, {{S::SelectAll, {}}, {S::SelectAll, {}}}, false, 0, {}},
        TCountCase{"SelectAllOverSomeTicked", 3, {{S::Box, {1}}, {S::SelectAll, {}}}, true, 3, {0, 1, 2}},
        TCountCase{"UntickAfterSelectAll", 3, {{S::SelectAll, {}}, {S::Box, {2}}}, false, 2, {0, 1}},
        TCountCase{"TickLastAfterSelectAllUntickedOne",
                   3,
                   {{S::SelectAll, {}}, {S::Box, {2}}, {S::Box, {2}}},
                   true,
                   3,
                   {0, 1, 2}},
        TCountCase{"ClickInEmptyListCountsAsAll", 0, {{S::Empty, {}}}, true, 0, {}},
        TCountCase{"SelectAllOnEmptyListShowsZero", 0, {{S::SelectAll, {}}}, true, 0, {}},
        TCountCase{"ClickBelowRowsCounts", 3, {{S::Box, {0}}, {S::Empty, {}}}, false, 1, {0}},
        TCountCase{"ClearUnchecksAndShowsZero", 3, {{S::SelectAll, {}}, {S::Clear, {}}}, false, 0, {}},
        TCountCase{
            "ClickAfterClearCountsEmptyAsAll", 3, {{S::SelectAll, {}}, {S::Clear, {}}, {S::Empty, {}}}, true, 0, {}},
        TCountCase{"ReloadStartsUnticked", 3, {{S::Box, {0}}, {S::Clear, {}}, {S::Add, {3}}}, false, 0, {}},
        TCountCase{"NewRowEndsAllTicked", 2, {{S::SelectAll, {}}, {S::Add, {1}}}, false, 2, {0, 1}},
        TCountCase{
            "RemovingTickedRowsCountsAgain", 4, {{S::Box, {0}}, {S::Box, {2}}, {S::Remove, {2, 0}}}, false, 0, {}},
        TCountCase{"RemovingUntickedRestLeavesAllTicked", 3, {{S::Box, {0}}, {S::Remove, {1, 2}}}, true, 1, {0}},
        TCountCase{
            "RemovingKeepsOrderOfTheRest", 5, {{S::Box, {1}}, {S::Box, {4}}, {S::Remove, {0, 3, 3}}}, false, 2, {0, 2}},
        TCountCase{"RemovingEveryRow", 2, {{S::SelectAll, {}}, {S::Remove, {0, 1}}}, true, 0, {}}),
    [](const ::testing::TestParamInfo<TCountCase>& info) { return std::string(info.param.Name); });

TEST_F(TCheckListPanelTest, CountSignalFollowsTheShownCount)
{
    AddRows(3);
    // Only changes of the shown count are signalled: 1, 2, then 3 when select-all ticks the last
    // row, then 0 when it unticks all. The row click adds nothing.
    QSignalSpy spy(&m_Panel, &TCheckListPanel::CheckedCountChanged);
    ClickBox(0);
    ClickBox(2);
    ClickText(1);      // changes nothing, signals nothing
    ClickSelectAll();  // checks the rest
    ClickSelectAll();  // and unchecks all
    QList<int> counts;
    for (const QList<QVariant>& args : spy)
        counts.append(args.at(0).toInt());
    EXPECT_EQ(counts, (QList<int>{1, 2, 3, 0}));
    EXPECT_EQ(m_Panel.ShownCount(), 0);
}

TEST_F(TCheckListPanelTest, CounterFollowsANewFormatWithTheShownCount)
{
    AddRows(3);
    ClickBox(0);
    ClickBox(1);
    // Setting a new format redraws the counter at once with the current count of 2.
    m_Panel.SetCounterFormat("Selected %d");  // language switch
    EXPECT_EQ(m_Panel.SelectAllBox()->text(), "Selected 2");
}

TEST_F(TCheckListPanelTest, CellsDataAndIconsOfRows)
{
    AddRows(3);
    m_Panel.SetRowData(1, QVariant(QStringLiteral("com.example.reader")));
    m_Panel.SetCell(1, 1, QString::fromUtf8("语文"));
    m_Panel.SetCell(2, 0, "renamed.apk");
    EXPECT_EQ(m_Panel.RowCells(1), (QStringList{"app1.apk", QString::fromUtf8("语文"), "101"}));
    EXPECT_EQ(m_Panel.Cell(2, 0), "renamed.apk");
    // A column of width 0 is hidden but still stores and returns its text.
    EXPECT_EQ(m_Panel.Cell(2, 2), "102");  // hidden column still carries its value
    EXPECT_EQ(m_Panel.RowData(1).toString(), "com.example.reader");
    EXPECT_FALSE(List()->topLevelItem(0)->icon(0).isNull());
    // Out-of-range rows read as empty and are ignored when written.
    EXPECT_EQ(m_Panel.Cell(7, 0), QString());
    m_Panel.SetCell(-1, 0, "x");
    m_Panel.SetRowChecked(9, true);
    EXPECT_EQ(m_Panel.RowCount(), 3);
    EXPECT_TRUE(m_Panel.CheckedRows().isEmpty());
    // Changing a cell is no check change: the counter stays put.
    EXPECT_EQ(m_Panel.SelectAllBox()->text(), Counter(0));
}

TEST_F(TCheckListPanelTest, CheckedRowsComeInListOrderAndProgrammaticTicksCount)
{
    AddRows(4);
    // Programmatic ticks count like clicks. CheckedRows() lists rows in list order, whatever the
    // order of ticking, and ticking the last row this way also ticks select-all.
    m_Panel.SetRowChecked(3, true);
    m_Panel.SetRowChecked(0, true);
    ClickBox(2);
    EXPECT_EQ(m_Panel.CheckedRows(), (QList<int>{0, 2, 3}));
    EXPECT_EQ(m_Panel.SelectAllBox()->text(), Counter(3));
    EXPECT_FALSE(m_Panel.SelectAllBox()->isChecked());
    m_Panel.SetRowChecked(1, true);
    EXPECT_TRUE(m_Panel.SelectAllBox()->isChecked());
}

TEST_F(TCheckListPanelTest, ColumnsCaptionsWidthsAndHiddenColumns)
{
    QHeaderView* header = List()->header();
    EXPECT_EQ(m_Panel.ColumnCount(), 3);
    EXPECT_EQ(List()->headerItem()->text(0), QString::fromUtf8("应用名称"));
    EXPECT_EQ(List()->columnWidth(0), 300);
    EXPECT_FALSE(List()->isColumnHidden(1));
    EXPECT_TRUE(List()->isColumnHidden(2));
    EXPECT_EQ(header->sectionSize(0), 300);
    m_Panel.SetColumnCaption(1, "Group");
    EXPECT_EQ(List()->headerItem()->text(1), "Group");
    // A width of 0 hides a column that was visible before.
    m_Panel.SetColumnWidth(1, 0);
    EXPECT_TRUE(List()->isColumnHidden(1));
    EXPECT_EQ(m_Panel.HeaderCaption(), QString::fromUtf8("全部应用"));
}

TEST_F(TCheckListPanelTest, RowsAreReadOnlyWholeRowSelections)
{
    AddRows(2);
    QSignalSpy current(&m_Panel, &TCheckListPanel::CurrentRowChanged);
    QSignalSpy clicked(&m_Panel, &TCheckListPanel::RowClicked);
    ClickText(1);
    EXPECT_EQ(m_Panel.CurrentRow(), 1);
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current.at(0).at(0).toInt(), 1);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(List()->selectionModel()->isRowSelected(1, QModelIndex()));
    // Neither a double click nor typing opens an editor.
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, CellRect(1, 0).center());
    QTest::keyClick(List(), Qt::Key_F2);
    EXPECT_EQ(List()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_FALSE(List()->topLevelItem(1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(List()->findChildren<QLineEdit*>().size(), 0);
    EXPECT_EQ(m_Panel.Cell(1, 0), "app1.apk");
}

TEST_F(TCheckListPanelTest, HeaderBarAndCheckBoxesSitWhereTheyShould)
{
    AddRows(1);
    QWidget* bar = m_Panel.SelectAllBox()->parentWidget();
    // The header bar sits at the top with the fixed height, and the list starts right below it.
    EXPECT_EQ(bar->height(), UiMetric::HeaderBarHeight);
    EXPECT_EQ(bar->geometry().top(), 0);
    EXPECT_EQ(List()->geometry().top(), UiMetric::HeaderBarHeight);
    EXPECT_EQ(List()->iconSize(), QSize(32, 32));
    EXPECT_GE(CellRect(0, 0).height(), 32);
    // The select-all box stands above the rows' boxes.
    QCheckBox* box = m_Panel.SelectAllBox();
    QStyleOptionButton option;
    option.initFrom(box);
    // The select-all indicator's x is mapped into panel coordinates and compared with the first
    // row's indicator. Up to 3 px apart counts as aligned.
    const int nBoxX = box->mapTo(&m_Panel, QPoint(0, 0)).x()
                      + box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center().x();
    const int nRowBoxX = Viewport()->mapTo(&m_Panel, CheckBoxCentre(0)).x();
    EXPECT_LE(std::abs(nBoxX - nRowBoxX), 3);
}

TEST_F(TCheckListPanelTest, PlainListHasNoHeaderBarAndNoBoxes)
{
    // The list has no check boxes, no header row, grid lines, and a hidden id column.
    TCheckListPanel plain;
    plain.resize(200, 200);
    plain.SetCheckable(false);
    plain.SetGridLines(true);
    plain.SetColumnHeaderVisible(false);
    plain.SetColumns({{"GroupName", 126}, {"GroupId", 0}});
    plain.AddRow({QString::fromUtf8("数学"), "1"});
    plain.AddRow({"English", "2"});
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    EXPECT_FALSE(plain.IsHeaderBarVisible());
    EXPECT_TRUE(plain.List()->isHeaderHidden());
    EXPECT_FALSE(plain.List()->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
    QSignalSpy current(&plain, &TCheckListPanel::CurrentRowChanged);
    const QRect row = plain.List()->visualRect(plain.List()->model()->index(1, 0));
    // The click lands 6 px from the left edge of row 1, where a check box would sit, and it only
    // selects the row.
    QTest::mouseClick(plain.List()->viewport(), Qt::LeftButton, {}, QPoint(6, row.center().y()));
    EXPECT_EQ(plain.CurrentRow(), 1);
    EXPECT_EQ(current.size(), 1);
    // Ticking is ignored while the list has no boxes.
    plain.SetRowChecked(1, true);
    EXPECT_TRUE(plain.CheckedRows().isEmpty());
    // Showing the bar again is refused while the list has no boxes.
    plain.SetHeaderBarVisible(true);
    EXPECT_FALSE(plain.IsHeaderBarVisible());
}

}  // namespace
