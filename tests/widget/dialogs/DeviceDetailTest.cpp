// The device detail dialog against a virtual tablet through the real adb.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "AdbTestEnv.h"
#include "ui/AppPaths.h"
#include "ui/CheckListPanel.h"
#include "device/DeviceAdb.h"
#include "usb/DeviceNumbers.h"
#include "DialogTestEnv.h"
#include "ui/FormDeviceDetailed.h"
#include "foundation/Lifecycle.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/widgets/ModalScript.h"
#include "foundation/SrsLanguage.h"
#include "tasks/TaskList.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"
#include "tasks/BatchPlans.h"

namespace {

// All four live on the simulated tablet; SetUp imports only the first two into the library, so the
// other two have no library entry.
const QStringList kPackages = {"com.example.chess", "com.example.notes", "org.other.tool", "com.example.bare"};

class DeviceDetail : public ::testing::Test
{
protected:
    // The application style is set once for the whole suite.
    static void SetUpTestSuite() { EnsureAppStyle(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_Env.Ok()) << m_Env.Error().toStdString();
        TAdbTestOptions options;
        // Release 11 and battery level 64 are what the release and battery labels show later.
        options.Profile.Packages = kPackages;
        options.Profile.Release = "11";
        options.Profile.BatteryLevel = 64;
        m_Adb = std::make_unique<TAdbTestEnv>(options);
        ASSERT_TRUE(m_Adb->Ok()) << m_Adb->Error().toStdString();

        // The library knows two of the tablet's apps; one of them has an icon.
        const QString games = m_Env.AddGroup("Games");
        // Chess has an icon at density 160 and Notes has none; both are put into the group
        // "Games".
        for (const auto& [package, label, version, icons, apk] :
             {std::tuple{"com.example.chess", "Chess", "2.1", QList<int>{160}, "chess.apk"},
              std::tuple{"com.example.notes", "Notes", "1.0", QList<int>{}, "notes.apk"}}) {
            testsupport::TApkRecipe recipe;
            recipe.Package = package;
            recipe.Label = label;
            recipe.VersionName = version;
            recipe.IconDensities = icons;
            const QString error = m_Env.ImportApk(recipe, apk, games);
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        }

        // The record as the refresh pass fills it.
        m_Device = std::make_shared<TDeviceInfo>();
        m_Device->DeviceId = m_Adb->Serial(0);
        m_Device->DeviceNo = 7;
        // The record's number and the number table both say 7, which shows up in the number label
        // and in the uninstall prompt.
        g_DeviceNumbers.Set({m_Device->DeviceId, "7"});
        m_Device->Model = "SimTab 10";
        m_Device->Vendor = "Simfarm";
        m_Device->DeviceName = "Simfarm-SimTab 10";
        m_Device->AndroidVer = "11";
        m_Device->Battery = "64";
        // As a worked number, 4018000 / 1048576 ≈ 3.83 and 26139256 / 1048576 ≈ 24.93, the two
        // values in the storage label.
        m_Device->Storage = "4018000 / 26139256";  // 1K blocks, as toybox df counts
    }

    void TearDown() override
    {
        // Workers of dialogs closed early end before the tablets go.
        TRunningWorkers::WaitAll(std::chrono::seconds(60));
        m_Adb.reset();
        // Clearing the numbers keeps tablet 7 from carrying into the next test.
        g_DeviceNumbers.Clear();
    }

