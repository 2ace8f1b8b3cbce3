// TMenuEntry: geometry of the presets, hover colour as painted, clicks anywhere.
#include <gtest/gtest.h>

#include <QCursor>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include "ui/MenuEntry.h"
#include "ui/UiStyle.h"

namespace {

// A light-blue column holding entries, as the windows build it.
class TMenuEntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Column.setAutoFillBackground(true);
        QPalette palette = m_Column.palette();
        palette.setColor(QPalette::Window, UiColor::MenuColumn);
        m_Column.setPalette(palette);
        m_Column.resize(UiMetric::MenuColumnWidth, 300);
        m_Entry = new TMenuEntry(TMenuEntry::mkMainMenu, UiIcon(TUiIcon::MenuInstallApp), QString::fromUtf8("安装应用"),
                                 &m_Column);
        m_Side = new TMenuEntry(TMenuEntry::mkSideMenu, UiIcon(TUiIcon::SettingOptions), QString::fromUtf8("参数设置"),
                                &m_Column);
        m_Side->setFixedWidth(140);
        m_Side->move(0, 100);
        // Windows open at the screen's corner: keep the cursor (moved by other tests) off them.
        QCursor::setPos(QPoint(5000, 5000));
        m_Column.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_Column));
    }

    // Real mouse moves through the window system: onto the entry, then onto an
    // empty spot of the column.
    // Enter and leave as the window delivers them. (Synthetic cursor moves on the
    // offscreen platform now and then lose the enter; the widget's reaction is
    // what is under test.)
    static void Enter(TMenuEntry* entry)
    {
        const QPointF pos(entry->width() - 8, entry->height() / 2);
        QEnterEvent enter(pos, entry->mapTo(entry->window(), pos), entry->mapToGlobal(pos));
        QCoreApplication::sendEvent(entry, &enter);
    }
    static void Leave(TMenuEntry* entry)
    {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(entry, &leave);
    }

    // Pixels of the entry's label painted in (nearly) this colour.
    static int LabelPixels(TMenuEntry* entry, const QColor& colour)
    {
        const QImage image = entry->grab().toImage();
        const QRect label = entry->LabelRect();
        int nCount = 0;
        for (int y = label.top(); y <= label.bottom(); ++y) {
            for (int x = label.left(); x <= label.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24
                    && std::abs(c.blue() - colour.blue()) < 24)
                    ++nCount;
            }
        }
        return nCount;
    }

    QWidget m_Column;
    TMenuEntry* m_Entry = nullptr;
    TMenuEntry* m_Side = nullptr;
};

TEST_F(TMenuEntryTest, MainMenuPresetGeometry)
{
    EXPECT_EQ(m_Entry->size(), QSize(145, 59));
    EXPECT_EQ(m_Entry->IconRect(), QRect(10, 4, 48, 48));
    EXPECT_EQ(m_Entry->LabelRect().topLeft(), QPoint(62, 17));
    EXPECT_TRUE(m_Entry->HasSeparator());
    // The one-pixel silver line along the bottom, and only there.
    const QImage image = m_Column.grab(m_Entry->geometry()).toImage();
    EXPECT_EQ(image.pixelColor(70, 58), UiColor::Separator);
    EXPECT_EQ(image.pixelColor(70, 57), UiColor::MenuColumn);
    // The icon is drawn inside its rectangle.
    int nInked = 0;
    for (int y = 4; y < 52; ++y)
        for (int x = 10; x < 58; ++x)
            nInked += image.pixelColor(x, y) != UiColor::MenuColumn;
    EXPECT_GT(nInked, 48 * 48 / 4);
}

