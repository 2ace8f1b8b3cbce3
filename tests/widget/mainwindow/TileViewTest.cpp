// The device view with virtual tablets: order, ticks and the count label, the two
// hot spots over the tile picture's buttons, hover, and the refresh button.
#include "MainWindowTestUtil.h"

#include "device/DeviceImage.h"
#include "tasks/BatchPlans.h"
#include "foundation/LibraryNames.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "foundation/SrsLanguage.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

using namespace mainwindowtest;

namespace {

constexpr QColor kButtonBlue{30, 140, 255};

bool NearColour(QColor a, QColor b, int tolerance = 24)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Four tablets with numbers 3, 1, 2 and none.
class TileViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Env = std::make_unique<TMainWindowEnv>(QStringLiteral("EN"), 4);
        ASSERT_TRUE(m_Env->Ok()) << m_Env->Error();
        const QStringList s = m_Env->Adb().Serials();
        ASSERT_TRUE(StoreDeviceNumbers(m_Env->Dir().DbFile(), {{s[0], "3"}, {s[1], "1"}, {s[2], "2"}}));
        ASSERT_TRUE(m_Env->StartWithTablets());
        m_Env->Form().resize(1059, 664);
        QCoreApplication::processEvents();
    }
    void TearDown() override { m_Env.reset(); }

    QString Serial(int i) const { return m_Env->Adb().Serial(i); }
    QString CountText(int total, int ticked) const
    {
        return FormatText(g_SrsLanguage->MainSelDeviceCount(), total, ticked);
    }

    std::unique_ptr<TMainWindowEnv> m_Env;
};

}  // namespace

TEST_F(TileViewTest, TilesAreOrderedByNumberLeftToRight)
{
    const QStringList expected = {Serial(1), Serial(2), Serial(0), Serial(3)};
    EXPECT_EQ(m_Env->Model()->DeviceIds(), expected);
    // On screen too: one row, left to right, in 210-pixel cells.
    int previousLeft = -1;
    for (const QString& serial : expected) {
        const QRect r = m_Env->TileRect(serial);
        EXPECT_EQ(r.size(), QSize(TDeviceTileView::kCellSize, TDeviceTileView::kCellSize));
        EXPECT_GT(r.left(), previousLeft);
        previousLeft = r.left();
    }
}

TEST_F(TileViewTest, TicksAndTheSelectionButtonsUpdateTheCountLabel)
{
    TFormMain& form = m_Env->Form();
    QLabel* count = Part<QLabel>(form, "countLabel");
    EXPECT_EQ(count->text(), CountText(4, 0));

    m_Env->ClickTile(Serial(0));
    EXPECT_TRUE(m_Env->IsTicked(Serial(0)));
    EXPECT_EQ(count->text(), CountText(4, 1));
    m_Env->ClickTile(Serial(2));
    EXPECT_EQ(count->text(), CountText(4, 2));
    m_Env->ClickTile(Serial(0));  // a second click unticks
    EXPECT_FALSE(m_Env->IsTicked(Serial(0)));
    EXPECT_EQ(count->text(), CountText(4, 1));

    QTest::mouseClick(Part<QPushButton>(form, "selectInvertButton"), Qt::LeftButton);
    EXPECT_EQ(count->text(), CountText(4, 3));
    EXPECT_FALSE(m_Env->IsTicked(Serial(2)));
    QTest::mouseClick(Part<QPushButton>(form, "selectAllButton"), Qt::LeftButton);
    EXPECT_EQ(count->text(), CountText(4, 4));
    QTest::mouseClick(Part<QPushButton>(form, "selectCancelButton"), Qt::LeftButton);
    EXPECT_EQ(count->text(), CountText(4, 0));
    // Space ticks the tile under the mouse.
    m_Env->View()->setFocus();
    QTest::mouseMove(m_Env->View()->viewport(), m_Env->TileRect(Serial(3)).center());
    QTest::keyClick(m_Env->View()->viewport(), Qt::Key_Space);
    EXPECT_TRUE(m_Env->IsTicked(Serial(3)));
    EXPECT_EQ(count->text(), CountText(4, 1));
}

