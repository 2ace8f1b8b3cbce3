#pragma once
// Helpers of the main-window tests: a program folder of its own with private
// screenshot and icon folders, the real window on the offscreen platform, the
// login answered through the real login dialog, modal dialogs driven the way
// the operator would, and waiting on the event loop.
#include "AdbTestEnv.h"
#include "ApkFixture.h"
#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "data/DbMain.h"
#include "device/Device.h"
#include "device/DeviceModel.h"
#include "ui/DeviceTileView.h"
#include "ui/FormLogin.h"
#include "ui/FormMain.h"
#include "ui/FormTaskView.h"
#include "foundation/Lifecycle.h"
#include "ui/MenuEntry.h"
#include "ModalAnswer.h"
#include "app/ProgramContext.h"
#include "ProgramDirFixture.h"
#include "tasks/TaskList.h"
#include "TestSupport.h"
#include "ui/TitlePanel.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Texts in failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& text)
{
    return os << text.toStdString();
}

namespace mainwindowtest {

using testsupport::TScopedEnv;
using testsupport::WaitFor;
using testsupport::WaitWorkersEnded;

// A part of the main window, found by its object name.
template <class T>
T* Part(const QObject& form, const char* name)
{
    return form.findChild<T*>(QLatin1String(name));
}

// An entry of the menu column (TFormMain::TMenu).
inline TMenuEntry* MenuEntryOf(const QObject& form, int menu)
{
    static const char* const names[TFormMain::mnCount] = {"installAppEntry", "uninstallAppEntry", "sendFileEntry",
                                                          "recycleEntry", "shutdownEntry"};
    return menu >= 0 && menu < TFormMain::mnCount ? Part<TMenuEntry>(form, names[menu]) : nullptr;
}

// A size button of the status line (TTileSize).
inline QAbstractButton* TileSizeButtonOf(const QObject& form, int size)
{
    return form.findChild<QAbstractButton*>(QStringLiteral("tileSize%1").arg(size));
}

// The task view, once opened (it stays until the main window closes).
inline TFormTaskView* TaskViewOf(const QObject& form)
{
    return form.findChild<TFormTaskView*>();
}

// Stores hand-given tablet numbers in a program folder's database before the window opens.
inline bool StoreDeviceNumbers(const QString& dbFile, const QList<QPair<QString, QString>>& numbers)
{
    if (!g_Db.ConnectDb(dbFile))
        return false;
    bool ok = true;
    for (const auto& n : numbers)
        ok = SaveDeviceNumber(n.first, n.second) && ok;
    g_Db.DisconnectDb();
    return ok;
}

// Builds a real APK and imports it into the running program's app library the way
// the settings dialog does (copied under its name, added, stored as "[name].apk").
inline QString ImportApk(const testsupport::TApkRecipe& recipe, const QString& apkName, const QString& buildDir)
{
    QString error;
    const QString built = testsupport::BuildApk(recipe, buildDir, apkName, &error);
    if (built.isEmpty())
        return error;
    const QString copied = g_AppPaths.AppLibraryDir + apkName;
    if (!QFile::copy(built, copied))
        return QStringLiteral("cannot copy into the library: ") + copied;
    if (!AddApp(QStringLiteral("0"), apkName, g_AppPaths.AppIconPath))
        return QStringLiteral("AddApp refused ") + apkName;
    if (!QFile::rename(copied, g_AppPaths.AppLibraryDir + MakeStoreFileName(apkName)))
        return QStringLiteral("cannot store ") + apkName;
    return QString();
}

// Types a password into the login dialog and presses Enter there.
inline void EnterPassword(TFormLogin* login, const QString& password)
{
    login->PasswordEdit()->setText(password);
    QTest::keyClick(login->PasswordEdit(), Qt::Key_Return);
}

// The program as the operator meets it: its own program folder, its own screenshot
// and icon folders (TMPDIR, XDG_RUNTIME_DIR, XDG_CACHE_HOME, XDG_DATA_HOME),
// optionally virtual tablets behind a private adb server, and the main window.
class TMainWindowEnv
{
public:
    // nTablets < 0: no adb server (for tests that never log in; a login starts the
    // monitor, whose adb must talk to a private server).
    explicit TMainWindowEnv(const QString& language = QStringLiteral("EN"), int nTablets = 0,
                            const TAdbTestOptions& options = {})
        : m_Dir(language),
          m_Tmp("TMPDIR", m_Private.path().toUtf8() + "/tmp"),
          m_Data("XDG_DATA_HOME", m_Private.path().toUtf8() + "/data"),
          m_Runtime("XDG_RUNTIME_DIR", m_Private.path().toUtf8() + "/run"),
          m_Cache("XDG_CACHE_HOME", m_Private.path().toUtf8() + "/cache")
    {
        QDir().mkpath(m_Private.path() + QStringLiteral("/tmp"));
        QDir().mkpath(m_Private.path() + QStringLiteral("/data"));
        QDir().mkpath(m_Private.path() + QStringLiteral("/run"));
        QFile::setPermissions(m_Private.path() + QStringLiteral("/run"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (nTablets >= 0) {
            TAdbTestOptions o = options;
            o.Tablets = nTablets;
            m_Adb = std::make_unique<TAdbTestEnv>(o);
        }
        g_TaskList.Clear();
    }
    ~TMainWindowEnv()
    {
        m_Form.reset();
        m_Program.reset();
        WaitWorkersEnded();
        m_Adb.reset();
    }

    bool Ok() const { return m_Dir.Ok() && (!m_Adb || m_Adb->Ok()); }
    QString Error() const { return !m_Dir.Ok() ? m_Dir.Error() : m_Adb ? m_Adb->Error() : QString(); }

    TProgramDirFixture& Dir() { return m_Dir; }
    TAdbTestEnv& Adb() { return *m_Adb; }
    QString PrivateDir() const { return m_Private.path(); }

    // Starts the program and creates its window (without showing it); a window made
    // before goes first, with its program.
    TFormMain& Create()
    {
        m_Form.reset();
        m_Program.reset();
        m_Program = std::make_unique<TProgramContext>(m_Dir.Dir());
        m_Program->Start();
        m_Form = std::make_unique<TFormMain>(*m_Program);
        return *m_Form;
    }
    TFormMain& Form() { return *m_Form; }
    void DestroyForm() { m_Form.reset(); }

    // Shows the window and answers the login dialog with the password as typed.
    // Returns the window's logged-in state once the dialog has closed.
    bool ShowAndLogin(const QString& password = QStringLiteral("416203"))
    {
        if (!m_Form)
            Create();
        TModalAnswer<TFormLogin> driver([password](TFormLogin* login) { EnterPassword(login, password); });
        m_Form->show();
        WaitFor([&] { return driver.Handled() && !QApplication::activeModalWidget(); }, 30000);
        return m_Form->IsLoggedIn();
    }

    // Logs in and waits until every virtual tablet has its tile.
    bool StartWithTablets()
    {
        if (!ShowAndLogin())
            return false;
        const int n = m_Adb ? m_Adb->Count() : 0;
        return WaitFor([&] { return g_Device && g_Device->ListModel()->rowCount() == n; }, 60000);
    }

    TDeviceListModel* Model() const { return g_Device ? g_Device->ListModel() : nullptr; }
    TDeviceTileView* View() const { return Part<TDeviceTileView>(*m_Form, "deviceView"); }
    // Viewport rectangle of a tablet's tile.
    QRect TileRect(const QString& serial) const
    {
        const int row = Model()->RowOf(serial);
        return row < 0 ? QRect() : View()->visualRect(Model()->index(row));
    }
    void Click(const QPoint& viewportPos)
    {
        QTest::mouseMove(View()->viewport(), viewportPos);
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, Qt::NoModifier, viewportPos);
    }
    void ClickTile(const QString& serial)
    {
        const QRect r = TileRect(serial);
        Click(TDeviceTileView::PictureRect(r).topLeft() + QPoint(60, 40));
    }
    bool IsTicked(const QString& serial) const
    {
        const int row = Model()->RowOf(serial);
        return row >= 0 && Model()->Tile(row).Checked;
    }

private:
    QTemporaryDir m_Private;
    TProgramDirFixture m_Dir;
    TScopedEnv m_Tmp;
    TScopedEnv m_Data;
    TScopedEnv m_Runtime;
    TScopedEnv m_Cache;
    std::unique_ptr<TAdbTestEnv> m_Adb;
    std::unique_ptr<TProgramContext> m_Program;
    std::unique_ptr<TFormMain> m_Form;
};

}  // namespace mainwindowtest