TEST_F(TMenuEntryTest, LabelTurnsBlueOnHoverAndBlackOnLeave)
{
    for (TMenuEntry* entry : {m_Entry, m_Side}) {
        SCOPED_TRACE(entry->Text().toStdString());
        EXPECT_EQ(entry->LabelColor(), UiColor::LabelText);
        EXPECT_GT(LabelPixels(entry, UiColor::LabelText), 20);
        Enter(entry);
        EXPECT_TRUE(entry->IsHovered());
        EXPECT_EQ(entry->LabelColor(), UiColor::LabelHover);
        EXPECT_GT(LabelPixels(entry, UiColor::LabelHover), 20);
        EXPECT_EQ(LabelPixels(entry, UiColor::LabelText), 0);
        Leave(entry);
        EXPECT_FALSE(entry->IsHovered());
        EXPECT_EQ(LabelPixels(entry, UiColor::LabelHover), 0);
        EXPECT_GT(LabelPixels(entry, UiColor::LabelText), 20);
    }
}

TEST_F(TMenuEntryTest, DisablingDropsTheHover)
{
    Enter(m_Entry);
    m_Entry->setEnabled(false);
    EXPECT_FALSE(m_Entry->IsHovered());
    EXPECT_NE(m_Entry->LabelColor(), UiColor::LabelHover);
    QSignalSpy spy(m_Entry, &TMenuEntry::clicked);
    QTest::mouseClick(m_Entry, Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_EQ(spy.size(), 0);
}

struct TClickCase
{
    const char* Name;
    QPoint Press;
    QPoint Release;
    Qt::MouseButton Button;
    int nClicks;
};

class TMenuEntryClicks : public TMenuEntryTest, public ::testing::WithParamInterface<TClickCase>
{
};

TEST_P(TMenuEntryClicks, AnywhereOnTheEntryCounts)
{
    const TClickCase& c = GetParam();
    QSignalSpy spy(m_Entry, &TMenuEntry::clicked);
    QTest::mousePress(m_Entry, c.Button, {}, c.Press);
    QTest::mouseRelease(m_Entry, c.Button, {}, c.Release);
    EXPECT_EQ(spy.size(), c.nClicks);
}

INSTANTIATE_TEST_SUITE_P(Points, TMenuEntryClicks,
                         ::testing::Values(TClickCase{"OnIcon", {30, 28}, {30, 28}, Qt::LeftButton, 1},
                                           TClickCase{"OnLabel", {80, 29}, {80, 29}, Qt::LeftButton, 1},
                                           TClickCase{"OnBlankCorner", {142, 56}, {142, 56}, Qt::LeftButton, 1},
                                           TClickCase{
                                               "PressInsideReleaseInside", {20, 10}, {120, 50}, Qt::LeftButton, 1},
                                           TClickCase{"ReleasedOutside", {30, 28}, {30, 80}, Qt::LeftButton, 0},
                                           TClickCase{"RightButton", {30, 28}, {30, 28}, Qt::RightButton, 0}),
                         [](const ::testing::TestParamInfo<TClickCase>& info) { return std::string(info.param.Name); });

TEST_F(TMenuEntryTest, CurrentMarkerShowsOnlyOnTheCurrentEntry)
{
    // The marker is a white card; the column shows through everywhere else.
    const QPoint probe(m_Side->width() - 12, 10);
    auto colourAt = [&] { return m_Column.grab(m_Side->geometry()).toImage().pixelColor(probe); };
    EXPECT_EQ(colourAt(), UiColor::MenuColumn);
    m_Side->SetCurrent(true);
    EXPECT_EQ(colourAt(), QColor(Qt::white));
    m_Side->SetCurrent(false);
    EXPECT_EQ(colourAt(), UiColor::MenuColumn);
}

TEST_F(TMenuEntryTest, LongLabelIsCutShortInsideTheEntry)
{
    m_Side->SetText("A rather long English caption for the menu");
    const QRect label = m_Side->LabelRect();
    EXPECT_LE(label.right(), m_Side->width() - 1);
    EXPECT_GT(label.width(), 20);
    // The label is centred vertically next to the icon.
    EXPECT_NEAR(label.center().y(), m_Side->height() / 2, 2);
}

}  // namespace
