// Renders every page of the settings dialog, filled with a small library, in
// Chinese and in English, for people to look at:
//   settings_shots <folder>      (writes settings-<lang>-<page>.png)
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "ui/CheckListPanel.h"
#include "device/Device.h"
#include "device/DeviceModel.h"
#include "usb/DeviceNumbers.h"
#include "ui/FormAppSelectBase.h"
#include "foundation/Format.h"
#include "ui/FormSetting.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "ui/SettingPageApp.h"
#include "ui/SettingPageDeviceNo.h"
#include "ui/SettingPageFile.h"
#include "ui/SettingPageGroup.h"
#include "ui/SettingPagePassword.h"
#include "ui/SettingProgressDialog.h"
#include "foundation/SrsLanguage.h"
#include "SettingTestEnv.h"

namespace {

// These are file-name parts in page-index order. The page loop indexes this array up to
// TFormSetting::spPageCount, so that count must not exceed its six entries.
const char* const kPageNames[] = {"apps", "groups", "files", "options", "password", "numbers"};

// Builds two groups with names in the given language, five real APKs copied into the library
// folder and registered, and six file records. It returns false at the first APK that cannot be
// built, copied or added. Group and file-record results are not checked.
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
    // Density 0 leaves the recipe's icon densities as they are. The others ask for a single
    // density each. The list includes a long file name and a name with a space. The clock goes
    // under group id "0" rather than one of the new groups.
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
        // QFile::copy does not overwrite, so this fails if the library folder already holds a file
        // of that name.
        if (built.isEmpty() || !QFile::copy(built, g_AppPaths.AppLibraryDir + app.File)
            || !AddApp(app.Group, app.File, env.AppIconPath()))
            return false;
    }
    // Each pair is a name and the size text the library shows. Sizes run from 9120 bytes to about
    // 81 MB, so several units appear. "Unit 3" carries the text "0" instead of a formatted size.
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

}  // namespace

