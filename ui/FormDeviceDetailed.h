#pragma once
// The device detail dialog: one tablet's name, its number and serial (among
// identical tablets the operator confirms by them which one an uninstall hits),
// brand, Android release, battery and storage (the values the registry holds; nothing is asked for them), and
// the apps the operator installed on it, from which ticked apps can be
// uninstalled.
//
// The tablet's app list is read by adb on a worker thread when the window is
// first shown; meanwhile the list shows that it is loading. Closing the dialog
// before the list arrives is safe: the result is then dropped.
//
// The uninstall is not run here: the dialog emits UninstallDeviceApp, which the
// main window receives as a queued call and turns into a one-tablet uninstall
// batch. The package list travels by value, so the dialog may change its own
// list afterwards.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include "foundation/AppInfo.h"
#include "device/DeviceInfo.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TCheckListPanel;
class TMenuEntry;
class TTitlePanel;

class TFormDeviceDetailed : public QDialog
{
    Q_OBJECT
public:
    explicit TFormDeviceDetailed(QWidget* parent = nullptr);

    // Set by the opener before the window is shown.
    TDeviceInfoPtr m_DeviceInfo;
    QString m_strAppIconPath;
    // The package names of the latest uninstall request.
    QStringList m_PackageList;

    // The uninstall button: collects the ticked apps, asks, removes their rows
    // and sends the request.
    void ActionUninstallApp();

    // While the tablet's app list is being read.
    bool IsLoading() const { return m_bLoading; }

    TTitlePanel* TitlePanel() const { return m_PanelTitle; }
    QPlainTextEdit* NameMemo() const { return m_MemoDeviceName; }
    QLabel* NumberLabel() const { return m_LabelNumber; }
    QLabel* SerialLabel() const { return m_LabelSerial; }
    QLabel* VendorLabel() const { return m_LabelVendor; }
    QLabel* ReleaseLabel() const { return m_LabelRelease; }
    QLabel* BatteryLabel() const { return m_LabelBattery; }
    QLabel* StorageLabel() const { return m_LabelStorage; }
    TMenuEntry* AppManageEntry() const { return m_EntryAppManage; }
    TCheckListPanel* AppList() const { return m_ListApp; }
    QWidget* BusyIndicator() const { return m_PanelBusy; }
    // Over an empty list once it is read: no apps, or the list could not be read.
    QLabel* EmptyNotice() const { return m_LabelEmpty; }
    QPushButton* UninstallButton() const { return m_BtnUninstallApp; }

signals:
    // A request for a one-tablet uninstall batch, handled by the main window (queued).
    void UninstallDeviceApp(TDeviceInfoPtr device, QStringList packages);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowDeviceInfo();
    void StartReadAppList();
    void FillAppList(const QList<TAppInfo>& apps, bool bRead);
    void SetLoading(bool bLoading);
    void PlaceOverlays();

    TTitlePanel* m_PanelTitle = nullptr;
    QLabel* m_LabelNumber = nullptr;
    QLabel* m_LabelSerial = nullptr;
    QPlainTextEdit* m_MemoDeviceName = nullptr;
    QLabel* m_LabelVendor = nullptr;
    QLabel* m_LabelRelease = nullptr;
    QLabel* m_LabelBattery = nullptr;
    QLabel* m_LabelStorage = nullptr;
    TMenuEntry* m_EntryAppManage = nullptr;
    TCheckListPanel* m_ListApp = nullptr;
    QWidget* m_PanelBusy = nullptr;
    QLabel* m_LabelBusy = nullptr;
    QProgressBar* m_BarBusy = nullptr;
    QLabel* m_LabelEmpty = nullptr;
    QPushButton* m_BtnUninstallApp = nullptr;
    bool m_bLoading = false;
    bool m_bShown = false;
};
