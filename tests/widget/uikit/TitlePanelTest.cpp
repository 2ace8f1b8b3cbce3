// TTitlePanel: the blue bar, its caption, and its icons placed from the right.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"

namespace {

class TTitlePanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Window.resize(700, 300);
        auto* layout = new QVBoxLayout(&m_Window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_Title = new TTitlePanel(QString::fromUtf8("平板管理系统"));
        layout->addWidget(m_Title);
        layout->addStretch(1);
        // Added in the order the main window adds them: settings is the rightmost.
        m_Title->AddIcon(UiIcon(TUiIcon::TitleSettings), QString::fromUtf8("系统设置"));
        // The adding order fixes the indices the tests use: settings is 0, tasks is 1 and language
        // is 2, for IconRect, IconButton and IconClicked alike.
        m_Title->AddIcon(UiIcon(TUiIcon::TitleTasks), QString::fromUtf8("任务详情"));
        m_Title->AddIcon(UiIcon(TUiIcon::TitleLanguage), QString::fromUtf8("选择语言"));
        m_Window.show();
        // Geometry and grabs are read only after the window is exposed, so the layout has been
        // applied and the panel painted.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_Window));
    }

    QWidget m_Window;
    TTitlePanel* m_Title = nullptr;
};

TEST_F(TTitlePanelTest, BlueBarWithWhiteBoldCaption)
{
    EXPECT_EQ(m_Title->height(), UiMetric::TitleBarHeight);
    EXPECT_EQ(m_Title->width(), 700);
    const QImage image = m_Title->grab().toImage();
    // Two pixels below the top edge at the middle column is taken as bar background, away from the
    // caption and the icons.
    EXPECT_EQ(image.pixelColor(m_Title->width() / 2, 2), UiColor::TitleBar);
    QLabel* caption = m_Title->CaptionLabel();
    EXPECT_EQ(caption->text(), QString::fromUtf8("平板管理系统"));
    EXPECT_TRUE(caption->font().bold());
    EXPECT_EQ(caption->palette().color(QPalette::WindowText), UiColor::TitleText);
    // The caption is really painted white on the bar.
    int nWhite = 0;
    const QRect area = caption->geometry();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            nWhite += image.pixelColor(x, y) == QColor(Qt::white);
    // Counts exact white pixels inside the caption's rectangle of the grabbed image; more than 40
    // shows glyphs were drawn, not just a palette colour set.
    EXPECT_GT(nWhite, 40);
}

TEST_F(TTitlePanelTest, IconsRunFromTheRightEdgeLeftwards)
{
    ASSERT_EQ(m_Title->IconCount(), 3);
    const QRect settings = m_Title->IconRect(0), tasks = m_Title->IconRect(1), language = m_Title->IconRect(2);
    for (const QRect& r : {settings, tasks, language}) {
        EXPECT_EQ(r.size(), QSize(UiMetric::TitleIconSize, UiMetric::TitleIconSize));
        // Each icon is centred vertically; the top is (bar height - icon size) / 2 with integer
        // division.
        EXPECT_EQ(r.top(), (UiMetric::TitleBarHeight - UiMetric::TitleIconSize) / 2);
    }
    // Strict ordering: each icon added earlier lies wholly right of the next one.
    EXPECT_GT(settings.left(), tasks.right());
    EXPECT_GT(tasks.left(), language.right());
    // width - 1 is the last pixel column, so the rightmost icon ends at most 12 pixels from the
    // bar's edge.
    EXPECT_LE(m_Title->width() - 1 - settings.right(), 12);
    EXPECT_GT(language.left(), m_Title->CaptionLabel()->geometry().left());
    // A rectangle in the window's coordinates, for popping a menu up below it.
    EXPECT_EQ(m_Title->IconRect(2, &m_Window), language);
}

TEST_F(TTitlePanelTest, ClicksAndHintsPerIcon)
{
    QSignalSpy spy(m_Title, &TTitlePanel::IconClicked);
    // Clicking in the order 1, 0, 2 shows the signal carries each button's own index, not a
    // running count.
    for (int n : {1, 0, 2}) {
        QAbstractButton* button = m_Title->IconButton(n);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 0);
    EXPECT_EQ(spy.at(2).at(0).toInt(), 2);
    EXPECT_EQ(m_Title->IconButton(1)->toolTip(), QString::fromUtf8("任务详情"));
    m_Title->SetIconHint(1, "Task details");
    EXPECT_EQ(m_Title->IconButton(1)->toolTip(), "Task details");
    // Index 3 is past the three icons; out-of-range lookups give a null button and an empty
    // rectangle.
    EXPECT_EQ(m_Title->IconButton(3), nullptr);
    EXPECT_EQ(m_Title->IconRect(5), QRect());
}

TEST_F(TTitlePanelTest, LogoStandsLeftOfTheCaption)
{
    EXPECT_FALSE(m_Title->HasLogo());
    const int nCaptionLeft = m_Title->CaptionLabel()->geometry().left();
    m_Title->SetLogo(UiPixmap(TUiIcon::Logo));
    // Pending events and an explicit layout activation make the caption's new geometry readable at
    // once.
    QCoreApplication::processEvents();
    m_Title->layout()->activate();
    EXPECT_TRUE(m_Title->HasLogo());
    EXPECT_GT(m_Title->CaptionLabel()->geometry().left(), nCaptionLeft + 30);
    // A null pixmap takes the logo away again.
    m_Title->SetLogo(QPixmap());
    EXPECT_FALSE(m_Title->HasLogo());
}

}  // namespace
