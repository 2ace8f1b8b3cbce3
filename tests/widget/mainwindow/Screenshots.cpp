// Renders the main window with twelve virtual tablets, in Chinese and in English,
// for people to look at (README, reviews):
//
//   mainwindow_screenshots <folder> [--all] [--states]
//
// writes main-cn.png and main-en.png; with --all also the window without tablets,
// with the task hint, with the language menu open, with the tiles' context menu and
// with a tool tip naming its key (both languages); with --states instead the
// tile of every tablet state in both languages (tile-states.png) and the window
// with tablets waiting for approval and not responding (main-states-cn.png,
// main-states-en.png). Runs on the offscreen platform unless QT_QPA_PLATFORM says
// otherwise (xvfb-run works too).
#include "MainWindowTestUtil.h"

#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "ui/UiStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>

#include "device/DeviceImage.h"
#include "ui/FormPreCheck.h"
#include "ui/FormTaskView.h"
#include "tasks/PreCheck.h"
#include "tasks/TaskReason.h"

#include <cstdio>

using namespace mainwindowtest;

namespace {

// Numbers the tablets 1 to n in their order, then opens the window with them.
bool NumberTabletsAndStart(TMainWindowEnv& env)
{
    QList<QPair<QString, QString>> numbers;
    for (int i = 0; i < env.Adb().Count(); ++i)
        numbers.append({env.Adb().Serial(i), QString::number(i + 1)});
    StoreDeviceNumbers(env.Dir().DbFile(), numbers);
    if (env.StartWithTablets())
        return true;
    std::fprintf(stderr, "the tablets did not appear\n");
    return false;
}

bool Save(QWidget* widget, const QString& file)
{
    QCoreApplication::processEvents();
    const bool ok = widget->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

// The window and an open popup (a menu, a tool tip) in one picture.
bool SaveWithPopup(TFormMain& form, QWidget* popup, const QString& file)
{
    QPixmap shot = form.grab();
    QPainter p(&shot);
    p.drawPixmap(form.mapFromGlobal(popup->pos()), popup->grab());
    p.end();
    const bool ok = shot.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

// The tiles' context menu (with the keys of the selection and refresh commands) and
// the select-all button's tool tip (with its key), each over the window.
bool SaveKeys(TMainWindowEnv& env, const QString& suffix, const QString& out)
{
    TFormMain& form = env.Form();
    const QPoint pos = env.TileRect(env.Adb().Serial(5)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, env.View()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(env.View()->viewport(), &event);
    auto* menu = form.findChild<QMenu*>(QStringLiteral("deviceMenu"));
    WaitFor([&] { return menu->isVisible(); }, 10000);
    bool ok = SaveWithPopup(form, menu, out + QStringLiteral("/main-%1-context-menu.png").arg(suffix));
    menu->close();
    auto* button = form.findChild<QPushButton*>(QStringLiteral("selectAllButton"));
    // Above the button: the picture is the window's.
    QToolTip::showText(button->mapToGlobal(QPoint(20, -40)), button->toolTip(), button);
    QWidget* tip = nullptr;
    WaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    tip = w;
            return tip != nullptr;
        },
        10000);
    ok = tip && SaveWithPopup(form, tip, out + QStringLiteral("/main-%1-tooltip.png").arg(suffix)) && ok;
    QToolTip::hideText();
    return ok;
}

// Waits until every tile shows a screenshot of its tablet (two thumbnail passes).
void WaitForThumbnails()
{
    QSignalSpy passes(g_Device, &TDevice::ImagePassFinished);
    WaitFor([&] { return passes.count() >= 2; }, 60000);
}

// Every state tile, Chinese above English, beside a ready tile's default picture.
bool SaveStateTiles(const QString& file)
{
    const TDeviceConnection states[] = {dcUnauthorized,  dcOffline,       dcRecovery, dcSideload,
                                        dcNoPermissions, dcNotResponding, dcOther};
    const int n = int(std::size(states));
    QImage sheet((n + 1) * (kTileSize + 10), 2 * (kTileSize + 10), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    int y = 0;
    for (const TTileLanguage language : {TTileLanguage::Chinese, TTileLanguage::English}) {
        const QImage background = CreateDefaultDeviceImage(language);
        p.drawImage(0, y, background);
        for (int i = 0; i < n; ++i) {
            TTileState state;
            state.Connection = states[i];
            state.AdbState = QStringLiteral("bootloader");
            state.UsbVendorId = 0x18d1;
            TTileTexts texts;
            texts.NumberText = QString::number(i + 1);
            texts.DeviceName = QStringLiteral("Simfarm-SimTab 10");
            texts.Battery = QStringLiteral("87");
            p.drawImage((i + 1) * (kTileSize + 10), y,
                        MakeStateTile(background, state, BuiltInTileStateTexts(language), texts));
        }
        y += kTileSize + 10;
    }
    p.end();
    const bool ok = sheet.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

// The window with six tablets: one waiting for approval, one that stopped answering.
int SaveStates(const QString& out)
{
    bool ok = SaveStateTiles(out + QStringLiteral("/tile-states.png"));
    TAdbTestOptions options;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        profile.Authorized = i != 1;
        profile.BatteryLevel = 100 - (i * 9) % 70;
    };
    TMainWindowEnv env(QStringLiteral("CN"), 6, options);
    if (!env.Ok() || !env.StartWithTablets()) {
        std::fprintf(stderr, "no tablets: %s\n", qPrintable(env.Error()));
        return 1;
    }
    g_Device->SetRequestLimits(1500, 1500);
    TFormMain& form = env.Form();
    form.resize(1059, 664);
    WaitForThumbnails();
    env.Adb().Tablet(4).SetHanging(true);
    WaitFor([&] { return !g_Device->GetDeviceById(env.Adb().Serial(4))->CanTakeBatch(); }, 60000);
    form.ActionSelectAllExecute();
    ok = Save(&form, out + QStringLiteral("/main-states-cn.png")) && ok;
    QSignalSpy applied(&form, &TFormMain::LanguageApplied);
    Part<QAction>(form, "englishAction")->trigger();
    WaitFor([&] { return applied.count() > 0; });
    WaitForThumbnails();
    ok = Save(&form, out + QStringLiteral("/main-states-en.png")) && ok;
    return ok ? 0 : 1;
}

// A room of a hundred tablets at 1920 x 1080: a batch under way on some of them (a
// step running, one waiting, two failed), two waiting for approval, low batteries;
// the three sizes of the device view in both languages, and the task view beside
// the main window.
int SaveRoom(const QString& out)
{
    const QStringList models = {QStringLiteral("SimTab 10"), QStringLiteral("SimTab 8 Lite"),
                                QStringLiteral("EduPad 11"), QStringLiteral("SimTab 10 Pro")};
    TAdbTestOptions options;
    options.ConnectTimeoutMs = 180000;
    options.Customize = [&](int i, TSimTabletProfile& profile) {
        profile.Model = models[i % models.size()];
        profile.BatteryLevel = 100 - (i * 37) % 97;
        profile.Authorized = i != 17 && i != 58;
    };
    TMainWindowEnv env(QStringLiteral("CN"), 100, options);
    if (!env.Ok()) {
        std::fprintf(stderr, "no tablets: %s\n", qPrintable(env.Error()));
        return 1;
    }
    if (!NumberTabletsAndStart(env))
        return 1;
    TFormMain& form = env.Form();
    form.setGeometry(0, 0, 1920, 1080);
    WaitForThumbnails();

    // A batch of five installs on tablets 3 to 12: most run their second step, tablet 7
    // waits for a free place, tablets 5 and 9 had a step fail.
    const int batch = 4242;
    for (int i = 2; i < 12; ++i) {
        QList<TStepPlan> steps;
        for (int k = 0; k < 5; ++k) {
            TStepPlan step;
            step.FileName = QStringLiteral("app%1.apk").arg(k + 1);
            step.TaskName = QStringLiteral("[%1] install app%2.apk").arg(i + 1).arg(k + 1);
            step.DeviceId = env.Adb().Serial(i);
            step.DeviceNo = i + 1;
            step.Kind = TStepKind::Install;
            steps.append(step);
        }
        const QList<TTaskHandle> handles = g_TaskList.PlanSteps(batch, steps);
        if (i == 6)
            continue;
        g_TaskList.StartTask(handles[0]);
        if (i == 4 || i == 8) {
            g_TaskList.FailTask(handles[0], TTaskEnd(TFailureReason::NoStorage,
                                                     QStringLiteral("Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"),
                                                     ReasonText(TFailureReason::NoStorage, TStepKind::Install)));
            if (i == 8) {
                for (int k = 1; k < 5; ++k) {
                    g_TaskList.StartTask(handles[k]);
                    g_TaskList.FinishTask(handles[k], true);
                }
                continue;
            }
        } else {
            g_TaskList.FinishTask(handles[0], true);
        }
        g_TaskList.StartTask(handles[1]);
    }
    form.UpdateTileActivities();
    for (int i : {20, 21, 22, 23, 30, 31})
        g_Device->ListModel()->setData(g_Device->ListModel()->index(g_Device->ListModel()->RowOf(env.Adb().Serial(i))),
                                       Qt::Checked, Qt::CheckStateRole);

    bool ok = true;
    const char* sizes[] = {"large", "compact", "list"};
    for (const char* language : {"cn", "en"}) {
        if (QString::fromLatin1(language) == QLatin1String("en")) {
            QSignalSpy applied(&form, &TFormMain::LanguageApplied);
            Part<QAction>(form, "englishAction")->trigger();
            WaitFor([&] { return applied.count() > 0; });
            WaitForThumbnails();
        }
        for (int size = tsLarge; size <= tsList; ++size) {
            form.SetTileSize(size);
            QCoreApplication::processEvents();
            ok = Save(&form,
                      out + QStringLiteral("/room-%1-%2.png").arg(QLatin1String(sizes[size]), QLatin1String(language)))
                 && ok;
        }
        // The task view beside the main window (the screen shows both).
        form.SetTileSize(tsCompact);
        form.setGeometry(0, 0, 1060, 1040);
        form.ActionTaskViewExecute();
        TFormTaskView* view = TaskViewOf(form);
        view->setGeometry(1070, 0, 850, 1040);
        WaitFor([&] { return view->isVisible(); });
        QCoreApplication::processEvents();
        QThread::msleep(300);
        QCoreApplication::processEvents();
        QPixmap screen(1920, 1080);
        screen.fill(QColor(60, 66, 72));
        QPainter p(&screen);
        p.drawPixmap(form.geometry().topLeft(), form.grab());
        p.drawPixmap(view->geometry().topLeft(), view->grab());
        p.end();
        const QString file = out + QStringLiteral("/room-taskview-%1.png").arg(QLatin1String(language));
        const bool saved = screen.save(file);
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(file));
        ok = saved && ok;
        view->hide();
        form.setGeometry(0, 0, 1920, 1080);

        // The check before an install of 120 MB on the ticked tablets and three low ones.
        QList<TDeviceInfo> copies;
        QHash<QString, QString> labels;
        for (int i : {20, 21, 22, 23, 30, 31, 13, 47, 89}) {
            copies.append(TDeviceInfo::CopyOf(g_Device->GetDeviceById(env.Adb().Serial(i))));
            labels.insert(env.Adb().Serial(i), QString::number(i + 1));
        }
        copies[1].Storage = QStringLiteral("/data 26139256 26100000 39256 100% /data");
        const qint64 bytes = 120LL * 1024 * 1024;
        const QList<TPreCheckIssue> issues = PreCheckDevices(copies, 15, bytes);
        TFormPreCheck box(issues, labels, int(copies.size()), bytes, 15, &form);
        box.show();
        QCoreApplication::processEvents();
        ok = Save(&box, out + QStringLiteral("/precheck-%1.png").arg(QLatin1String(language))) && ok;
        box.hide();
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: mainwindow_screenshots <folder> [--all]\n");
        return 2;
    }
    const QString out = args.at(1);
    const bool all = args.contains(QStringLiteral("--all"));
    QDir().mkpath(out);
    ApplyAppStyle(app);
    if (args.contains(QStringLiteral("--states")))
        return SaveStates(out);
    if (args.contains(QStringLiteral("--room")))
        return SaveRoom(out);

    bool ok = true;
    if (all) {
        TMainWindowEnv empty(QStringLiteral("CN"), 0);
        if (!empty.Ok() || !empty.ShowAndLogin()) {
            std::fprintf(stderr, "no window: %s\n", qPrintable(empty.Error()));
            return 1;
        }
        WaitFor([] { return g_Device && !g_Device->IsRefreshRunning() && g_Device->IsRefreshTimerActive(); });
        ok = Save(&empty.Form(), out + QStringLiteral("/main-cn-empty.png")) && ok;
    }

    const QStringList models = {QStringLiteral("SimTab 10"), QStringLiteral("SimTab 8 Lite"),
                                QStringLiteral("EduPad 11"), QStringLiteral("SimTab 10 Pro")};
    TAdbTestOptions options;
    options.Customize = [&](int i, TSimTabletProfile& profile) {
        profile.Model = models[i % models.size()];
        profile.BatteryLevel = 100 - (i * 7) % 80;
        profile.Release = QString::number(9 + i % 4);
    };
    TMainWindowEnv env(QStringLiteral("CN"), 12, options);
    if (!env.Ok()) {
        std::fprintf(stderr, "no tablets: %s\n", qPrintable(env.Error()));
        return 1;
    }
    if (!NumberTabletsAndStart(env))
        return 1;
    TFormMain& form = env.Form();
    form.resize(1059, 664);
    WaitForThumbnails();
    for (int i : {0, 1, 5})
        env.ClickTile(env.Adb().Serial(i));
    QTest::mouseMove(env.View()->viewport(),
                     TDeviceTileView::LocationHotSpot(env.TileRect(env.Adb().Serial(2))).center());
    ok = Save(&form, out + QStringLiteral("/main-cn.png")) && ok;
    if (all) {
        TModalScript script;
        script.AnswerMessage(idNo);
        form.ActionDeleteFileExecute();  // answered No: nothing runs
        QMetaObject::invokeMethod(
            &form, [&form] { form.ActionLanguageExecute(); }, Qt::QueuedConnection);
        WaitFor([&] { return Part<QMenu>(form, "languageMenu")->isVisible(); }, 10000);
        ok = SaveWithPopup(form, Part<QMenu>(form, "languageMenu"), out + QStringLiteral("/main-cn-menu.png")) && ok;
        Part<QMenu>(form, "languageMenu")->close();
        ok = SaveKeys(env, QStringLiteral("cn"), out) && ok;
    }

    QSignalSpy applied(&form, &TFormMain::LanguageApplied);
    Part<QAction>(form, "englishAction")->trigger();
    WaitFor([&] { return applied.count() > 0; });
    WaitForThumbnails();
    ok = Save(&form, out + QStringLiteral("/main-en.png")) && ok;
    if (all) {
        ok = SaveKeys(env, QStringLiteral("en"), out) && ok;
        form.resize(760, 520);
        ok = Save(&form, out + QStringLiteral("/main-en-small.png")) && ok;
    }
    return ok ? 0 : 1;
}
