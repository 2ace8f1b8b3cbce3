#pragma once
// What the main window sets up before the settings dialog opens, for tests that run
// without one: the shared widget-test environment plus an empty g_DeviceNumbers
// loaded from the database and the program's style. Plus the waits and modal
// answers the tests need.
//
//   TSettingTestEnv env("EN");
//   ASSERT_TRUE(env.Ok()) << env.Error().toStdString();
//   const std::unique_ptr<TFormSetting> form = env.OpenForm();
#include <QString>

#include <memory>
#include <ostream>

#include "ApkFixture.h"
#include "ui/FormSetting.h"
#include "ModalAnswer.h"
#include "WidgetTestEnv.h"

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class TSettingTestEnv : public TWidgetTestEnv
{
public:
    explicit TSettingTestEnv(const QString& language = QStringLiteral("CN"));
    ~TSettingTestEnv() override;

    // Builds a real APK in the work folder; its path, or empty text (error filled).
    QString BuildApk(const testsupport::TApkRecipe& recipe, const QString& fileName, QString* error = nullptr) const;
    // A file of nBytes bytes in the work folder (subfolders created); its path.
    QString MakeFile(const QString& relativePath, qint64 nBytes) const;
    // The settings dialog as the main window opens it (icon folder set), shown.
    std::unique_ptr<TFormSetting> OpenForm() const;
};

using testsupport::WaitFor;

// Saves a picture of the widget to $KESTRO_SETTING_SHOTS/<name>.png when that is set.
void MaybeSaveShot(QWidget* widget, const QString& name);