    void Open(TFormDeviceDetailed& dlg)
    {
        // The record and the icon folder are assigned before open(); the test waits until the
        // window is exposed before touching it.
        dlg.m_DeviceInfo = m_Device;
        dlg.m_strAppIconPath = m_Env.AppIconPath();
        dlg.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    static QStringList Column(TFormDeviceDetailed& dlg, int nColumn)
    {
        QStringList cells;
        // Reads one column over all rows in display order: column 0 is the caption, 1 the version,
        // 2 the package.
        for (int n = 0; n < dlg.AppList()->RowCount(); ++n)
            cells << dlg.AppList()->Cell(n, nColumn);
        return cells;
    }

    TDialogTestEnv m_Env{"EN"};
    std::unique_ptr<TAdbTestEnv> m_Adb;
    TDeviceInfoPtr m_Device;
};

TEST_F(DeviceDetail, ShowsTheRecordAndListsTheTabletsAppsWithLibraryLabels)
{
    const QLocale previous;
    // The C locale fixes the decimal point in the storage label; the previous locale is kept and
    // restored once the labels are checked.
    QLocale::setDefault(QLocale::c());
    TFormDeviceDetailed dlg;
    Open(dlg);
    EXPECT_EQ(dlg.size(), QSize(794, 571));
    EXPECT_EQ(dlg.TitlePanel()->Caption(), g_SrsLanguage->DevDetailTitle());
    EXPECT_EQ(dlg.NameMemo()->toPlainText(), "Simfarm-SimTab 10");
    EXPECT_TRUE(dlg.NameMemo()->isReadOnly());
    // Number and serial tell this tablet from identical ones; the serial is whole.
    EXPECT_EQ(dlg.NumberLabel()->text(), "Number: 7");
    EXPECT_EQ(dlg.SerialLabel()->text(), "Serial:\n" + m_Device->DeviceId);
    EXPECT_EQ(dlg.SerialLabel()->toolTip(), m_Device->DeviceId);
    EXPECT_EQ(dlg.VendorLabel()->text(), "Brand: Simfarm");
    EXPECT_EQ(dlg.ReleaseLabel()->text(), "Release: 11");
    EXPECT_EQ(dlg.BatteryLabel()->text(), QString::fromUtf8("Battery：64%"));
    EXPECT_EQ(dlg.StorageLabel()->text(), QString::fromUtf8("Storage：3.83G / 24.93G"));
    QLocale::setDefault(previous);
    EXPECT_EQ(dlg.AppManageEntry()->Text(), g_SrsLanguage->DevDetailAppManage());
    // Its label is whole, not cut short.
    QFont bold = dlg.AppManageEntry()->font();
    bold.setBold(true);
    EXPECT_GE(dlg.AppManageEntry()->LabelRect().width(),
              QFontMetrics(bold).horizontalAdvance(dlg.AppManageEntry()->Text()));
    EXPECT_EQ(dlg.UninstallButton()->text(), g_SrsLanguage->DevDetailBtnUninstallApp());
    EXPECT_EQ(dlg.AppList()->HeaderCaption(), g_SrsLanguage->DevDetailAllApp());

    // WaitFor polls until the app list has been read; only then is the busy indicator gone and
    // uninstall enabled.
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsLoading(); }));
    EXPECT_FALSE(dlg.BusyIndicator()->isVisible());
    EXPECT_TRUE(dlg.UninstallButton()->isEnabled());
    // In the tablet's order; the library's label and version where it has the app.
    ASSERT_EQ(Column(dlg, 2).size(), kPackages.size());
    QStringList listed;
    // A separate adb client asks the tablet directly, and the rows must follow the order it
    // returns.
    for (const TAppInfo& app : TAdbClient(g_AppPaths.ProgramDir, g_AppPaths.PathName).GetAppList(m_Adb->Serial(0)))
        listed << app.PackageName;
    EXPECT_EQ(Column(dlg, 2), listed);
    const QStringList packages = Column(dlg, 2);
    EXPECT_EQ(QSet<QString>(packages.begin(), packages.end()), QSet<QString>(kPackages.begin(), kPackages.end()));
    for (int n = 0; n < dlg.AppList()->RowCount(); ++n) {
        const QString package = dlg.AppList()->Cell(n, 2);
        SCOPED_TRACE(package.toStdString());
        const QString caption = dlg.AppList()->Cell(n, 0);
        const QString version = dlg.AppList()->Cell(n, 1);
        if (package == "com.example.chess") {
            EXPECT_EQ(caption, "Chess");
            EXPECT_EQ(version, "2.1");
            // Chess's icon comes from the library: the pixel at (16, 16) has the colour of its
            // density-160 icon.
            EXPECT_EQ(RowIconImage(dlg.AppList(), n).pixelColor(16, 16), testsupport::ApkIconColor(160));
        } else if (package == "com.example.notes") {
            EXPECT_EQ(caption, "Notes");
            EXPECT_EQ(version, "1.0");
            // Notes is in the library but has no icon, so it gets the default app icon.
            EXPECT_EQ(RowIconImage(dlg.AppList(), n), IconImage(UiIcon(TUiIcon::DefaultApp)));
        } else {
            EXPECT_EQ(caption, package);  // not in the library
            EXPECT_EQ(version, "");
            EXPECT_EQ(RowIconImage(dlg.AppList(), n), IconImage(UiIcon(TUiIcon::DefaultApp)));
        }
    }
    QTreeWidget* view = dlg.AppList()->List();
    // The caption column is 550 wide, and the package column stays hidden.
    EXPECT_EQ(view->columnWidth(0), 550);
    EXPECT_TRUE(view->isColumnHidden(2));
    // The tablet was asked for its own apps only.
    bool bAsked = false;
    // Some single command must contain "pm", "list" and "-3" together.
    for (const QString& command : m_Adb->Tablet(0).CommandLog())
        bAsked = bAsked || (command.contains("pm") && command.contains("list") && command.contains("-3"));
    EXPECT_TRUE(bAsked);
    MaybeSaveShot(&dlg, "dialog-device-detail-en");
}

