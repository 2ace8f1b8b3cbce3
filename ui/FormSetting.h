#pragma once
// The system settings dialog: a menu of six entries at the left and one page per
// entry at the right — app library, groups, file library, basic options, password
// and tablet numbers. Library changes are stored at once; the dialog has no result.
//
// The opener sets m_strAppIconPath and m_Device, runs exec() and, after it returns,
// reads PATH_NAME and the thread count again and sorts the tiles.
#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QStackedWidget;
class TDevice;
class TMenuEntry;
class TSettingPageApp;
class TSettingPageDeviceNo;
class TSettingPageFile;
class TSettingPageGroup;
class TSettingPageOptions;
class TSettingJobRunner;
class TSettingPagePassword;
class TTitlePanel;

class TFormSetting : public QDialog
{
    Q_OBJECT
public:
    // Pages, in the order of the menu.
    enum TPage { spAppManage, spGroupManage, spFileManage, spSetting, spModifyPassword, spDeviceNo, spPageCount };

    explicit TFormSetting(QWidget* parent = nullptr);
    ~TFormSetting() override;

    // Inputs, set before the dialog is shown.
    QString m_strAppIconPath;     // the icon cache folder, ending in '/'
    TDevice* m_Device = nullptr;  // the registry whose tiles the number page lists and updates

    // Menu entries: switch page and marker, then what each page needs.
    void ActionAppManageExecute();    // reload the app list
    void ActionGroupManageExecute();  // reload the groups, then all apps
    void ActionFileManageExecute();   // reload the file list
    void ActionSettingExecute();
    void ActionModifyPasswordExecute();
    void ActionDeviceNoExecute();

    int CurrentPage() const;
    TMenuEntry* MenuEntry(int nPage) const { return m_MenuEntries.value(nPage); }
    TTitlePanel* TitlePanel() const { return m_TitlePanel; }
    TSettingPageApp* PageApp() const { return m_PageApp; }
    TSettingPageGroup* PageGroup() const { return m_PageGroup; }
    TSettingPageFile* PageFile() const { return m_PageFile; }
    TSettingPageOptions* PageOptions() const { return m_PageOptions; }
    TSettingPagePassword* PagePassword() const { return m_PagePassword; }
    TSettingPageDeviceNo* PageDeviceNo() const { return m_PageDeviceNo; }
    // The line that says the database can only be read (hidden otherwise).
    QLabel* ReadOnlyNotice() const { return m_LabelReadOnly; }
    // A library job (import or delete) runs on one of the pages.
    bool IsBusy() const;

public slots:
    // Closing while a library job runs asks first; on yes the job stops (what is
    // done stays, the entry in hand is undone) and the dialog closes once it has.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectPage(int nPage);
    void OnPageBusy();
    void OnJobFinished();
    QList<TSettingJobRunner*> Runners() const;

    TTitlePanel* m_TitlePanel = nullptr;
    QList<TMenuEntry*> m_MenuEntries;
    QStackedWidget* m_Pages = nullptr;
    TSettingPageApp* m_PageApp = nullptr;
    TSettingPageGroup* m_PageGroup = nullptr;
    TSettingPageFile* m_PageFile = nullptr;
    TSettingPageOptions* m_PageOptions = nullptr;
    TSettingPagePassword* m_PagePassword = nullptr;
    TSettingPageDeviceNo* m_PageDeviceNo = nullptr;
    QLabel* m_LabelReadOnly = nullptr;
    bool m_bCloseWhenIdle = false;
};

// At start-up: when the database can only be read (found when it was connected), tells
// the operator so, what still works and what to check. The program runs on: login,
// the lists and the batches work; every change to the database is refused, and the
// settings dialog offers none.
void NoticeIfDatabaseReadOnly(QWidget* parent);
