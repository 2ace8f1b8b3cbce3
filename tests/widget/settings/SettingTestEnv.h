#pragma once
// What the main window sets up before the settings dialog opens, for tests that run
// without one: a throw-away program folder (Config.ini, language files, a fresh
// data.db, tools/), the database connection, g_Config, g_SrsLanguage, g_AppPaths,
// the library folders, an icon cache and an empty g_DeviceNumbers loaded from the
// database. Plus the waits and modal answers the tests need.
//
//   TSettingTestEnv env("EN");
//   ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
//   TFormSetting form;
//   form.m_strAppIconPath = env.AppIconPath();
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>

#include "ApkFixture.h"
#include "ProgramDirFixture.h"
#include "TestSupport.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class TSettingTestEnv
{
public:
    explicit TSettingTestEnv(const QString& language = QStringLiteral("CN"));
    ~TSettingTestEnv();
    TSettingTestEnv(const TSettingTestEnv&) = delete;
    TSettingTestEnv& operator=(const TSettingTestEnv&) = delete;

    bool Ok() const { return m_strError.isEmpty(); }
    QString Error() const { return m_strError; }

    const TProgramDirFixture& ProgramDir() const { return *m_Dir; }
    QString AppIconPath() const;
    // A scratch folder for files the tests build (APKs, files to import).
    QString WorkDir() const { return m_Work.path() + QLatin1Char('/'); }

    // Builds a real APK in the work folder; its path, or empty text (error filled).
    QString BuildApk(const testsupport::TApkSpec& spec, const QString& fileName, QString* error = nullptr) const;
    // A file of nBytes bytes in the work folder (subfolders created); its path.
    QString MakeFile(const QString& relativePath, qint64 nBytes) const;
    // Id of a new group, empty when it could not be added.
    static QString AddGroup(const QString& name);

private:
    std::unique_ptr<TProgramDirFixture> m_Dir;
    QTemporaryDir m_LocalData;
    QTemporaryDir m_Work;
    QString m_strError;
};

// Applies the program's look once per test program (screenshots, realistic sizes).
void EnsureAppStyle();

using testsupport::WaitFor;

// Acts on the next modal dialog of type T once it is open (its exec() runs the event
// loop that delivers the check). Gives up after the deadline; Handled() tells whether
// the dialog was met.
template <typename T>
class TModalAnswer
{
public:
    explicit TModalAnswer(std::function<void(T*)> act, int nTimeoutMs = 60000)
        : m_Timer(std::make_unique<QTimer>())
    {
        m_Elapsed.start();
        m_Timer->setInterval(5);
        QObject::connect(m_Timer.get(), &QTimer::timeout, [this, act, nTimeoutMs] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                m_Timer->stop();
                m_bHandled = true;
                act(dialog);
            } else if (m_Elapsed.elapsed() > nTimeoutMs) {
                m_Timer->stop();
            }
        });
        m_Timer->start();
    }
    bool Handled() const { return m_bHandled; }

private:
    std::unique_ptr<QTimer> m_Timer;
    QElapsedTimer m_Elapsed;
    bool m_bHandled = false;
};

// Saves a picture of the widget to $KESTRO_SETTING_SHOTS/<name>.png when that is set.
void MaybeSaveShot(QWidget* widget, const QString& name);