TEST_F(DeviceDetail, UninstallRequestCarriesTheTickedPackagesAsAQueuedCall)
{
    TFormDeviceDetailed dlg;
    Open(dlg);
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsLoading(); }));
    ASSERT_EQ(dlg.AppList()->RowCount(), 4);

    QList<std::pair<TDeviceInfoPtr, QStringList>> requests;
    QObject receiver;
    // With a queued connection the lambda runs only when the event loop delivers the call, so a
    // request shows up after events are processed, not during the click.
    QObject::connect(
        &dlg, &TFormDeviceDetailed::UninstallDeviceApp, &receiver,
        [&](TDeviceInfoPtr device, QStringList packages) {
            requests.append({device, packages});
        },
        Qt::QueuedConnection);

    // Nothing ticked: a notice and no request.
    {
        // TModalScript records each message box the dialog raises and gives the scripted answer;
        // each scope checks only its own boxes.
        TModalScript script;
        QTest::mouseClick(dlg.UninstallButton(), Qt::LeftButton);
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text, g_SrsLanguage->DevDetailPromptPleaseSelUninstallApp());
        EXPECT_EQ(script.Requests()[0].Flags, 64);
    }
    // Answered No: rows and ticks stay, no request.
    ClickRowBox(dlg.AppList(), 1);
    ClickRowBox(dlg.AppList(), 3);
    // The packages of rows 1 and 3 are saved now, because answering Yes removes those rows.
    const QStringList ticked = {dlg.AppList()->Cell(1, 2), dlg.AppList()->Cell(3, 2)};
    {
        TModalScript script;
        script.AnswerMessage(idNo);
        QTest::mouseClick(dlg.UninstallButton(), Qt::LeftButton);
        ASSERT_EQ(script.Requests().size(), 1);
        EXPECT_EQ(script.Requests()[0].Text,
                  "Uninstall the 2 selected apps from tablet 7 (" + m_Device->DeviceId + ")?");
        EXPECT_EQ(script.Requests()[0].Flags, 36);
        EXPECT_EQ(dlg.AppList()->RowCount(), 4);
        EXPECT_EQ(dlg.AppList()->CheckedRows(), QList<int>({1, 3}));
    }
    // Running the event loop here would deliver any queued request, so an empty list proves No
    // posted nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests.isEmpty());

    // Yes: both rows go at once; the request arrives later, through the event loop.
    TModalScript script;
    script.AnswerMessage(idYes);
    QTest::mouseClick(dlg.UninstallButton(), Qt::LeftButton);
    // Yes removes both ticked rows before the click returns, and the counter drops to 0.
    EXPECT_EQ(dlg.AppList()->RowCount(), 2);
    EXPECT_EQ(dlg.AppList()->CounterText(), "Selected 0");  // no count of rows that are gone
    EXPECT_FALSE(Column(dlg, 2).contains(ticked[0]));
    EXPECT_FALSE(Column(dlg, 2).contains(ticked[1]));
    // m_PackageList holds the ticked packages in row order.
    EXPECT_EQ(dlg.m_PackageList, ticked);
    EXPECT_TRUE(requests.isEmpty());
    // The dialog's own list changing afterwards does not change the request.
    dlg.m_PackageList.clear();
    ASSERT_TRUE(WaitFor([&] { return !requests.isEmpty(); }));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].first, m_Device);
    EXPECT_EQ(requests[0].second, ticked);
    EXPECT_TRUE(dlg.isVisible());

    // What the main window makes of it: a one-tablet uninstall batch.
    g_TaskList.Clear();
    bool bFinished = false;
    // An uninstall order for the requested packages, run on the requested tablet alone through a
    // fresh adb client.
    auto* batch = CreateBatch(TBatchOrder(TStepKind::Uninstall, requests[0].second, 10), TDeviceList{requests[0].first},
                              TAdbClient(g_AppPaths.ProgramDir, g_AppPaths.PathName));
    batch->SetFinished([&](std::unique_ptr<TDeviceList>) { bFinished = true; });
    batch->Start();
    // The wait needs both the finished callback and two task rows, for up to 60 seconds.
    ASSERT_TRUE(WaitFor([&] { return bFinished && g_TaskList.Count() == 2; }, 60000));
    const QList<TTaskInfo> tasks = TaskRows();
    // The task rows follow the package order of the request.
    EXPECT_EQ(tasks[0].FileName, ticked[0]);
    EXPECT_EQ(tasks[1].FileName, ticked[1]);
    for (const TTaskInfo& task : tasks)
        EXPECT_TRUE(task.Succeeded) << task.FailureDetail.toStdString();
    const QStringList left = m_Adb->Tablet(0).Packages();
    EXPECT_FALSE(left.contains(ticked[0]));
    EXPECT_FALSE(left.contains(ticked[1]));
    // 4 − 2 = 2 packages are left on the tablet.
    EXPECT_EQ(left.size(), 2);
}