TEST_F(TileViewTest, TickedTileShowsTheSelectionBarBelowItsPicture)
{
    TDeviceTileView* view = m_Env->View();
    m_Env->ClickTile(Serial(1));
    const QImage shot = view->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    auto pixel = [&](const QPoint& p) { return shot.pixelColor(int(p.x() * dpr), int(p.y() * dpr)); };
    const QRect ticked = TDeviceTileView::SelectionBarRect(m_Env->TileRect(Serial(1)));
    const QRect plain = TDeviceTileView::SelectionBarRect(m_Env->TileRect(Serial(2)));
    EXPECT_TRUE(NearColour(pixel(ticked.center()), kButtonBlue, 2)) << pixel(ticked.center()).name().toStdString();
    EXPECT_TRUE(NearColour(pixel(plain.center()), Qt::white, 2));
    // The bar lies below the picture, inside the cell.
    EXPECT_GT(ticked.top(), TDeviceTileView::PictureRect(m_Env->TileRect(Serial(1))).bottom());
    EXPECT_LE(ticked.bottom(), m_Env->TileRect(Serial(1)).bottom());
}

// The hot spots sit exactly over the two buttons the tile picture draws: a click at
// a button's centre hits it, a click just beside it does not.
TEST_F(TileViewTest, HotSpotsLieOverTheButtonsOfThePicture)
{
    TDeviceTileView* view = m_Env->View();
    const QRect cell = m_Env->TileRect(Serial(1));
    const QRect location = TDeviceTileView::LocationHotSpot(cell);
    const QRect detailed = TDeviceTileView::DetailedHotSpot(cell);
    const QImage shot = view->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    auto pixel = [&](const QPoint& p) { return shot.pixelColor(int(p.x() * dpr), int(p.y() * dpr)); };

    struct TCase
    {
        const char* Name;
        QPoint Point;
        TDeviceTileView::THotSpot Spot;
        int OnButton;  // 1: the drawn button's blue lies under the point; 0: white picture; -1: a caption may
    } cases[] = {
        {"location centre", location.center(), TDeviceTileView::hsLocation, -1},
        {"location inner top left", location.topLeft() + QPoint(3, 3), TDeviceTileView::hsLocation, 1},
        {"location inner bottom right", location.bottomRight() - QPoint(3, 3), TDeviceTileView::hsLocation, 1},
        {"detailed centre", detailed.center(), TDeviceTileView::hsDetailed, -1},
        {"detailed inner top right", detailed.topRight() + QPoint(-3, 3), TDeviceTileView::hsDetailed, 1},
        {"detailed inner bottom left", detailed.bottomLeft() + QPoint(3, -3), TDeviceTileView::hsDetailed, 1},
        {"left of location", QPoint(location.left() - 3, location.center().y()), TDeviceTileView::hsNone, 0},
        {"above location", QPoint(location.center().x(), location.top() - 3), TDeviceTileView::hsNone, 0},
        {"between the buttons", QPoint((location.right() + detailed.left()) / 2, location.center().y()),
         TDeviceTileView::hsNone, 0},
        {"right of detailed", QPoint(detailed.right() + 2, detailed.center().y()), TDeviceTileView::hsNone, 0},
        {"below detailed", QPoint(detailed.center().x(), detailed.bottom() + 3), TDeviceTileView::hsNone, 0},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(view->HotSpotAt(c.Point), c.Spot) << c.Name;
        if (c.OnButton == 1) {
            EXPECT_TRUE(NearColour(pixel(c.Point), kButtonBlue, 40))
                << c.Name << " " << pixel(c.Point).name().toStdString();
        } else if (c.OnButton == 0) {
            EXPECT_TRUE(NearColour(pixel(c.Point), Qt::white, 24))
                << c.Name << " " << pixel(c.Point).name().toStdString();
        }
    }
}

