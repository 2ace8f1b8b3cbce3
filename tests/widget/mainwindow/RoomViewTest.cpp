// A room at a glance: the three sizes of the device view (remembered across a
// restart), a hundred compact tiles on a 1920 x 1080 screen, and ticking by
// shift-click ranges and rubber bands, which never reaches a tablet waiting for
// approval.
#include "MainWindowTestUtil.h"

#include "foundation/Config.h"
#include "ui/DeviceTableView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QWheelEvent>

#include <algorithm>

using namespace mainwindowtest;

namespace {

// Ctrl + one notch of the wheel over a view: delta > 0 away from the operator.
void CtrlWheel(QWidget* viewport, int delta)
{
    const QPointF pos(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

QStringList Ticked()
{
    return g_Device->ListModel()->CheckedDeviceIds();
}

}  // namespace

TEST(RoomView, TheThreeSizesAreSwitchedFromTheStatusLineAndByCtrlWheelAndRememberedAcrossARestart)
{
    TMainWindowEnv env(QStringLiteral("EN"), 3);
    ASSERT_TRUE(env.Ok()) << env.Error();
    ASSERT_TRUE(env.StartWithTablets());
    TFormMain& form = env.Form();
    // First run: the large tiles.
    EXPECT_EQ(form.TileSize(), tsLarge);
    EXPECT_TRUE(TileSizeButtonOf(form, tsLarge)->isChecked());
    EXPECT_TRUE(Part<TDeviceTileView>(form, "deviceView")->isVisible());
    EXPECT_FALSE(Part<TDeviceTableView>(form, "deviceTable")->isVisible());

    QTest::mouseClick(TileSizeButtonOf(form, tsCompact), Qt::LeftButton);
    EXPECT_TRUE(Part<TDeviceTileView>(form, "deviceView")->IsCompact());
    EXPECT_EQ(env.View()->visualRect(env.Model()->index(0)).size(), TDeviceTileView::kCompactCell);
    EXPECT_EQ(TConfig(env.Dir().Dir()).Number(TSettingKey::TileSize), tsCompact);
    EXPECT_TRUE(TileSizeButtonOf(form, tsCompact)->isChecked());
    EXPECT_FALSE(TileSizeButtonOf(form, tsLarge)->isChecked());

    // Ctrl + wheel towards the operator: smaller, down to the list, no further.
    CtrlWheel(Part<TDeviceTileView>(form, "deviceView")->viewport(), -120);
    EXPECT_EQ(form.TileSize(), tsList);
    EXPECT_TRUE(Part<TDeviceTableView>(form, "deviceTable")->isVisible());
    EXPECT_FALSE(Part<TDeviceTileView>(form, "deviceView")->isVisible());
    EXPECT_EQ(Part<TDeviceTableView>(form, "deviceTable")->model()->rowCount(), 3);
    CtrlWheel(Part<TDeviceTableView>(form, "deviceTable")->viewport(), -120);
    EXPECT_EQ(form.TileSize(), tsList);
    // Half notches (a touchpad) add up; away from the operator: larger.
    CtrlWheel(Part<TDeviceTableView>(form, "deviceTable")->viewport(), 60);
    EXPECT_EQ(form.TileSize(), tsList);
    CtrlWheel(Part<TDeviceTableView>(form, "deviceTable")->viewport(), 60);
    EXPECT_EQ(form.TileSize(), tsCompact);
    // A wheel without Ctrl scrolls and changes nothing.
    CtrlWheel(Part<TDeviceTileView>(form, "deviceView")->viewport(), 0);
    QTest::mouseClick(TileSizeButtonOf(form, tsList), Qt::LeftButton);
    EXPECT_EQ(TConfig(env.Dir().Dir()).Number(TSettingKey::TileSize), tsList);
    form.close();
    env.DestroyForm();

    // Started again: the list, filled with the tablets.
    ASSERT_TRUE(env.StartWithTablets());
    TFormMain& again = env.Form();
    EXPECT_EQ(again.TileSize(), tsList);
    EXPECT_TRUE(Part<TDeviceTableView>(again, "deviceTable")->isVisible());
    EXPECT_FALSE(Part<TDeviceTileView>(again, "deviceView")->isVisible());
    EXPECT_TRUE(TileSizeButtonOf(again, tsList)->isChecked());
    ASSERT_TRUE(WaitFor([&] { return Part<TDeviceTableView>(again, "deviceTable")->model()->rowCount() == 3; }));
    // A damaged value gives the large tiles.
    again.close();
    env.DestroyForm();
    TConfig(env.Dir().Dir()).SetConfigValue("WINDOW", "TILE_SIZE", "7");
    EXPECT_EQ(env.Create().TileSize(), tsLarge);
}

// A hundred tablets, two of them (5 and 40) waiting for approval.
class RoomOfAHundred : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        TAdbTestOptions options;
        options.ConnectTimeoutMs = 180000;
        options.Customize = [](int i, TSimTabletProfile& profile) { profile.Authorized = i != 4 && i != 39; };
        s_Env = new TMainWindowEnv(QStringLiteral("EN"), 100, options);
        if (!s_Env->Ok())
            return;
        QList<QPair<QString, QString>> numbers;
        for (int i = 0; i < 100; ++i)
            numbers.append({s_Env->Adb().Serial(i), QString::number(i + 1)});
        if (!StoreDeviceNumbers(s_Env->Dir().DbFile(), numbers) || !s_Env->StartWithTablets())
            return;
        s_bReady = WaitFor(
            [] { return g_Device->ListModel()->WaitingCount() == 2 && g_Device->ListModel()->ReadyCount() == 98; },
            120000);
    }
    static void TearDownTestSuite()
    {
        delete s_Env;
        s_Env = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_bReady) << (s_Env ? s_Env->Error() : QString());
        Form().setGeometry(0, 0, 1920, 1080);
        Form().SetTileSize(tsCompact);
        Form().ActionSelectCancelExecute();
        QCoreApplication::processEvents();
    }

    static TFormMain& Form() { return s_Env->Form(); }
    static QString Serial(int i) { return s_Env->Adb().Serial(i); }
    // A point on tablet i's compact tile (away from any edge).
    static QPoint OnTile(int i) { return s_Env->TileRect(Serial(i)).center(); }
    static void Click(const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* viewport = s_Env->View()->viewport();
        QTest::mouseMove(viewport, pos);
        QTest::mouseClick(viewport, Qt::LeftButton, modifiers, pos);
    }
    static QStringList Serials(std::initializer_list<int> tablets)
    {
        QStringList ids;
        for (int i : tablets)
            ids << Serial(i);
        return ids;
    }

    static TMainWindowEnv* s_Env;
    static bool s_bReady;
};

