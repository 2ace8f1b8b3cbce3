// Renders every page of the settings dialog, filled with a small library, in
// Chinese and in English, for people to look at:
//   settings_shots <folder>      (writes settings-<lang>-<page>.png)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

#include "AppBusiness.h"
#include "AppPaths.h"
#include "CheckListPanel.h"
#include "Device.h"
#include "DeviceModel.h"
#include "DeviceNumbers.h"
#include "FormSetting.h"
#include "MenuEntry.h"
#include "ModalScript.h"
#include "SettingPageApp.h"
#include "SettingPageDeviceNo.h"
#include "SettingPageFile.h"
#include "SettingPageGroup.h"
#include "SettingPagePassword.h"
#include "SettingTestEnv.h"
#include "SrsFunction.h"

namespace {

const char* const kPageNames[] = {"apps", "groups", "files", "options", "password", "numbers"};

bool FillLibrary(TSettingTestEnv& env, const QString& lang)
{
    const QString maths = TSettingTestEnv::AddGroup(lang == "CN" ? QString::fromUtf8("数学") : "Maths");
    const QString reading = TSettingTestEnv::AddGroup(lang == "CN" ? QString::fromUtf8("语文阅读") : "Reading");
    struct TApp
    {
        const char* File;
        const char* Package;
        const char* Label;
        int Density;
        QString Group;
    };
    const QList<TApp> apps = {
        {"math-trainer.apk", "com.kestro.math", "Math Trainer", 160, maths},
        {"geometry 3.2.apk", "com.kestro.geometry", "Geometry", 240, maths},
        {"reader.apk", "com.kestro.reader", "Reader", 320, reading},
        {"word-cards-english-vocabulary-builder.apk", "com.kestro.words", "Word Cards", 0, reading},
        {"clock.apk", "com.kestro.clock", "Clock", 480, "0"},
    };
    for (const TApp& app : apps) {
        testsupport::TApkRecipe recipe;
        recipe.Package = app.Package;
        recipe.Label = app.Label;
        if (app.Density)
            recipe.IconDensities = {app.Density};
        const QString built = env.BuildApk(recipe, app.File);
        if (built.isEmpty() || !QFile::copy(built, g_AppPaths.AppLibraryDir + app.File)
            || !AddApp(app.Group, app.File, env.AppIconPath()))
            return false;
    }
    const QList<QPair<QString, QString>> files = {
        {QString::fromUtf8("第三单元 课文朗读.mp3"), FormatFileSize(3481272)},
        {"lesson-plan.docx", FormatFileSize(48213)},
        {"Unit 3", "0"},
        {"timetable.xlsx", FormatFileSize(9120)},
        {"photos.zip", FormatFileSize(81234567)},
        {"handbook.pdf", FormatFileSize(1503021)},
    };
    for (const auto& file : files)
        AddFileRecord(file.first, file.second);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings_shots <folder>\n");
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    int nFailed = 0;
    for (const QString& lang : {QStringLiteral("CN"), QStringLiteral("EN")}) {
        TSettingTestEnv env(lang);
        if (!env.Ok() || !FillLibrary(env, lang)) {
            std::fprintf(stderr, "cannot set up %s: %s\n", qPrintable(lang), qPrintable(env.Error()));
            return 1;
        }
        QTemporaryDir thumbs;
        TDevice device(thumbs.path());
        const QStringList serials = {"R52N70ABCDE", "HT7A1B2C3D4", "emulator-5554", "0123456789ABCDEF"};
        const QStringList numbers = {"3", "1", "", "12"};
        for (int n = 0; n < serials.size(); ++n) {
            if (!numbers[n].isEmpty())
                SaveDeviceNumber(serials[n], numbers[n]);
            TDeviceTile tile;
            tile.DeviceId = serials[n];
            tile.NumberText = numbers[n];
            tile.ImageIndex = n + 1;
            if (n < 3)
                device.ListModel()->AddTile(tile);
        }

        TFormSetting form;
        form.m_strAppIconPath = env.AppIconPath();
        form.m_Device = &device;
        form.show();
        for (int nPage = 0; nPage < TFormSetting::spPageCount; ++nPage) {
            form.MenuEntry(nPage)->clicked();
            if (nPage == TFormSetting::spAppManage)
                form.PageApp()->AppList()->SetRowChecked(1, true);
            if (nPage == TFormSetting::spGroupManage)
                form.PageGroup()->GroupList()->SetCurrentRow(0);
            if (nPage == TFormSetting::spModifyPassword) {
                form.PagePassword()->NewPwdBox()->setText("secret");
            }
            QApplication::processEvents();
            const QString file =
                QStringLiteral("%1/settings-%2-%3.png").arg(outDir, lang.toLower(), QLatin1String(kPageNames[nPage]));
            if (!form.grab().save(file))
                ++nFailed;
        }

        // A number being typed.
        form.MenuEntry(TFormSetting::spDeviceNo)->clicked();
        TDeviceNoGrid* grid = form.PageDeviceNo()->Grid();
        grid->setCurrentCell(2, TSettingPageDeviceNo::gcDeviceNo);
        grid->editItem(grid->item(2, TSettingPageDeviceNo::gcDeviceNo));
        if (auto* editor = grid->findChild<QLineEdit*>())
            editor->setText("27");
        QApplication::processEvents();
        form.grab().save(QStringLiteral("%1/settings-%2-numbers-editing.png").arg(outDir, lang.toLower()));

        // A batch of APKs being read.
        QStringList batch;
        for (int n = 0; n < 8; ++n) {
            testsupport::TApkRecipe recipe;
            recipe.Package = QStringLiteral("com.kestro.batch%1").arg(n);
            recipe.Label = QStringLiteral("Batch %1").arg(n);
            recipe.IconDensities = {160};
            batch.append(env.BuildApk(recipe, QStringLiteral("batch-app-%1.apk").arg(n)));
        }
        form.MenuEntry(TFormSetting::spAppManage)->clicked();
        TModalScript script;
        script.AnswerFiles(batch);
        form.PageApp()->ActionImportNewAppExecute();
        WaitFor([&] { return form.PageApp()->ImportProgress()->value() >= 3 || !form.PageApp()->IsImporting(); });
        form.grab().save(QStringLiteral("%1/settings-%2-importing.png").arg(outDir, lang.toLower()));
        WaitFor([&] { return !form.PageApp()->IsImporting(); });
    }
    return nFailed == 0 ? 0 : 1;
}
