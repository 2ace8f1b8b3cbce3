#pragma once
// Page 0 of the settings dialog: the app library. Import APK files and delete
// checked apps with their stored files; both run as library jobs on a worker behind
// a progress window (SettingProgressDialog.h).
#include <QString>
#include <QWidget>

class QPushButton;
class TCheckListPanel;
class TSettingJobRunner;

class TSettingPageApp : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingPageApp(QWidget* parent = nullptr);

    // The icon cache folder, ending in '/'.
    void SetAppIconPath(const QString& path);

    // Reloads the list from the library.
    void LoadAppList();

    // Button "import apps": choose APKs; each is copied into the app library, read
    // with aapt and 7z and recorded; the list is reloaded when all are done, and what
    // failed is named with its reason.
    void ActionImportNewAppExecute();
    // Button "delete apps": after confirmation, every checked app leaves the library
    // with its stored file.
    void ActionDeleteAppExecute();

    // No change can be stored (the database can only be read): the buttons wait.
    void SetReadOnly(bool bReadOnly);

    TSettingJobRunner* Runner() const { return m_Runner; }
    TCheckListPanel* AppList() const { return m_ListApp; }
    QPushButton* ImportButton() const { return m_BtnImport; }
    QPushButton* DeleteButton() const { return m_BtnDelete; }

private:
    void UpdateButtons();

    QString m_strAppIconPath;
    TCheckListPanel* m_ListApp = nullptr;
    QPushButton* m_BtnImport = nullptr;
    QPushButton* m_BtnDelete = nullptr;
    TSettingJobRunner* m_Runner = nullptr;
    bool m_bReadOnly = false;
};
