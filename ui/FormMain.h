#pragma once
// The main window: title bar (settings, task details, language), the menu
// column of the five batch operations with the refresh button, the device view
// with its selection toolbar, the no-tablet prompt and the task hint, and the
// status line (tablet count, the progress of running batches, maker line).
//
// The window is made for a started program (TProgramLife: folders, database,
// configuration, catalogue, device layer) and attaches itself to it: the device
// list, the captions and the language. When it is first shown it asks for the
// password; only after a successful login does the device monitor start. Closing
// it asks the program to stop its work (a bounded wait, with a visible closing
// state) and to end.
//
// The window only starts things: the registry, the batches and the library
// queries do the work, and nothing here waits for adb. Every question that acts
// on tablets says how many it will touch; before an install or a send the tablets
// with a low battery or too little storage are listed first (PreCheck). The task
// view is one window of its own, kept beside this one. The window reopens where it
// was closed (Config.ini [WINDOW]).
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "device/DeviceInfo.h"
#include "ui/ProgramLife.h"

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class TBatchLauncher;
class TWindowQuestions;
class TOperatorQuestions;
class TFormTaskView;
class TDeviceTileView;
class TDeviceTableView;
class QAbstractButton;
class TMenuEntry;
class TTitlePanel;

class TFormMain : public QWidget
{
    Q_OBJECT
public:
    // program: started; it outlives the window.
    explicit TFormMain(TProgramLife& program, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Title bar icons, in the order they are added (from the right).
    enum TTitleIcon { tiSysSetting = 0, tiTaskView = 1, tiLanguage = 2 };
    // Menu column entries, top to bottom.
    enum TMenu { mnInstallApp, mnUninstallApp, mnSendFile, mnDeleteFile, mnShutdown, mnCount };

    // ---- Operator commands ------------------------------------------------------
    // The five batch launches: collect the ticked tablets, ask, start, show the hint.
    void ActionInstallAppExecute();
    void ActionUninstallAppExecute();
    void ActionSendFileExecute();
    void ActionDeleteFileExecute();
    void ActionShutdownExecute();
    // Selection toolbar.
    void ActionSelectAllExecute();
    void ActionSelectInvertExecute();
    void ActionSelectCancelExecute();
    // Ticks exactly the tablets whose latest batch has a failed step / no batch works on.
    void ActionSelectFailedExecute();
    void ActionSelectIdleExecute();
    // Large tiles, compact tiles or the list (TTileSize); remembered in Config.ini.
    void SetTileSize(int nSize);
    int TileSize() const { return m_nTileSize; }
    // The refresh button: ends this program's adb server (off this thread), then refreshes.
    // While batch steps run it asks first, naming how many will fail.
    void ActionRefreshDeviceExecute();
    // The tile actions, for the current tile (the last one under the mouse).
    void ActionDeviceLocationExecute();
    void ActionDeviceDetailedExecute();
    void ActionRemoteControlExecute();
    // Title bar.
    void ActionLanguageExecute();
    void ActionSysSettingExecute();
    // Opens the task view, or brings it to the front when it is open.
    void ActionTaskViewExecute();
    // The task view's retry command: asks (naming the failed steps and the tablets
    // still connected), then runs the failed steps again as new batches.
    void ActionRetryFailedExecute();

    // "CN" or "EN": Config.ini, catalogue, tile picture, task texts, then (queued) every caption.
    void ChangeLanguage(const QString& code);

    // The ticked tablets that are still registered, in display order, each held by the
    // launch (busy) until its batch holds it or the launch is given up
    // (TBatchLauncher::ReserveTicked).
    TDeviceList GetSelectedDevices();

    // What the batches ask the operator through this window's dialogs (item choice,
    // checks before a batch).
    TOperatorQuestions& Questions();

    // The folders, PATH_NAME and the thread count as they are now.
    QString ProgramDir() const;
    int ThreadCount() const { return m_Program.ThreadCount(); }

    // Tests and screenshots find the window's parts by their object names
    // (findChild<QPushButton*>("selectAllButton")); CreateControls names them.

    // Reads the running batches' progress into the status line now (a timer does it
    // twice a second).
    void UpdateBatchProgress();
    // Gives the tiles what the batches are doing to each tablet now (the same timer).
    void UpdateTileActivities();
    // True between a successful login and the close.
    bool IsLoggedIn() const { return m_bLoggedIn; }

    // ---- The program's life ---------------------------------------------------------
    // A request to end from outside (the session ending, Ctrl-C): every event loop ends,
    // and no dialog of the start-up opens after it; the close follows as at the close button.
    void QuitOnRequest();
    // Shown, un-minimised, raised and active, with the dialog that waits for the operator
    // (the login box first of all) over it: a second start from the program folder asks
    // for this.
    void BringToFront();

signals:
    // After ApplyLanguageTexts has set every caption (tests, screenshots).
    void LanguageApplied();
    // The locate command for a tablet has ended (its adb command ran off this thread).
    void LocateFinished(const QString& deviceId);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Start-up (the window's part), shown, closed.
    void AttachProgram();
    void FormShow();
    void FormClose();
    void CreateControls();
    // Every caption in the catalogue's language, queued after a language switch.
    void ApplyLanguageTexts();
    // After the registry's DeviceListChanged: the prompt, the toolbar and the status line.
    void OnDeviceListChanged();
    void UpdateCountLabel();
    // Layout helpers.
    void CentreNoDevicePrompt();
    void FitToolbarButtons();
    void FitMenuColumn();
    void PlaceTaskHint();
    void ShowTaskHint();
    // Tiles.
    void LocateDevice(const QString& deviceId);
    void ShowDeviceDetails(const QString& deviceId);
    // The context menu for the tablet at pos of the tiles or the list.
    void ShowDeviceMenu(QWidget* view, const QString& deviceId, const QPoint& pos);
    // The low-battery setting, to the tiles.
    void LoadLowBatteryPercent();
    // A one-tablet uninstall batch asked for by the device detail dialog (its queued UninstallDeviceApp).
    void UninstallDeviceApp(TDeviceInfoPtr device, QStringList packages);
    // The bounded wait of the close, with a visible closing state.
    bool WaitForWorkers();
    // Window placement: restored at start (wholly on a screen), stored at the close.
    void RestorePlacement();
    // Moved wholly onto a screen again once the window system has framed it.
    void KeepOnScreen();
    void SavePlacement();
    void PlaceTaskView();

    TProgramLife& m_Program;
    // The five commands and the retry start their batches through the launcher, which
    // asks the operator through the window's dialogs.
    std::unique_ptr<TWindowQuestions> m_Questions;
    std::unique_ptr<TBatchLauncher> m_Launcher;
    bool m_bShownOnce = false;
    bool m_bLoggedIn = false;
    bool m_bClosed = false;
    bool m_QuitRequested = false;
    int m_nLocating = 0;
    bool m_bRestartingAdb = false;
    QImage m_DeviceDefaultImage;

    TTitlePanel* m_PanelTitle = nullptr;
    QWidget* m_PanelMenu = nullptr;
    QList<TMenuEntry*> m_MenuEntries;
    QPushButton* m_BtnRefresh = nullptr;
    QWidget* m_PanelClient = nullptr;
    TDeviceTileView* m_ListViewDevice = nullptr;
    QWidget* m_PanelToolbar = nullptr;
    QPushButton* m_BtnSelectAll = nullptr;
    QPushButton* m_BtnSelectInvert = nullptr;
    QPushButton* m_BtnSelectCancel = nullptr;
    QPushButton* m_BtnSelectFailed = nullptr;
    QPushButton* m_BtnSelectIdle = nullptr;
    TDeviceTableView* m_TableDevice = nullptr;
    QList<QAbstractButton*> m_BtnTileSize;
    int m_nTileSize = 0;
    QAction* m_ActionLocate = nullptr;
    QAction* m_ActionDetails = nullptr;
    QString m_strMenuDeviceId;  // the tablet the context menu was opened for
    QWidget* m_PanelNoDevice = nullptr;
    QLabel* m_LabelNoDevice = nullptr;
    QWidget* m_PanelTaskHint = nullptr;
    QLabel* m_LabelTaskHint = nullptr;
    QTimer* m_TimerHideHint = nullptr;
    QWidget* m_PanelStatus = nullptr;
    QLabel* m_LabelCount = nullptr;
    QLabel* m_LabelCopyright = nullptr;
    QLabel* m_LabelClosing = nullptr;
    QMenu* m_MenuLanguage = nullptr;
    QAction* m_NLangChinese = nullptr;
    QAction* m_NLangEnglish = nullptr;
    // The window's commands, each with the keys a desktop user expects where it has one.
    QAction* m_SelectAllAction = nullptr;
    QAction* m_SelectInvertAction = nullptr;
    QAction* m_SelectCancelAction = nullptr;
    QAction* m_RefreshAction = nullptr;
    QAction* m_TaskViewAction = nullptr;
    QList<QAction*> m_CommandActions;  // the menu column's, in TMenu order
    QMenu* m_MenuDevice = nullptr;
    QAction* m_ActionRemoteControl = nullptr;
    QPointer<TFormTaskView> m_FormTaskView;
    QWidget* m_PanelProgress = nullptr;
    QProgressBar* m_BarProgress = nullptr;
    QLabel* m_LabelProgress = nullptr;
    QTimer* m_TimerProgress = nullptr;
};