TEST_F(TileViewTest, LocateLightsTheTabletAndLeavesTheTick)
{
    TFormMain& form = m_Env->Form();
    TSimTablet& tablet = m_Env->Adb().Tablet(2);
    tablet.SetScreenOn(false);
    QSignalSpy located(&form, &TFormMain::LocateFinished);
    const QRect cell = m_Env->TileRect(Serial(2));
    m_Env->Click(TDeviceTileView::LocationHotSpot(cell).center());
    ASSERT_TRUE(WaitFor([&] { return located.count() == 1; }));
    EXPECT_EQ(located.at(0).at(0).toString(), Serial(2));
    EXPECT_TRUE(tablet.IsScreenOn());
    EXPECT_FALSE(m_Env->IsTicked(Serial(2)));
    EXPECT_EQ(Part<QLabel>(form, "countLabel")->text(), CountText(4, 0));

    // Just beside the button the click ticks the tile and presses no key.
    tablet.ClearCommandLog();
    m_Env->Click(TDeviceTileView::LocationHotSpot(cell).topLeft() - QPoint(3, 0));
    EXPECT_TRUE(m_Env->IsTicked(Serial(2)));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(located.count(), 1);
    EXPECT_FALSE(tablet.CommandLog().join('\n').contains(QStringLiteral("keyevent")));
}

TEST_F(TileViewTest, ADoubleClickOnLocatePressesThePowerKeyOnce)
{
    // Twice would switch the screen on and straight off again.
    TFormMain& form = m_Env->Form();
    TSimTablet& tablet = m_Env->Adb().Tablet(2);
    tablet.SetScreenOn(false);
    tablet.ClearCommandLog();
    QSignalSpy located(&form, &TFormMain::LocateFinished);
    QWidget* viewport = m_Env->View()->viewport();
    const QPoint button = TDeviceTileView::LocationHotSpot(m_Env->TileRect(Serial(2))).center();
    // What a double click delivers: press, release, double click, release.
    QTest::mouseMove(viewport, button);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, button);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, button);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, button);
    ASSERT_TRUE(WaitFor([&] { return located.count() >= 1; }));
    ASSERT_TRUE(WaitWorkersEnded());
    testsupport::DrainEvents();
    EXPECT_EQ(located.count(), 1);
    EXPECT_EQ(tablet.CommandLog().filter(QStringLiteral("keyevent")).size(), 1)
        << tablet.CommandLog().join('\n').toStdString();
    EXPECT_TRUE(tablet.IsScreenOn());
    EXPECT_FALSE(m_Env->IsTicked(Serial(2)));
}

TEST_F(TileViewTest, HoverMakesTheTileCurrentAndShowsTheHandOverButtons)
{
    TDeviceTileView* view = m_Env->View();
    const QRect cell = m_Env->TileRect(Serial(0));
    struct TCase
    {
        const char* Name;
        QPoint Point;
        Qt::CursorShape Cursor;
    } cases[] = {
        {"picture", TDeviceTileView::PictureRect(cell).center(), Qt::ArrowCursor},
        {"location", TDeviceTileView::LocationHotSpot(cell).center(), Qt::PointingHandCursor},
        {"detailed", TDeviceTileView::DetailedHotSpot(cell).center(), Qt::PointingHandCursor},
        {"beside detailed", TDeviceTileView::DetailedHotSpot(cell).topLeft() - QPoint(2, 0), Qt::ArrowCursor},
    };
    for (const TCase& c : cases) {
        QTest::mouseMove(view->viewport(), c.Point);
        EXPECT_EQ(view->viewport()->cursor().shape(), c.Cursor) << c.Name;
        EXPECT_EQ(view->SelectedDeviceId(), Serial(0)) << c.Name;
    }
    EXPECT_EQ(view->currentIndex().data(Qt::ToolTipRole).toString(), Serial(0));
    // Between tiles nothing changes hands: the last tile stays current, nothing is ticked.
    const QPoint gap(m_Env->TileRect(Serial(3)).right() + 40, cell.center().y());
    QTest::mouseMove(view->viewport(), gap);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, gap);
    EXPECT_EQ(view->SelectedDeviceId(), Serial(0));
    EXPECT_EQ(m_Env->Model()->GetCheckedCount(), 0);
}