TMainWindowEnv* RoomOfAHundred::s_Env = nullptr;
bool RoomOfAHundred::s_bReady = false;

TEST_F(RoomOfAHundred, CompactTilesFitA1920x1080ScreenWithoutScrolling)
{
    TDeviceTileView* view = s_Env->View();
    EXPECT_EQ(Form().size(), QSize(1920, 1080));
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    const QRect visible = view->viewport()->rect();
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(visible.contains(s_Env->TileRect(Serial(i)))) << i << " " << s_Env->TileRect(Serial(i)).y();
    // The large tiles of the same room need scrolling.
    Form().SetTileSize(tsLarge);
    QCoreApplication::processEvents();
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);
}

TEST_F(RoomOfAHundred, ShiftClickTicksTheRangeFromTheLastClickedTileButNeverAWaitingTablet)
{
    Click(OnTile(1));
    Click(OnTile(7), Qt::ShiftModifier);
    EXPECT_EQ(Ticked(), Serials({1, 2, 3, 5, 6, 7}));  // tablet 5 (index 4) waits for approval
    // Backwards from the last clicked tile, across rows, and across the other waiting tablet.
    Click(OnTile(45));
    Click(OnTile(36), Qt::ShiftModifier);
    EXPECT_EQ(Ticked(), Serials({1, 2, 3, 5, 6, 7, 36, 37, 38, 40, 41, 42, 43, 44, 45}));
    // A plain click still toggles one tile.
    Click(OnTile(40));
    EXPECT_FALSE(Ticked().contains(Serial(40)));
    EXPECT_EQ(Part<QLabel>(Form(), "countLabel")->text(), "Total: 98, Selected: 14, waiting: 2");

    // The same in the list, in the order the rows are shown (sorted by number, descending).
    Form().SetTileSize(tsList);
    Form().ActionSelectCancelExecute();
    TDeviceTableView* table = Part<TDeviceTableView>(Form(), "deviceTable");
    table->sortByColumn(TDeviceColumnsModel::colNumber, Qt::DescendingOrder);
    QCoreApplication::processEvents();
    auto rowPoint = [&](int i) {
        // Low numbers are at the end of the list: scrolled into sight first.
        const int row = g_Device->ListModel()->RowOf(Serial(i));
        table->scrollTo(table->Sorted()->mapFromSource(table->Columns()->index(row, 0)));
        QCoreApplication::processEvents();
        const QRect r = table->TileRowRect(g_Device->ListModel()->RowOf(Serial(i)));
        return QPoint(r.left() + 120, r.center().y());
    };
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, rowPoint(6));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowPoint(2));
    EXPECT_EQ(Ticked(), Serials({2, 3, 5, 6}));
    table->sortByColumn(TDeviceColumnsModel::colNumber, Qt::AscendingOrder);
}

