// Tablets that cannot take commands in the main window: their tiles show their
// state, the status line counts them apart, and no way of ticking reaches them.
#include "MainWindowTestUtil.h"

#include "device/DeviceImage.h"
#include "foundation/SrsLanguage.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace mainwindowtest;

namespace {

// Three tablets: 0 ready, 1 waiting for "allow USB debugging", 2 ready until it hangs.
class TileStatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TAdbTestOptions options;
        options.Customize = [](int i, TSimTabletProfile& profile) { profile.Authorized = i != 1; };
        m_Env = std::make_unique<TMainWindowEnv>(QStringLiteral("EN"), 3, options);
        ASSERT_TRUE(m_Env->Ok()) << m_Env->Error();
        ASSERT_TRUE(m_Env->StartWithTablets());
        g_Device->SetRequestLimits(1500, 1500);
        m_Env->Form().resize(1059, 664);
        QCoreApplication::processEvents();
    }
    void TearDown() override { m_Env.reset(); }

    QString Serial(int i) const { return m_Env->Adb().Serial(i); }
    TDeviceConnection ConnectionOf(int i) const
    {
        const int row = m_Env->Model()->RowOf(Serial(i));
        return row < 0 ? TDeviceConnection(-1) : m_Env->Model()->Tile(row).Connection;
    }
    QString Count() const { return Part<QLabel>(m_Env->Form(), "countLabel")->text(); }

    std::unique_ptr<TMainWindowEnv> m_Env;
};

}  // namespace

TEST_F(TileStatesTest, WaitingTabletsAreCountedApartAndNeverTicked)
{
    ASSERT_TRUE(WaitFor([&] { return ConnectionOf(1) == dcUnauthorized; }));
    EXPECT_EQ(Count(), "Total: 2, Selected: 0, waiting: 1");

    // Tablet 2 stops answering: not responding, and waiting too.
    m_Env->Adb().Tablet(2).SetHanging(true);
    ASSERT_TRUE(WaitFor([&] { return ConnectionOf(2) == dcNotResponding; }));
    EXPECT_EQ(Count(), "Total: 1, Selected: 0, waiting: 2");

    // Neither a click, nor select-all, nor invert ticks a waiting tablet.
    TFormMain& form = m_Env->Form();
    m_Env->ClickTile(Serial(1));
    EXPECT_FALSE(m_Env->IsTicked(Serial(1)));
    QTest::mouseClick(Part<QPushButton>(form, "selectAllButton"), Qt::LeftButton);
    EXPECT_TRUE(m_Env->IsTicked(Serial(0)));
    EXPECT_FALSE(m_Env->IsTicked(Serial(1)));
    EXPECT_FALSE(m_Env->IsTicked(Serial(2)));
    EXPECT_EQ(Count(), "Total: 1, Selected: 1, waiting: 2");
    QTest::mouseClick(Part<QPushButton>(form, "selectInvertButton"), Qt::LeftButton);
    EXPECT_EQ(m_Env->Model()->GetCheckedCount(), 0);
    m_Env->View()->setFocus();
    QTest::mouseMove(m_Env->View()->viewport(), m_Env->TileRect(Serial(2)).center());
    QTest::keyClick(m_Env->View()->viewport(), Qt::Key_Space);
    EXPECT_FALSE(m_Env->IsTicked(Serial(2)));

    // Allowed on the tablet: a normal tile that can be ticked; the count follows.
    m_Env->Adb().Tablet(1).SetAuthorized(true);
    ASSERT_TRUE(WaitFor([&] { return ConnectionOf(1) == dcReady; }));
    EXPECT_EQ(Count(), "Total: 2, Selected: 0, waiting: 1");
    m_Env->ClickTile(Serial(1));
    EXPECT_TRUE(m_Env->IsTicked(Serial(1)));

    // In Chinese.
    QSignalSpy applied(&form, &TFormMain::LanguageApplied);
    Part<QAction>(form, "chineseAction")->trigger();
    ASSERT_TRUE(WaitFor([&] { return applied.count() > 0; }));
    EXPECT_EQ(Count(), QString::fromUtf8("共：2个设备，已经选择：1个设备，等待：1个设备"));
}

