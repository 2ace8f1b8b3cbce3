// Where the main window reopens: wholly on the screen that holds most of its stored
// place, with the login box over it; the stored place itself is never trusted to be
// on a screen (screens go, windows are dragged partly off).
#include "MainWindowTestUtil.h"

#include "foundation/Config.h"
#include "ui/WindowPlacement.h"

#include <QScreen>

using namespace mainwindowtest;

// Google Test uses a PrintTo overload for the value's type, so a failed EXPECT_EQ on QRect prints
// its position and size.
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
}

namespace {

// The smallest size a placed window gets, even on a screen smaller than this: the 600 x 400 screen
// still yields 640 x 480 at its corner.
constexpr QSize kMinimum{640, 480};

}  // namespace

// The window goes to the screen it overlaps most and is shifted, not shrunk, to fit: at x 1200 and
// 1000 wide it has 720 px on the primary and 280 on the right, so it moves left to x 920; at x
// 1420 it has 500 on each, and the tie goes to the first screen in the list.
TEST(WindowPlacement, TheScreenHoldingMostOfTheWindowTakesAllOfIt)
{
    const QRect wide(0, 0, 1920, 1080);      // primary
    const QRect right(1920, 0, 1280, 1024);  // to its right
    const QRect small(0, 0, 600, 400);
    struct TCase
    {
        const char* Name;
        QRect Stored;
        QList<QRect> Screens;
        // The window frame has to fit on the screen too: margins of 4 and 30 move the inside to
        // (4, 30), so the frame starts at the corner.
        QMargins Frame;
        // An empty rect means nothing can be placed, either because nothing was stored or because
        // no listed screen overlaps the stored place.
        QRect Expected;
    } cases[] = {
        {"inside stays", QRect(100, 80, 1059, 664), {wide, right}, {}, QRect(100, 80, 1059, 664)},
        {"left edge off", QRect(-126, 80, 1059, 664), {wide, right}, {}, QRect(0, 80, 1059, 664)},
        {"above the top", QRect(100, -40, 1059, 664), {wide}, {}, QRect(100, 0, 1059, 664)},
        {"below the bottom", QRect(100, 700, 1059, 664), {wide}, {}, QRect(100, 1080 - 664, 1059, 664)},
        {"a sliver left in sight", QRect(-1050, 80, 1059, 664), {wide}, {}, QRect(0, 80, 1059, 664)},
        {"mostly on the right screen", QRect(1800, 100, 1000, 700), {wide, right}, {}, QRect(1920, 100, 1000, 700)},
        {"mostly on the primary", QRect(1200, 100, 1000, 700), {wide, right}, {}, QRect(920, 100, 1000, 700)},
        {"taller than its screen", QRect(2000, -20, 900, 1200), {wide, right}, {}, QRect(2000, 0, 900, 1024)},
        {"the screen has gone", QRect(3400, 100, 1000, 700), {wide}, {}, QRect()},
        {"nothing stored", QRect(), {wide}, {}, QRect()},
        {"the frame fits too", QRect(0, 0, 1059, 664), {wide}, QMargins(4, 30, 4, 4), QRect(4, 30, 1059, 664)},
        {"a screen below the minimum", QRect(50, 50, 1059, 664), {small}, {}, QRect(0, 0, 640, 480)},
        {"a tie goes to the earlier screen",
         QRect(1420, 100, 1000, 700),
         {wide, right},
         {},
         QRect(920, 100, 1000, 700)},
    };
    // The case name goes into the failure message so a failure shows which case broke.
    for (const TCase& c : cases)
        EXPECT_EQ(FitOnScreens(c.Stored, c.Screens, kMinimum, c.Frame), c.Expected) << c.Name;
}

// The main window and the login box over it reopen wholly on the screen, whatever part
// of a stored place is off it.
TEST(WindowPlacement, TheWindowAndItsLoginReopenWhollyOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // 100 px smaller than the screen each way, but never under the minimum, so every case fits
    // once it is moved.
    const QSize size(std::max(kMinimum.width(), screen.width() - 100),
                     std::max(kMinimum.height(), screen.height() - 100));
    struct TCase
    {
        const char* Name;
        QPoint Stored;
        // QRect::right() is left + width - 1, so a window flush with the right edge starts at
        // right() + 1 - width.
        QPoint Expected;
    } cases[] = {
        {"left edge at -126", QPoint(screen.left() - 126, screen.top() + 40), QPoint(screen.left(), screen.top() + 40)},
        {"right part off", QPoint(screen.right() - 300, screen.top() + 20),
         QPoint(screen.right() + 1 - size.width(), screen.top() + 20)},
        {"top off", QPoint(screen.left() + 30, screen.top() - 60), QPoint(screen.left() + 30, screen.top())},
        {"bottom off", QPoint(screen.left() + 30, screen.bottom() - 200),
         QPoint(screen.left() + 30, screen.bottom() + 1 - size.height())},
        {"inside", QPoint(screen.left() + 20, screen.top() + 30), QPoint(screen.left() + 20, screen.top() + 30)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh folder, so the placement stored for one case is not seen by the
        // next.
        TMainWindowEnv env(QStringLiteral("EN"), -1);
        ASSERT_TRUE(env.Ok()) << env.Error();
        ASSERT_TRUE(TConfig(env.Dir().Dir()).SetMainWindowPlacement({QRect(c.Stored, size), false}));
        TFormMain& form = env.Create();
        EXPECT_EQ(form.geometry(), QRect(c.Expected, size));
        QRect login;
        // The callback runs when the login box opens. It records where the box lies, frame
        // included, and closes it with Escape.
        TModalAnswer<TFormLogin> driver([&](TFormLogin* dialog) {
            login = dialog->frameGeometry();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        form.show();
        // Waits until Escape has been answered and the main window has closed with it.
        ASSERT_TRUE(WaitFor([&] { return driver.Handled() && !form.isVisible(); }, 30000));
        EXPECT_TRUE(screen.contains(login)) << login.x() << "," << login.y();
    }
}
