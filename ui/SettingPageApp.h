#pragma once
// Page 0 of the settings dialog: the app library. Import APK files (copied into the
// app library, then inspected and recorded one by one on a worker thread while the
// page shows the progress) and delete checked apps with their stored files.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QThread;
class TCheckListPanel;

class TSettingPageApp : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingPageApp(QWidget* parent = nullptr);
    // Waits for the APK being inspected; the rest of a running import is dropped.
    ~TSettingPageApp() override;

    // The icon cache folder, ending in '/'.
    void SetAppIconPath(const QString& path) { m_strAppIconPath = path; }

    // Reloads the list from the library.
    void LoadAppList();

    // Button "import apps": choose APKs, copy them into the app library, then inspect
    // and record them on a worker; the list is reloaded when all are done.
    void ActionImportNewAppExecute();
    // Button "delete apps": after confirmation, every checked app leaves the library
    // and its stored file is deleted.
    void ActionDeleteAppExecute();

    // An import is running (its inspection part).
    bool IsImporting() const { return m_ImportThread != nullptr; }
    // Ends a running import after the APK being inspected; the copies of the APKs not
    // inspected yet are removed again. ImportFinished follows.
    void StopImport();

    TCheckListPanel* AppList() const { return m_ListApp; }
    QPushButton* ImportButton() const { return m_BtnImport; }
    QPushButton* DeleteButton() const { return m_BtnDelete; }
    QProgressBar* ImportProgress() const { return m_Progress; }

signals:
    // The page starts or ends work the operator must not interfere with.
    void BusyChanged(bool bBusy);
    // A running import has ended and the list has been reloaded.
    void ImportFinished();

private:
    void StartImport(const QStringList& apkNames);
    void OnImportStep(int nDone, const QString& apkName);
    void OnImportThreadFinished();
    void SetBusy(bool bBusy);

    QString m_strAppIconPath;
    TCheckListPanel* m_ListApp = nullptr;
    QPushButton* m_BtnImport = nullptr;
    QPushButton* m_BtnDelete = nullptr;
    QProgressBar* m_Progress = nullptr;
    QLabel* m_LabelProgress = nullptr;
    QThread* m_ImportThread = nullptr;
    std::shared_ptr<std::atomic_bool> m_bStopImport;
};