// The refresh button ends this program's own adb server: the new server knows none of
// the network tablets until they connect again, and the tiles follow.
TEST_F(TileViewTest, RefreshRestartsTheOwnAdbServerAndFollowsTheTablets)
{
    TFormMain& form = m_Env->Form();
    QTest::mouseClick(Part<QPushButton>(form, "refreshButton"), Qt::LeftButton);
    EXPECT_FALSE(Part<QPushButton>(form, "refreshButton")->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return m_Env->Model()->rowCount() == 0; }, 60000));
    EXPECT_TRUE(WaitFor([&] { return Part<QWidget>(form, "noDevicePrompt")->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return Part<QPushButton>(form, "refreshButton")->isEnabled(); }));

    QString error;
    ASSERT_TRUE(m_Env->Adb().Farm().ConnectAll(m_Env->Adb().AdbPort(), 60000, &error)) << error.toStdString();
    g_Device->RefreshDevice();
    ASSERT_TRUE(WaitFor([&] { return m_Env->Model()->rowCount() == 4; }, 60000));
    EXPECT_EQ(m_Env->Model()->DeviceIds().first(), Serial(1));
    EXPECT_TRUE(Part<QWidget>(form, "noDevicePrompt")->isHidden());
}

// Restarting adb ends every adb command the program runs: with batch steps running,
// the operator is asked first and told how many will fail.
TEST_F(TileViewTest, RefreshWhileStepsRunAsksFirstNamingHowManyWillFail)
{
    TFormMain& form = m_Env->Form();
    // One install that the tablet takes ten minutes to answer, and one finished step.
    TSimTiming slow = TSimTiming::Fast();
    slow.CommandLatencyMs.insert("install", 10 * 60 * 1000);
    m_Env->Adb().Tablet(0).SetTiming(slow);
    testsupport::TApkRecipe recipe;
    recipe.Package = "com.example.notes";
    ASSERT_FALSE(testsupport::BuildApk(recipe, g_AppPaths.AppLibraryDir, MakeStoreFileName("Notes.apk")).isEmpty());
    FinishTask(AddTask(), true);
    CreateBatch(TBatchOrder(TStepKind::Install, {"Notes.apk"}, 1, g_AppPaths.ProgramDir),
                {g_Device->GetDeviceById(Serial(0))}, g_Device->Adb())
        ->Start();
    ASSERT_TRUE(WaitFor([] { return g_TaskList.ExecutingCount() == 1; }));
    // The install has reached the tablet (before that, a restart ends a step that was
    // never carried out, and says so).
    ASSERT_TRUE(WaitFor([&] { return m_Env->Adb().Tablet(0).CommandLog().join('\n').contains("install"); }));
    {
        TModalScript script;
        script.AnswerMessage(idNo);
        QTest::mouseClick(Part<QPushButton>(form, "refreshButton"), Qt::LeftButton);
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests().at(0).Text,
                  "Refreshing restarts adb, which ends the running tasks: 1 of them will fail. Refresh anyway?");
        // Refused: nothing restarts, the step runs on.
        EXPECT_TRUE(Part<QPushButton>(form, "refreshButton")->isEnabled());
        EXPECT_EQ(g_TaskList.ExecutingCount(), 1);
    }
    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(Part<QPushButton>(form, "refreshButton"), Qt::LeftButton);
    EXPECT_EQ(script.Requests().size(), 1);
    EXPECT_FALSE(Part<QPushButton>(form, "refreshButton")->isEnabled());
    // The running install is ended with the restart and says it may have happened.
    ASSERT_TRUE(WaitFor([] { return g_TaskList.ExecutingCount() == 0; }, 60000));
    const TTaskInfo ended = TaskRows().last();
    EXPECT_EQ(ended.Result, "Failed");
    EXPECT_EQ(ended.Reason, "connection lost, the step may have completed on the tablet")
        << ended.FailureDetail.toStdString();
    EXPECT_TRUE(WaitFor([&] { return Part<QPushButton>(form, "refreshButton")->isEnabled(); }, 60000));
}