TEST_F(TileStatesTest, TickedTabletThatStopsAnsweringLeavesTheBatch)
{
    m_Env->ClickTile(Serial(2));
    ASSERT_TRUE(m_Env->IsTicked(Serial(2)));
    m_Env->Adb().Tablet(2).SetHanging(true);
    ASSERT_TRUE(WaitFor([&] { return ConnectionOf(2) == dcNotResponding; }));
    // Its tick went with its readiness: a batch launched now does not wait for it.
    EXPECT_FALSE(m_Env->IsTicked(Serial(2)));
    EXPECT_EQ(m_Env->Model()->GetCheckedCount(), 0);
}

TEST_F(TileStatesTest, StateTilesSpeakTheWindowsLanguage)
{
    ASSERT_TRUE(WaitFor([&] { return ConnectionOf(1) == dcUnauthorized; }));
    const int row = m_Env->Model()->RowOf(Serial(1));
    const QImage english = m_Env->Model()->Tile(row).Image;
    QSignalSpy applied(&m_Env->Form(), &TFormMain::LanguageApplied);
    Part<QAction>(m_Env->Form(), "chineseAction")->trigger();
    ASSERT_TRUE(WaitFor([&] { return applied.count() > 0; }));
    // Drawn again in Chinese: the buttons of the picture and the state on its screen.
    ASSERT_TRUE(WaitFor([&] {
        const QImage now = m_Env->Model()->Tile(m_Env->Model()->RowOf(Serial(1))).Image;
        return now.copy(kTileScreenArea) != english.copy(kTileScreenArea)
               && now.copy(kTileLocationButton) != english.copy(kTileLocationButton);
    }));
    EXPECT_EQ(ConnectionOf(1), dcUnauthorized);
}

// Lightness of a rectangle of a picture: the mean of its pixels' lightness.
static int MeanLightness(const QImage& image, const QRect& rect)
{
    qint64 sum = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            sum += image.pixelColor(x, y).lightness();
    return int(sum / qMax(1, rect.width() * rect.height()));
}

TEST_F(TileStatesTest, AWaitingTabletsLocationButtonIsDrawnDisabledAndPressesNoKey)
{
    ASSERT_TRUE(WaitFor([&] { return ConnectionOf(1) == dcUnauthorized; }));
    const TDeviceTile waiting = m_Env->Model()->Tile(m_Env->Model()->RowOf(Serial(1)));
    const TDeviceTile ready = m_Env->Model()->Tile(m_Env->Model()->RowOf(Serial(0)));
    EXPECT_GT(MeanLightness(waiting.Image, kTileLocationButton), MeanLightness(ready.Image, kTileLocationButton) + 40);
    EXPECT_EQ(waiting.Image.copy(kTileDetailedButton), ready.Image.copy(kTileDetailedButton));

    // No hand over it, and a click there neither lights the tablet nor ticks it.
    TDeviceTileView* view = m_Env->View();
    const QPoint button = TDeviceTileView::LocationHotSpot(m_Env->TileRect(Serial(1))).center();
    QTest::mouseMove(view->viewport(), button);
    EXPECT_NE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy located(&m_Env->Form(), &TFormMain::LocateFinished);
    m_Env->Adb().Tablet(1).ClearCommandLog();
    m_Env->Click(button);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // no key on its way
    EXPECT_FALSE(m_Env->IsTicked(Serial(1)));
    // Nor does the window's own locate command for the tile under the mouse.
    m_Env->Form().ActionDeviceLocationExecute();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(WaitWorkersEnded());
    testsupport::DrainEvents();
    EXPECT_EQ(located.count(), 0);
    EXPECT_FALSE(m_Env->Adb().Tablet(1).CommandLog().join('\n').contains(QStringLiteral("keyevent")));
}