TEST_F(RoomOfAHundred, ABandOverEmptySpaceTicksWhatItCoversButNeverAWaitingTablet)
{
    Click(OnTile(0));
    TDeviceTileView* view = s_Env->View();
    // From the empty strip right of the last column, in the row of tablet 40, to
    // the middle of the tile below tablet 36.
    const QRect last = s_Env->TileRect(Serial(39));
    int rightmost = 0;
    for (int i = 0; i < 100; ++i)
        rightmost = std::max(rightmost, s_Env->TileRect(Serial(i)).right());
    ASSERT_LT(rightmost + 20, view->viewport()->width());
    const QPoint start(rightmost + 20, last.top() + 10);
    ASSERT_FALSE(view->indexAt(start).isValid());
    const QRect below = s_Env->TileRect(Serial(35)).translated(0, last.height());
    const QPoint end = below.center();
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(viewport, (start + end) / 2);
    QTest::mouseMove(viewport, end);
    EXPECT_TRUE(view->BandRect().isValid());
    // What it covers now: every tile the band touches, the first tick kept.
    const QRect band = QRect(start, end).normalized();
    QStringList covered{Serial(0)};
    for (int row = 0; row < s_Env->Model()->rowCount(); ++row) {
        const QString id = s_Env->Model()->Tile(row).DeviceId;
        if (view->visualRect(s_Env->Model()->index(row)).intersects(band) && id != Serial(39))
            covered << id;
    }
    EXPECT_GE(covered.size(), 10);
    EXPECT_EQ(Ticked(), covered);
    EXPECT_FALSE(Ticked().contains(Serial(39)));
    // Drawn back: the tiles it leaves lose the tick it gave them.
    QTest::mouseMove(viewport, start + QPoint(-5, 5));
    EXPECT_EQ(Ticked(), QStringList{Serial(0)});
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_FALSE(view->BandRect().isValid());
    EXPECT_EQ(Ticked(), covered);
}

// The window tells the device layer which tiles can be seen: tiles scrolled out of
// view, every tile of a minimised window and of the list are hidden; the others are in
// view at the tiles' size.
TEST_F(RoomOfAHundred, TilesScrolledOutOfViewOrInAMinimisedWindowAreReportedHidden)
{
    TDeviceTileView* view = s_Env->View();
    auto expected = [&](TTileView inView) {
        QHash<QString, TTileView> views;
        for (int i = 0; i < 100; ++i) {
            const bool seen = s_Env->TileRect(Serial(i)).intersects(view->viewport()->rect());
            views.insert(Serial(i), seen ? inView : TTileView::Hidden);
        }
        return views;
    };
    auto countOf = [](const QHash<QString, TTileView>& views, TTileView view) {
        return int(std::count(views.cbegin(), views.cend(), view));
    };
    const QHash<QString, TTileView> compact = expected(TTileView::Compact);
    EXPECT_EQ(countOf(compact, TTileView::Compact), 100);
    EXPECT_TRUE(WaitFor([&] { return g_Device->TileViews() == compact; }, 10000));

    Form().SetTileSize(tsLarge);
    QCoreApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const QHash<QString, TTileView> scrolled = expected(TTileView::Large);
    ASSERT_GT(countOf(scrolled, TTileView::Hidden), 0);
    ASSERT_GT(countOf(scrolled, TTileView::Large), 0);
    EXPECT_EQ(scrolled.value(Serial(0)), TTileView::Hidden) << "the first tile, scrolled out";
    EXPECT_TRUE(WaitFor([&] { return g_Device->TileViews() == scrolled; }, 10000));

    Form().showMinimized();
    EXPECT_TRUE(WaitFor([&] { return countOf(g_Device->TileViews(), TTileView::Hidden) == 100; }, 10000));
    Form().showNormal();
    Form().setGeometry(0, 0, 1920, 1080);
    EXPECT_TRUE(WaitFor([&] { return g_Device->TileViews() == expected(TTileView::Large); }, 10000));
    Form().SetTileSize(tsList);  // the list shows no pictures
    EXPECT_TRUE(WaitFor([&] { return countOf(g_Device->TileViews(), TTileView::Hidden) == 100; }, 10000));
}
