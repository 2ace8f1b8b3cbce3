// A minimal window showing the registry's tiles for virtual tablets: the
// monitor runs as in the program (refresh and thumbnail timers), the view is a
// plain icon list over TDeviceListModel.
//
//   device_tiles [--tablets N] [--grab FILE]
#include "AdbTestEnv.h"
#include "device/Device.h"
#include "device/DeviceImage.h"
#include "device/DeviceModel.h"
#include "foundation/Lifecycle.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

// Starts virtual tablets with numbered model names and varied battery levels, runs a TDevice
// monitor over them and shows its list model as icons in a window, with a label counting the tiles
// on each list change. With --grab, the window is saved to FILE and the event loop quits once
// every tablet has sent a screenshot. After the loop ends, the monitor is stopped and the registry
// deleted.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"tablets", "Number of virtual tablets.", "N", "6"});
    parser.addOption({"grab", "Save the window to FILE once every tile has a screenshot, then quit.", "FILE"});
    parser.process(app);
    // A non-numeric value gives 0, which qMax raises to one tablet.
    const int tablets = qMax(1, parser.value("tablets").toInt());

    TAdbTestOptions options;
    options.Tablets = tablets;
    options.Customize = [](int i, TSimTabletProfile& profile) {
        profile.Model = QStringLiteral("Tab %1").arg(i + 1);
        // Battery levels stay within 20..99: tablet 0 gets 20, tablet 1 gets 33, tablet 6 gets 20
        // + 78 = 98.
        profile.BatteryLevel = 20 + (i * 13) % 80;
    };
    TAdbTestEnv env(options);
    if (!env.Ok()) {
        std::fprintf(stderr, "virtual tablets failed: %s\n", qPrintable(env.Error()));
        return 1;
    }

    QTemporaryDir thumbs;
    auto* device = new TDevice(thumbs.path());
    device->SetDeviceDefaultImage(CreateDefaultDeviceImage(TTileLanguage::English));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tiles"));
    auto* count = new QLabel(&window);
    auto* view = new QListView(&window);
    view->setViewMode(QListView::IconMode);
    view->setIconSize(QSize(kTileSize, kTileSize));
    view->setGridSize(QSize(210, 210));
    view->setResizeMode(QListView::Adjust);
    view->setMovement(QListView::Static);
    view->setModel(device->ListModel());
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    layout->addWidget(count);
    // Room for three columns and two rows of the 210-pixel grid plus margins: 670 x 480.
    window.resize(3 * 210 + 40, 2 * 210 + 60);
    QObject::connect(device, &TDevice::DeviceListChanged,
                     [&] { count->setText(QStringLiteral("%1 tablets").arg(device->ListModel()->rowCount())); });
    window.show();

    QSet<QString> withPicture;
    const QString grab = parser.value("grab");
    QObject::connect(device, &TDevice::DeviceImageChanged, [&](const QString& serial, const QImage&) {
        withPicture.insert(serial);
        // withPicture is a set, so a tablet's later screenshots do not count again; the grab waits
        // until each of the tablets has sent at least one.
        if (!grab.isEmpty() && withPicture.size() == tablets) {
            window.grab().save(grab);
            app.quit();
        }
    });
    device->StartMonitor();
    const int result = app.exec();

    // The closing flag is set before the monitor stops, and running workers get up to 30 s before
    // the registry is deleted.
    g_bClosing = true;
    device->StopMonitor();
    TRunningWorkers::WaitAll(std::chrono::seconds(30));
    delete device;
    return result;
}