TEST_F(DeviceDetail, ShowsItIsLoadingAndMayCloseBeforeTheListArrives)
{
    TSimTiming slow;
    // Every pm command takes 1500 ms on the tablet, so the list is still loading when it is
    // checked right after open.
    slow.CommandLatencyMs.insert("pm", 1500);
    m_Adb->Tablet(0).SetTiming(slow);
    {
        TFormDeviceDetailed dlg;
        Open(dlg);
        EXPECT_TRUE(dlg.IsLoading());
        EXPECT_TRUE(dlg.BusyIndicator()->isVisible());
        EXPECT_FALSE(dlg.UninstallButton()->isEnabled());
        EXPECT_EQ(dlg.AppList()->RowCount(), 0);
        // The window answers meanwhile: nothing on this thread waits for adb.
        QTest::mouseClick(dlg.AppList()->SelectAllBox(), Qt::LeftButton);
        MaybeSaveShot(&dlg, "dialog-device-detail-loading-en");
        ASSERT_TRUE(WaitFor([&] { return !dlg.IsLoading(); }));
        EXPECT_EQ(dlg.AppList()->RowCount(), 4);
        EXPECT_FALSE(dlg.EmptyNotice()->isVisible());
    }
    // Closed and destroyed while adb is still reading: the late answer goes nowhere.
    {
        // The dialog is made on the heap so it can be deleted while the read is still running.
        auto* dlg = new TFormDeviceDetailed;
        QPointer<TFormDeviceDetailed> guard(dlg);
        Open(*dlg);
        ASSERT_TRUE(dlg->IsLoading());
        // Escape closes the dialog before the list arrives.
        QTest::keyClick(dlg, Qt::Key_Escape);
        EXPECT_EQ(dlg->result(), 2);
        delete dlg;
    }
    // All workers must end, within 30 seconds, before the tablets are torn down.
    ASSERT_TRUE(TRunningWorkers::WaitAll(std::chrono::seconds(30)));
    QTest::qWait(100);  // the finished worker's queued calls are delivered (to nobody)
}

TEST_F(DeviceDetail, AnEmptyListSaysWhetherTheTabletHasNoAppsOrCouldNotBeRead)
{
    const struct
    {
        const char* Name;
        const char* Language;
        bool Failing;
        const char* Notice;
    } cases[] = {
        {"no-apps-en", "EN", false, "No apps are installed on this device."},
        {"unread-en", "EN", true, "Could not read the apps on this device. Check that it is still connected."},
        {"no-apps-cn", "CN", false, "这台设备上没有安装App。"},
        {"unread-cn", "CN", true, "无法读取设备上的App，请检查设备是否仍然连接。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        m_Env.SetLanguage(c.Language);
        // The tablet has no packages; SetFailing decides whether the read itself fails, which
        // picks the notice.
        m_Adb->Tablet(0).SetPackages({});
        m_Adb->Tablet(0).SetFailing(c.Failing);
        TFormDeviceDetailed dlg;
        Open(dlg);
        EXPECT_FALSE(dlg.EmptyNotice()->isVisible());  // not while reading
        // The wait allows up to 90 seconds here.
        ASSERT_TRUE(WaitFor([&] { return !dlg.IsLoading(); }, 90000));
        EXPECT_EQ(dlg.AppList()->RowCount(), 0);
        // The counter shows the selected-count text formatted with 0.
        EXPECT_EQ(dlg.AppList()->CounterText(), FormatText(g_SrsLanguage->DevDetailSelAppCount(), 0));
        EXPECT_TRUE(dlg.EmptyNotice()->isVisible());
        EXPECT_EQ(dlg.EmptyNotice()->text(), QString::fromUtf8(c.Notice));
        // The notice is laid exactly over the list's viewport.
        EXPECT_EQ(dlg.EmptyNotice()->geometry(), dlg.AppList()->List()->viewport()->rect());
        MaybeSaveShot(&dlg, QStringLiteral("dialog-device-detail-") + c.Name);
    }
}

TEST_F(DeviceDetail, ChineseTexts)
{
    m_Env.SetLanguage("CN");
    TFormDeviceDetailed dlg;
    Open(dlg);
    // The Chinese battery label uses the same full-width colon as the English one.
    EXPECT_EQ(dlg.BatteryLabel()->text(), QString::fromUtf8("电量：64%"));
    ASSERT_TRUE(WaitFor([&] { return !dlg.IsLoading(); }));
    // The first row is ticked so the saved shot shows a ticked box.
    ClickRowBox(dlg.AppList(), 0);
    MaybeSaveShot(&dlg, "dialog-device-detail-cn");
}

}  // namespace