// The toolbar's side buttons are at most 266 wide, the three between them share the
// middle; in a narrow window the five share the width and none runs past the edge
// or over another.
TEST_F(TileViewTest, SelectionButtonsFitTheToolbarAtAnyWidth)
{
    TFormMain& form = m_Env->Form();
    for (const int width : {1920, 1059, 800, 640}) {
        form.resize(width, 600);
        QCoreApplication::processEvents();
        const QWidget* bar = Part<QWidget>(form, "selectionToolbar");
        const QList<QPushButton*> buttons{
            Part<QPushButton>(form, "selectAllButton"), Part<QPushButton>(form, "selectInvertButton"),
            Part<QPushButton>(form, "selectFailedButton"), Part<QPushButton>(form, "selectIdleButton"),
            Part<QPushButton>(form, "selectCancelButton")};
        for (int i = 0; i + 1 < buttons.size(); ++i)
            EXPECT_LT(buttons[i]->geometry().right(), buttons[i + 1]->geometry().left()) << width << " " << i;
        EXPECT_LE(Part<QPushButton>(form, "selectCancelButton")->geometry().right(), bar->width()) << width;
        EXPECT_EQ(Part<QPushButton>(form, "selectAllButton")->width(),
                  Part<QPushButton>(form, "selectCancelButton")->width())
            << width;
        EXPECT_LE(Part<QPushButton>(form, "selectAllButton")->width(), 266) << width;
        if (width == 1920) {
            EXPECT_EQ(Part<QPushButton>(form, "selectAllButton")->width(), 266);
        }
        // Every caption fits its button.
        for (const QPushButton* b : buttons)
            EXPECT_LT(b->fontMetrics().horizontalAdvance(b->text()), b->width()) << width << " " << b->text();
    }
}

// Remote control needs the mirroring tool: without one the context menu item is
// disabled; with one in tools/ it starts the tool for the tile under the mouse.
TEST_F(TileViewTest, RemoteControlStartsTheMirroringToolWhenThereIsOne)
{
    TFormMain& form = m_Env->Form();
    TDeviceTileView* view = m_Env->View();
    const QPoint onTile = TDeviceTileView::PictureRect(m_Env->TileRect(Serial(2))).center();
    auto openMenu = [&] {
        QTest::mouseMove(view->viewport(), onTile);
        emit view->customContextMenuRequested(onTile);
        return WaitFor([&] { return Part<QMenu>(form, "deviceMenu")->isVisible(); }, 10000);
    };
    ASSERT_TRUE(openMenu());
    EXPECT_EQ(Part<QAction>(form, "remoteControlAction")->text(), QStringLiteral("Remote control"));
    EXPECT_FALSE(Part<QAction>(form, "remoteControlAction")->isEnabled());
    Part<QMenu>(form, "deviceMenu")->close();

    // A stand-in for the tool that writes down how it was started.
    const QString argsFile = m_Env->PrivateDir() + QStringLiteral("/scrcpy-args.txt");
    const QString tool = m_Env->Dir().ToolsDir() + QStringLiteral("scrcpy");
    ASSERT_TRUE(testsupport::WriteAll(tool, QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(argsFile).toUtf8()));
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(openMenu());
    EXPECT_TRUE(Part<QAction>(form, "remoteControlAction")->isEnabled());
    Part<QAction>(form, "remoteControlAction")->trigger();
    Part<QMenu>(form, "deviceMenu")->close();
    ASSERT_TRUE(WaitFor([&] { return !testsupport::ReadAll(argsFile).isEmpty(); }, 30000));
    const QString args = QString::fromUtf8(testsupport::ReadAll(argsFile)).trimmed();
    EXPECT_TRUE(args.startsWith(QStringLiteral("-s ") + Serial(2))) << args;
}
