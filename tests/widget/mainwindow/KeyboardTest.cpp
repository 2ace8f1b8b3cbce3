// The main window worked from the keyboard: the selection, the task view, the refresh
// and the commands that open a dialog have the keys a desktop user expects, and the
// tool tips and the context menu name them.
#include "MainWindowTestUtil.h"

#include "ui/FormTaskView.h"
#include "ui/FormUninstallApp.h"
#include "ui/MenuEntry.h"
#include "ui/TitlePanel.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

using namespace mainwindowtest;

namespace {

QSet<QString> Ticked()
{
    const QStringList ids = g_Device->ListModel()->CheckedDeviceIds();
    return QSet<QString>(ids.begin(), ids.end());
}

}  // namespace

TEST(MainWindowKeys, TheRoomIsWorkedFromTheKeyboard)
{
    TMainWindowEnv env(QStringLiteral("EN"), 3);
    ASSERT_TRUE(env.Ok()) << env.Error();
    ASSERT_TRUE(env.StartWithTablets());
    TFormMain& form = env.Form();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // The keys work wherever the focus is in the window.
    QWidget* view = env.View();
    view->setFocus();
    const QStringList serials = env.Adb().Serials();
    const QSet<QString> all(serials.begin(), serials.end());

    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Ticked(), all);
    env.ClickTile(serials[0]);
    ASSERT_EQ(Ticked(), all - QSet<QString>{serials[0]});
    QTest::keyClick(view, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(Ticked(), QSet<QString>{serials[0]});
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(Ticked().isEmpty());

    // A command that opens a dialog: the uninstall dialog, for the ticked tablet.
    env.ClickTile(serials[1]);
    TModalAnswer<TFormUninstallApp> dialog([](TFormUninstallApp* d) { d->reject(); });
    QTest::keyClick(view, Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(dialog.Handled());
    EXPECT_EQ(g_TaskList.Count(), 0);

    // The offscreen platform has no window manager to give the window back its focus.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
    ASSERT_NE(TaskViewOf(form), nullptr);
    EXPECT_TRUE(WaitFor([&] { return TaskViewOf(form)->isVisible(); }));

    // Every key is named where the command is offered (the parts found by name).
    auto* selectAll = form.findChild<QPushButton*>(QStringLiteral("selectAllButton"));
    auto* refresh = form.findChild<QPushButton*>(QStringLiteral("refreshButton"));
    auto* install = form.findChild<TMenuEntry*>(QStringLiteral("installAppEntry"));
    auto* shutdown = form.findChild<TMenuEntry*>(QStringLiteral("shutdownEntry"));
    auto* menu = form.findChild<QMenu*>(QStringLiteral("deviceMenu"));
    ASSERT_TRUE(selectAll && refresh && install && shutdown && menu);
    EXPECT_EQ(selectAll->toolTip(), QStringLiteral("Select All (Ctrl+A)"));
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Refresh (F5)"));
    EXPECT_EQ(install->toolTip(), QStringLiteral("Install Apps (Ctrl+Shift+I)"));
    EXPECT_EQ(shutdown->toolTip(), shutdown->Text());
    QStringList menuKeys;
    for (QAction* action : menu->actions()) {
        if (!action->shortcut().isEmpty())
            menuKeys << action->shortcut().toString();
    }
    EXPECT_EQ(menuKeys, QStringList({"Ctrl+A", "Ctrl+I", "Ctrl+Shift+A", "F5"}));
}
