#include "SettingPageApp.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "AppBusiness.h"
#include "AppPaths.h"
#include "CheckListPanel.h"
#include "SettingPageCommon.h"
#include "SrsFunctionWidgets.h"
#include "SrsLanguage.h"
#include "UiStyle.h"

TSettingPageApp::TSettingPageApp(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    m_ListApp = new TCheckListPanel(this);
    m_ListApp->SetCounterFormat(g_SrsLanguage->SysSetSelAppCount());
    m_ListApp->SetHeaderCaption(g_SrsLanguage->SysSetAllApp());
    SetAppListColumns(m_ListApp, g_SrsLanguage->SysSetColAppNameTab1(), 375, g_SrsLanguage->SysSetColAppGroupTab1(),
                      g_SrsLanguage->SysSetColGroupIdTab1(), g_SrsLanguage->SysSetColAppIdTab1());
    layout->addWidget(m_ListApp, 1);

    // Progress of an import, on its own line while it runs: how many of the chosen
    // APKs are done, and the one being read.
    auto* progress = new QHBoxLayout;
    progress->setSpacing(10);
    m_Progress = new QProgressBar(this);
    m_Progress->setFormat(QStringLiteral("%v / %m"));
    m_Progress->setFixedSize(110, 28);
    m_Progress->setAlignment(Qt::AlignCenter);
    // A light bar keeps the count readable over it.
    m_Progress->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #b7c6d6; border-radius: 4px;"
                                             " background: #ffffff; color: %1; }"
                                             " QProgressBar::chunk { background: #cfe3f7; border-radius: 3px; }")
                                  .arg(UiColor::Text.name()));
    m_Progress->setVisible(false);
    m_LabelProgress = new QLabel(this);
    m_LabelProgress->setTextFormat(Qt::PlainText);
    m_LabelProgress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_LabelProgress->setVisible(false);
    SetTextColor(m_LabelProgress, UiColor::Text);
    progress->addWidget(m_Progress);
    progress->addWidget(m_LabelProgress, 1);
    layout->addLayout(progress);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addStretch(1);
    m_BtnImport = MakePageButton(g_SrsLanguage->SysSetBtnImportApp(), this, true);
    m_BtnDelete = MakePageButton(g_SrsLanguage->SysSetBtnDelApp(), this);
    bottom->addWidget(m_BtnImport);
    bottom->addWidget(m_BtnDelete);
    layout->addLayout(bottom);

    connect(m_BtnImport, &QPushButton::clicked, this, &TSettingPageApp::ActionImportNewAppExecute);
    connect(m_BtnDelete, &QPushButton::clicked, this, &TSettingPageApp::ActionDeleteAppExecute);
}

TSettingPageApp::~TSettingPageApp()
{
    if (m_ImportThread) {
        m_bStopImport->store(true);
        m_ImportThread->wait();
        // The queued reports of the worker die with this object.
        delete m_ImportThread;
        m_ImportThread = nullptr;
    }
}

void TSettingPageApp::LoadAppList()
{
    LoadAppListInto(m_ListApp, QStringLiteral("0"), m_strAppIconPath);
}

void TSettingPageApp::ActionImportNewAppExecute()
{
    if (IsImporting())
        return;
    const QStringList files =
        PickOpenFiles(this, g_SrsLanguage->SysSetBtnImportApp(), QStringLiteral("*.apk|*.apk"), QStringLiteral(".apk"));
    if (files.isEmpty())
        return;

    const QString appDir = g_AppPaths.AppLibraryDir;
    bool bCopied;
    {
        // Copying is quick next to the inspection, and may ask whether to replace.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        bCopied = !appDir.isEmpty() && ShellCopy(this, files, appDir);
        QApplication::restoreOverrideCursor();
    }
    if (!bCopied) {
        ShowMsgBox(g_SrsLanguage->SysSetPromptImportAppFailed(), mbOk, this);
        return;
    }

    QStringList names;
    for (const QString& file : files)
        names.append(QFileInfo(file).fileName());
    StartImport(names);
}

void TSettingPageApp::StartImport(const QStringList& apkNames)
{
    m_bStopImport = std::make_shared<std::atomic_bool>(false);
    m_Progress->setRange(0, int(apkNames.size()));
    m_Progress->setValue(0);
    m_LabelProgress->clear();
    SetBusy(true);

    const QString appDir = g_AppPaths.AppLibraryDir;
    const QString iconDir = m_strAppIconPath;
    const std::shared_ptr<std::atomic_bool> stop = m_bStopImport;
    // aapt and 7z take a moment per APK: they run here, off the user-interface thread.
    m_ImportThread = QThread::create([this, apkNames, appDir, iconDir, stop] {
        for (int n = 0; n < apkNames.size(); ++n) {
            if (stop->load()) {
                // Not inspected: the copy would lie in the library unrecorded.
                for (int k = n; k < apkNames.size(); ++k) {
                    const QString copied = LibraryEntryPath(appDir, apkNames.at(k));
                    if (!copied.isEmpty())
                        QFile::remove(copied);
                }
                break;
            }
            const QString name = apkNames.at(n);
            QMetaObject::invokeMethod(this, [this, n, name] { OnImportStep(n, name); }, Qt::QueuedConnection);
            ImportCopiedApk(appDir, name, iconDir);
        }
    });
    connect(m_ImportThread, &QThread::finished, this, &TSettingPageApp::OnImportThreadFinished, Qt::QueuedConnection);
    m_ImportThread->start();
}

void TSettingPageApp::OnImportStep(int nDone, const QString& apkName)
{
    m_Progress->setValue(nDone);
    m_LabelProgress->setText(apkName);
}

void TSettingPageApp::OnImportThreadFinished()
{
    if (!m_ImportThread)
        return;
    m_ImportThread->wait();
    delete m_ImportThread;
    m_ImportThread = nullptr;
    m_Progress->setValue(m_Progress->maximum());
    SetBusy(false);
    LoadAppList();
    emit ImportFinished();
}

void TSettingPageApp::StopImport()
{
    if (m_bStopImport)
        m_bStopImport->store(true);
}

void TSettingPageApp::SetBusy(bool bBusy)
{
    m_BtnImport->setEnabled(!bBusy);
    m_BtnDelete->setEnabled(!bBusy);
    m_ListApp->setEnabled(!bBusy);
    m_Progress->setVisible(bBusy);
    m_LabelProgress->setVisible(bBusy);
    emit BusyChanged(bBusy);
}

void TSettingPageApp::ActionDeleteAppExecute()
{
    const QList<int> rows = m_ListApp->CheckedRows();
    if (rows.isEmpty() || IsImporting())
        return;
    if (ShowMsgBox(g_SrsLanguage->SysSetPromptConfirmDelApp(), mbYesNo | mbIconQuestion, this) != idYes)
        return;
    DeleteAppRows(m_ListApp, rows, g_AppPaths.AppLibraryDir, QStringLiteral("Delete app: %1 failed"));
}