int main(int argc, char** argv)
{
    // Without a display the offscreen platform is used. A platform chosen in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // argc is checked after QApplication exists, because QApplication takes argc by reference and
    // removes the Qt options it recognises.
    if (argc < 2) {
        std::fprintf(stderr, "usage: settings_shots <folder>\n");
        // The exit status is 2 for wrong usage, 1 when a language cannot be set up or a counted
        // picture fails to save, and 0 otherwise.
        return 2;
    }
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);
    int nFailed = 0;
    for (const QString& lang : {QStringLiteral("CN"), QStringLiteral("EN")}) {
        // Each language gets a fresh environment, which is destroyed at the end of its iteration.
        TSettingTestEnv env(lang);
        if (!env.Ok() || !FillLibrary(env, lang)) {
            std::fprintf(stderr, "cannot set up %s: %s\n", qPrintable(lang), qPrintable(env.Error()));
            return 1;
        }
        QTemporaryDir thumbs;
        TDevice device(thumbs.path());
        // The empty number is not saved, so the third device has no number. Only the first three
        // serials get a tile (n < 3), so the fourth, numbered "12", is known but not connected.
        // Tiles get image indexes 1 to 3.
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

        // The form is set up as OpenForm() does it, plus the device whose tiles the numbers page
        // lists.
        TFormSetting form;
        form.m_strAppIconPath = env.AppIconPath();
        form.m_Device = &device;
        form.show();
        // Each page is opened through its menu entry and given a state worth seeing: app row 1
        // ticked, the first group current, or a typed password. processEvents() lets layout and
        // painting settle before the grab.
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
            // Every page picture that fails to save raises nFailed, which decides the exit status.
            if (!form.grab().save(file))
                ++nFailed;
        }

        // A number being typed.
        form.MenuEntry(TFormSetting::spDeviceNo)->clicked();
        TDeviceNoGrid* grid = form.PageDeviceNo()->Grid();
        // Row 2 is the emulator, which has no number. editItem() opens the cell's editor, and the
        // editor is found as the grid's line-edit child and given "27".
        grid->setCurrentCell(2, TSettingPageDeviceNo::gcDeviceNo);
        grid->editItem(grid->item(2, TSettingPageDeviceNo::gcDeviceNo));
        if (auto* editor = grid->findChild<QLineEdit*>())
            editor->setText("27");
        QApplication::processEvents();
        form.grab().save(QStringLiteral("%1/settings-%2-numbers-editing.png").arg(outDir, lang.toLower()));

        // A folder being imported: the progress window over the dialog, part-way, then
        // waiting for the database and stopping.
        form.MenuEntry(TFormSetting::spFileManage)->clicked();
        QApplication::processEvents();
        // The progress is part-way: 37 of 112 files, and 734 << 20 bytes (734 MiB) of 2 << 30
        // bytes (2 GiB). The long current name shows how overlong text is fitted.
        TSettingProgressDialog progress(Tr(TTextId::SysSetProgressImportPath), &form);
        TLibraryProgress p;
        p.Phase = TLibraryProgress::Working;
        p.FilesDone = 37;
        p.FilesTotal = 112;
        p.BytesDone = 734LL << 20;
        p.BytesTotal = 2LL << 30;
        p.EntriesTotal = 1;
        p.Current = QString::fromUtf8("第三单元 课文朗读 - lesson 07 fractions and decimals (full recording).mp4");
        progress.show();
        progress.ShowProgress(p);
        QApplication::processEvents();
        {
            // form.grab() renders only the form, not the separate progress window. So the two
            // pictures are combined: the box is centred at ((W − w) / 2, (H − h) / 2), for example
            // x = (800 − 400) / 2 = 200, over a dark grey rectangle one pixel larger on each side,
            // which acts as a frame.
            QImage shot = form.grab().toImage();
            const QImage box = progress.grab().toImage();
            QPainter painter(&shot);
            const QPoint at((shot.width() - box.width()) / 2, (shot.height() - box.height()) / 2);
            painter.fillRect(QRect(at - QPoint(1, 1), box.size() + QSize(2, 2)), Qt::darkGray);
            painter.drawImage(at, box);
            painter.end();
            if (!shot.save(QStringLiteral("%1/settings-%2-progress.png").arg(outDir, lang.toLower())))
                ++nFailed;
        }
        // Each remaining state is shot on its own. WaitingForDatabase is reset before Cancelling
        // is set, so only one flag is on at a time. A default-constructed TLibraryProgress comes
        // last.
        p.WaitingForDatabase = true;
        progress.ShowProgress(p);
        QApplication::processEvents();
        progress.grab().save(QStringLiteral("%1/settings-%2-progress-waiting.png").arg(outDir, lang.toLower()));
        p.WaitingForDatabase = false;
        p.Cancelling = true;
        progress.ShowProgress(p);
        QApplication::processEvents();
        progress.grab().save(QStringLiteral("%1/settings-%2-progress-stopping.png").arg(outDir, lang.toLower()));
        p = TLibraryProgress();
        progress.ShowProgress(p);
        QApplication::processEvents();
        progress.grab().save(QStringLiteral("%1/settings-%2-progress-scanning.png").arg(outDir, lang.toLower()));
        progress.hide();

        // What an import that partly failed says.
        QList<TLibraryStepResult> results(3);
        results[0].Name = "lesson-plan.docx";
        results[1].Name = QString::fromUtf8("第三单元 课文朗读.mp3");
        results[1].Fault = TLibraryFault::DiskFull;
        results[2].Name = "photos.zip";
        results[2].Fault = TLibraryFault::DatabaseBusy;
        const std::unique_ptr<QMessageBox> box =
            MakeMsgBox(LibraryFailureNotice(g_SrsLanguage->SysSetPromptImportFileFailed(), results), mbOk, &form);
        box->show();
        QApplication::processEvents();
        box->grab().save(QStringLiteral("%1/settings-%2-import-failed.png").arg(outDir, lang.toLower()));
    }
    return nFailed == 0 ? 0 : 1;
}
