/*
 * Extends the widget-test environment for the settings dialog. Once the base has started the
 * program, the device-number table is emptied and reloaded from the database, and the program's
 * style is applied once per process. The destructor empties the table again, so numbers do not
 * carry into the next environment. The other methods build APKs and plain files in the work
 * folder, and open the dialog with the icon folder set as the main window sets it.
 */
#include "SettingTestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/AppBusiness.h"
#include "usb/DeviceNumbers.h"

TSettingTestEnv::TSettingTestEnv(const QString& language) : TWidgetTestEnv(language)
{
    if (!Ok())
        return;
    // Clear() comes before the load so that numbers left by an earlier environment in the same
    // process do not mix with this database's numbers.
    g_DeviceNumbers.Clear();
    LoadDeviceNumbers();
    EnsureAppStyle();
}

TSettingTestEnv::~TSettingTestEnv()
{
    g_DeviceNumbers.Clear();
}

QString TSettingTestEnv::BuildApk(const testsupport::TApkRecipe& recipe, const QString& fileName, QString* error) const
{
    return testsupport::BuildApk(recipe, WorkDir(), fileName, error);
}

QString TSettingTestEnv::MakeFile(const QString& relativePath, qint64 nBytes) const
{
    const QString path = WorkDir() + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The file holds nBytes copies of 'k'. With nBytes 0 it is created empty. An empty path is
    // returned only when the file cannot be opened.
    file.write(QByteArray(nBytes, 'k'));
    return path;
}

void MaybeSaveShot(QWidget* widget, const QString& name)
{
    SaveShotIfAsked("KESTRO_SETTING_SHOTS", widget, name);
}

std::unique_ptr<TFormSetting> TSettingTestEnv::OpenForm() const
{
    auto form = std::make_unique<TFormSetting>();
    form->m_strAppIconPath = AppIconPath();
    form->show();
    return form;
}
