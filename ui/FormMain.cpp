/*
 * Builds the program's main window and routes its commands. The constructor lays out the title
 * bar, menu column, tile and table views, selection toolbar, status line, task hint and closing
 * notice, then attaches them to the started program through g_Device, g_Config and g_SrsLanguage.
 * Each command is a QAction, so its key, button, menu entry, title icon and context menu entry all
 * reach one handler. Batches start through TBatchLauncher, which asks the operator through
 * TWindowQuestions. The first show queues FormShow, which runs the login and only then starts
 * device monitoring and the progress timer. m_bClosed, set once by FormClose, makes every later
 * slot return at once.
 */
#include "ui/FormMain.h"

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "tasks/BatchControl.h"
#include "tasks/BatchLauncher.h"
#include "foundation/CommonThread.h"
#include "foundation/Config.h"
#include "data/DbMain.h"
#include "device/Device.h"
#include "device/DeviceImage.h"
#include "device/DeviceModel.h"
#include "usb/DeviceNumbers.h"
#include "device/DeviceReservation.h"
#include "ui/DeviceTableView.h"
#include "ui/DeviceTileView.h"
#include "foundation/widgets/DialogLanguage.h"
#include "ui/FormAppSelectBase.h"
#include "ui/FormDeviceDetailed.h"
#include "ui/FormInstallApp.h"
#include "ui/FormLogin.h"
#include "ui/FormPreCheck.h"
#include "ui/FormSendFile.h"
#include "ui/FormSetting.h"
#include "ui/FormTaskView.h"
#include "ui/FormUninstallApp.h"
#include "foundation/Lifecycle.h"
#include "foundation/Log.h"
#include "ui/MenuEntry.h"
#include "foundation/widgets/MessageBox.h"
#include "foundation/Paths.h"
#include "tasks/PreCheck.h"
#include "tasks/RetryPlan.h"
#include "foundation/RunCommand.h"
#include "data/Settings.h"
#include "foundation/SrsLanguage.h"
#include "tasks/TaskList.h"
#include "tasks/TileActivity.h"
#include "tasks/TransferBoard.h"
#include "ui/TitlePanel.h"
#include "ui/UiStyle.h"
#include "usb/UsbUtils.h"
#include "ui/WindowPlacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Client area of the window at start, and its smallest size.
constexpr QSize kInitialSize{1059, 664};
constexpr QSize kMinimumSize{640, 480};
// Fixed size of the floating no-tablet prompt; CentreNoDevicePrompt places it by this size.
constexpr QSize kNoDevicePromptSize{497, 55};
// The toolbar's layout keeps 7 px above and below, so its buttons, which expand vertically, are 49
// - 14 = 35 px high.
constexpr int kToolbarHeight = 49;
// The widest the Select all and Cancel buttons may be; FitToolbarButtons narrows them below this
// when the window is narrow.
constexpr int kToolbarButtonWidth = 266;
constexpr QSize kRefreshButtonSize{125, 31};
// Where a main menu entry's label starts, and the room it keeps at its right.
constexpr int kMenuLabelLeft = 62;
constexpr int kMenuLabelRightRoom = 12;
// How long the task hint stays up; m_TimerHideHint is single-shot with this interval and hides the
// callout when it fires.
constexpr int kTaskHintMs = 3000;
// The close says it is waiting for the work still running when that takes longer
// than a moment.
constexpr int kClosingNoticeMs = 300;
// The refresh button comes back by itself if no refresh pass reports back.
constexpr int kRefreshFallbackMs = 20000;
// The status line reads the running batches' progress this often.
constexpr int kProgressMs = 500;

// The texts of tiles whose tablet cannot take commands: optional keys of the
// catalogue's [DEVICE_TILE] section over the device layer's own texts.
TTileStateTexts CatalogueTileStateTexts()
{
    // Only a catalogue language of "EN", in any letter case, picks the English built-ins; any
    // other code, or no catalogue at all, gives the Chinese ones.
    const bool bEnglish =
        g_SrsLanguage && g_SrsLanguage->Language().compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0;
    TTileStateTexts texts = BuiltInTileStateTexts(bEnglish ? TTileLanguage::English : TTileLanguage::Chinese);
    if (!g_SrsLanguage)
        return texts;
    // Each key is read with the current text as its default, so a key the catalogue lacks leaves
    // the built-in text in place. builtIn holds the text so that the pointer handed over as
    // default stays valid while text itself is being assigned.
    auto read = [](const char* key, QString& text) {
        const QString builtIn = text;
        text = g_SrsLanguage->Text("DEVICE_TILE", key, reinterpret_cast<const char16_t*>(builtIn.utf16()));
    };
    // Pairs each of the seven states' headline key and hint key with the field it overrides, so
    // one loop reads all fourteen keys.
    const struct
    {
        const char* Headline;
        const char* Hint;
        TTileStateText* Text;
    } entries[] = {
        {"UNAUTHORIZED", "UNAUTHORIZED_HINT", &texts.Unauthorized},
        {"OFFLINE", "OFFLINE_HINT", &texts.Offline},
        {"RECOVERY", "RECOVERY_HINT", &texts.Recovery},
        {"SIDELOAD", "SIDELOAD_HINT", &texts.Sideload},
        {"NO_PERMISSIONS", "NO_PERMISSIONS_HINT", &texts.NoPermissions},
        {"NOT_RESPONDING", "NOT_RESPONDING_HINT", &texts.NotResponding},
        {"OTHER", "OTHER_HINT", &texts.Other},
    };
    for (const auto& e : entries) {
        read(e.Headline, e.Text->Headline);
        read(e.Hint, e.Text->Hint);
    }
    return texts;
}

// The words of the list and of the compact tiles: optional keys of the catalogue's
// [DEVICE_TILE] section over the model's own words.
TTileWords CatalogueTileWords()
{
    const bool bEnglish =
        g_SrsLanguage && g_SrsLanguage->Language().compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0;
    TTileWords words = BuiltInTileWords(bEnglish ? TTileLanguage::English : TTileLanguage::Chinese);
    // The state texts are taken from the catalogue first, so the list words and the tile state
    // texts come from the same [DEVICE_TILE] section.
    words.States = CatalogueTileStateTexts();
    if (!g_SrsLanguage)
        return words;
    auto read = [](const char* key, QString& text) {
        const QString builtIn = text;
        text = g_SrsLanguage->Text("DEVICE_TILE", key, reinterpret_cast<const char16_t*>(builtIn.utf16()));
    };
    read("READY", words.Ready);
    read("WAITING", words.Waiting);
    read("FAILED", words.Failed);
    read("SUCCEEDED", words.Succeeded);
    read("LOW_BATTERY", words.LowBattery);
    return words;
}

// The pictures of the three size buttons of the status line, white on black.
QIcon TileSizeIcon(int nSize)
{
    // Drawn at 36 x 36 and shown at 18 x 18 (see setIconSize), which keeps the shapes sharp on a
    // screen with a device pixel ratio of 2.
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Large: a 2 x 2 grid of 12 px squares at 4 and 20, leaving a 4 px margin and a 4 px gap.
    // Compact: a 3 x 3 grid of 8 px squares at 4, 14 and 24. Any other size is drawn as the list:
    // three rows, each a dot and a bar.
    if (nSize == tsLarge) {
        for (int y : {4, 20})
            for (int x : {4, 20})
                p.drawRoundedRect(QRectF(x, y, 12, 12), 2, 2);
    } else if (nSize == tsCompact) {
        for (int y : {4, 14, 24})
            for (int x : {4, 14, 24})
                p.drawRoundedRect(QRectF(x, y, 8, 8), 1.5, 1.5);
    } else {
        for (int y : {6, 16, 26}) {
            p.drawEllipse(QRectF(4, y, 5, 5));
            p.drawRoundedRect(QRectF(12, y + 0.5, 20, 4), 2, 2);
        }
    }
    return QIcon(pixmap);
}

// The available areas of the screens, the primary first.
QList<QRect> ScreenAreas()
{
    // A missing primary screen just leaves it out; the remaining screens follow in the order Qt
    // gives them.
    QList<QRect> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        areas.append(primary->availableGeometry());
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            areas.append(screen->availableGeometry());
    return areas;
}

// The command button of an operation dialog says how many tablets it acts on.
void ShowTabletCount(QPushButton* button, int tablets)
{
    // An operation dialog that offers no command button is left as it is.
    if (!button)
        return;
    // One tablet gets its own wording, built only from the button's text; any other count,
    // including 0, uses the plural wording with the count, e.g. the button's text and 3.
    button->setText(tablets == 1 ? FormatText(Tr(TTextId::MainCommandOneTablet), button->text())
                                 : FormatText(Tr(TTextId::MainCommandTablets), button->text(), tablets));
}

}  // namespace

// The batch launcher's questions, answered with the window's dialogs.
class TWindowQuestions : public TOperatorQuestions
{
public:
    explicit TWindowQuestions(QWidget* parent) : m_Parent(parent) {}
    // The window the questions sit over.
    void SetParent(QWidget* parent) { m_Parent = parent; }

    // An OK-only box over the current parent; the answer is not needed.
    void Notice(const QString& text) override { ShowMsgBox(text, mbOk, m_Parent); }
    bool Confirm(const QString& question) override
    {
        // Only a Yes answer confirms: No, or closing the box, gives false.
        return ShowMsgBox(question, mbYesNo | mbIconQuestion, m_Parent) == idYes;
    }
    // Opens the dialog that matches the step kind, with its command button naming the tablet
    // count. A cancelled dialog gives an empty choice. Any kind other than install or uninstall
    // gets the send-file dialog.
    TItemChoice ChooseItems(TStepKind kind, int tablets) override
    {
        if (kind == TStepKind::Install) {
            TFormInstallApp dialog(m_Parent);
            dialog.m_strAppIconPath = g_AppPaths.AppIconPath;
            ShowTabletCount(dialog.CommandButton(), tablets);
            if (dialog.exec() != QDialog::Accepted)
                return {};
            // The chosen files together with the dialog's install-again flag.
            return TItemChoice(dialog.m_FileList, dialog.m_InstallAgain);
        }
        if (kind == TStepKind::Uninstall) {
            TFormUninstallApp dialog(m_Parent);
            dialog.m_strAppIconPath = g_AppPaths.AppIconPath;
            ShowTabletCount(dialog.CommandButton(), tablets);
            return dialog.exec() == QDialog::Accepted ? dialog.m_PackageList : QStringList();
        }
        TFormSendFile dialog(m_Parent);
        ShowTabletCount(dialog.CommandButton(), tablets);
        return dialog.exec() == QDialog::Accepted ? dialog.m_FileList : QStringList();
    }
    // The pre-check box ends with one of its pc codes; anything other than go on or leave out,
    // closing the box included, cancels the batch.
    TPreCheckAnswer AnswerPreCheck(const TPreCheckQuestion& question) override
    {
        TFormPreCheck box(question.Issues, question.Labels, question.Tablets, question.Bytes,
                          question.LowBatteryPercent, m_Parent);
        const int choice = box.exec();
        if (choice == TFormPreCheck::pcGoOn)
            return TPreCheckAnswer::GoOn;
        return choice == TFormPreCheck::pcLeaveOut ? TPreCheckAnswer::LeaveOut : TPreCheckAnswer::Cancel;
    }

private:
    // Not owned. It starts as the main window, and ActionRetryFailedExecute swaps it to the task
    // view for a single retry, then back.
    QWidget* m_Parent;
};

// The object is owned by the window through m_Questions and lives as long as the window does.
TOperatorQuestions& TFormMain::Questions()
{
    return *m_Questions;
}

// m_Launcher is given *m_Questions, so m_Questions must be declared before m_Launcher in the class
// for it to exist when the launcher is constructed.
TFormMain::TFormMain(TProgramLife& program, QWidget* parent)
    : QWidget(parent),
      m_Program(program),
      m_Questions(std::make_unique<TWindowQuestions>(this)),
      m_Launcher(std::make_unique<TBatchLauncher>(*m_Questions, [this] {
          // The launcher receives a function rather than values, so each call reads the program's
          // directory, thread count and the stored settings as they are at that moment.
          TLaunchSettings settings;
          settings.ProgramDir = m_Program.ProgramDir();
          settings.ResPathName = g_AppPaths.PathName;
          settings.ThreadCount = m_Program.ThreadCount();
          settings.LowBatteryPercent = Settings().Number(TSettingKey::LowBatteryPercent);
          settings.TransfersPerLink = Settings().Number(TSettingKey::TransfersPerLink);
          return settings;
      }))
{
    // The controls have to exist before AttachProgram hands them the device model and the language
    // texts.
    CreateControls();
    AttachProgram();
}

TFormMain::~TFormMain()
{
    // Also runs after closeEvent has already called FormClose; m_bClosed turns this second call
    // into a no-op.
    FormClose();
}

QString TFormMain::ProgramDir() const
{
    return m_Program.ProgramDir();
}

// ---- Controls ---------------------------------------------------------------------

void TFormMain::CreateControls()
{
    resize(kInitialSize);
    setMinimumSize(kMinimumSize);

    // The window's commands as actions: their keys work anywhere in the window, and the
    // buttons, the menu column, the title bar and the context menu trigger them.
    auto newAction = [this](const QList<QKeySequence>& keys, void (TFormMain::*command)()) {
        // Each action is parented to the window and added to it: an action that belongs to no
        // widget never fires its shortcut. WindowShortcut lets the key work wherever the focus is
        // inside this window.
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, command);
        addAction(action);
        return action;
    };
    // Uses the platform's standard keys for Select all, and further down for Refresh, rather than
    // fixed keys.
    m_SelectAllAction =
        newAction(QKeySequence::keyBindings(QKeySequence::SelectAll), &TFormMain::ActionSelectAllExecute);
    m_SelectInvertAction = newAction({QKeySequence(Qt::CTRL | Qt::Key_I)}, &TFormMain::ActionSelectInvertExecute);
    // Escape stays with the views and the dialogs.
    m_SelectCancelAction =
        newAction({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)}, &TFormMain::ActionSelectCancelExecute);
    m_RefreshAction =
        newAction(QKeySequence::keyBindings(QKeySequence::Refresh), &TFormMain::ActionRefreshDeviceExecute);
    m_TaskViewAction = newAction({QKeySequence(Qt::CTRL | Qt::Key_T)}, &TFormMain::ActionTaskViewExecute);
    // The commands that only open a dialog have keys; recycle and shutdown, which act
    // after a yes, are left to the mouse so that no stray key starts them.
    const QList<QKeySequence> commandKeys[mnCount] = {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I)},
                                                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
                                                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                                                      {},
                                                      {}};
    // The order install, uninstall, send, recycle, shutdown is shared with commandKeys, the menu
    // icons, the entry and action names and the menu texts; index i means the same operation in
    // each array.
    void (TFormMain::*commands[mnCount])() = {&TFormMain::ActionInstallAppExecute,
                                              &TFormMain::ActionUninstallAppExecute, &TFormMain::ActionSendFileExecute,
                                              &TFormMain::ActionDeleteFileExecute, &TFormMain::ActionShutdownExecute};
    for (int i = 0; i < mnCount; ++i)
        m_CommandActions.append(newAction(commandKeys[i], commands[i]));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title bar: logo, caption, and from the right settings, task details, language.
    m_PanelTitle = new TTitlePanel(this);
    m_PanelTitle->SetLogo(UiPixmap(TUiIcon::Logo));
    m_PanelTitle->AddIcon(UiIcon(TUiIcon::TitleSettings));
    m_PanelTitle->AddIcon(UiIcon(TUiIcon::TitleTasks));
    m_PanelTitle->AddIcon(UiIcon(TUiIcon::TitleLanguage));
    // The clicked icon's index is matched against the ti constants. The task-details icon triggers
    // the action rather than calling the handler, so its path is the same one Ctrl+T takes.
    connect(m_PanelTitle, &TTitlePanel::IconClicked, this, [this](int n) {
        switch (n) {
        case tiSysSetting:
            ActionSysSettingExecute();
            break;
        case tiTaskView:
            m_TaskViewAction->trigger();
            break;
        case tiLanguage:
            ActionLanguageExecute();
            break;
        default:
            break;
        }
    });
    root->addWidget(m_PanelTitle);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    // Menu column: the five operations, the refresh button at the bottom.
    m_PanelMenu = new QWidget(this);
    // The starting width; FitMenuColumn widens the column once the labels of the current language
    // are known.
    m_PanelMenu->setFixedWidth(UiMetric::MenuColumnWidth);
    SetPanelColors(m_PanelMenu, UiColor::MenuColumn, UiColor::LabelText);
    auto* menu = new QVBoxLayout(m_PanelMenu);
    menu->setContentsMargins(0, 0, 0, 10);
    menu->setSpacing(0);
    const TUiIcon icons[mnCount] = {TUiIcon::MenuInstallApp, TUiIcon::MenuUninstallApp, TUiIcon::MenuSendFile,
                                    TUiIcon::MenuDeleteFile, TUiIcon::MenuShutdown};
    for (int i = 0; i < mnCount; ++i) {
        // The entries start without text; ApplyLanguageTexts fills it in and sets the tool tips.
        auto* entry = new TMenuEntry(TMenuEntry::mkMainMenu, UiIcon(icons[i]), QString(), m_PanelMenu);
        connect(entry, &TMenuEntry::clicked, m_CommandActions[i], &QAction::trigger);
        menu->addWidget(entry);
        m_MenuEntries.append(entry);
    }
    // The stretch pushes the refresh button to the bottom of the column, above the column's 10 px
    // bottom margin.
    menu->addStretch(1);
    m_BtnRefresh = new QPushButton(m_PanelMenu);
    m_BtnRefresh->setFixedSize(kRefreshButtonSize);
    m_BtnRefresh->setIcon(UiIcon(TUiIcon::Refresh));
    m_BtnRefresh->setIconSize(UiIconSize(TUiIcon::Refresh));
    connect(m_BtnRefresh, &QPushButton::clicked, m_RefreshAction, &QAction::trigger);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->setContentsMargins(10, 0, 0, 0);
    refreshRow->addWidget(m_BtnRefresh);
    refreshRow->addStretch(1);
    menu->addLayout(refreshRow);
    body->addWidget(m_PanelMenu);

    // Client area: the device view over the selection toolbar.
    m_PanelClient = new QWidget(this);
    SetPanelColors(m_PanelClient, UiColor::ClientArea, UiColor::Text);
    auto* client = new QVBoxLayout(m_PanelClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    m_ListViewDevice = new TDeviceTileView(m_PanelClient);
    m_ListViewDevice->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ListViewDevice, &TDeviceTileView::LocateRequested, this, &TFormMain::LocateDevice);
    connect(m_ListViewDevice, &TDeviceTileView::DetailsRequested, this, &TFormMain::ShowDeviceDetails);
    // A right click on a tile also makes it the current tile. A click on empty space passes an
    // empty id, so the menu still opens, with locate, details and remote control disabled.
    connect(m_ListViewDevice, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = m_ListViewDevice->indexAt(pos);
        if (index.isValid())
            m_ListViewDevice->setCurrentIndex(index);
        ShowDeviceMenu(m_ListViewDevice,
                       index.isValid() ? index.data(TDeviceListModel::DeviceIdRole).toString() : QString(), pos);
    });
    // A step from the view moves one size along: e.g. from compact a step of +1 gives the list,
    // and a step past the list stays at the list.
    connect(m_ListViewDevice, &TDeviceTileView::TileSizeStepRequested, this,
            [this](int step) { SetTileSize(std::clamp(m_nTileSize + step, int(tsLarge), int(tsList))); });
    client->addWidget(m_ListViewDevice, 1);
    // The table shows the same model as the tile view (see AttachProgram) and stays hidden until
    // the list size is chosen.
    m_TableDevice = new TDeviceTableView(m_PanelClient);
    m_TableDevice->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_TableDevice, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ShowDeviceMenu(m_TableDevice, m_TableDevice->DeviceIdAt(pos), pos); });
    connect(m_TableDevice, &TDeviceTableView::TileSizeStepRequested, this,
            [this](int step) { SetTileSize(std::clamp(m_nTileSize + step, int(tsLarge), int(tsList))); });
    m_TableDevice->hide();
    client->addWidget(m_TableDevice, 1);

    m_PanelToolbar = new QWidget(m_PanelClient);
    m_PanelToolbar->setObjectName(QStringLiteral("selectionToolbar"));
    // A plain QWidget paints a style-sheet background only with this attribute. The
    // "#selectionToolbar" selector gives the background and top border to the panel alone, not to
    // its buttons.
    m_PanelToolbar->setAttribute(Qt::WA_StyledBackground);
    m_PanelToolbar->setStyleSheet(
        QStringLiteral("#selectionToolbar { background: rgb(%1, %2, %3); border-top: 1px solid rgb(%4, %5, %6); }")
            .arg(UiColor::HeaderBar.red())
            .arg(UiColor::HeaderBar.green())
            .arg(UiColor::HeaderBar.blue())
            .arg(UiColor::GridLine.red())
            .arg(UiColor::GridLine.green())
            .arg(UiColor::GridLine.blue()));
    m_PanelToolbar->setFixedHeight(kToolbarHeight);
    auto* toolbar = new QHBoxLayout(m_PanelToolbar);
    toolbar->setContentsMargins(8, 7, 8, 7);
    toolbar->setSpacing(8);
    m_BtnSelectAll = new QPushButton(m_PanelToolbar);
    m_BtnSelectAll->setFixedWidth(kToolbarButtonWidth);
    m_BtnSelectInvert = new QPushButton(m_PanelToolbar);
    m_BtnSelectFailed = new QPushButton(m_PanelToolbar);
    m_BtnSelectIdle = new QPushButton(m_PanelToolbar);
    m_BtnSelectCancel = new QPushButton(m_PanelToolbar);
    m_BtnSelectCancel->setFixedWidth(kToolbarButtonWidth);
    // The two side buttons keep a fixed width while the middle three share the rest. A minimum
    // width of 0 lets every button shrink below its text on a narrow window.
    for (QPushButton* b : {m_BtnSelectAll, m_BtnSelectInvert, m_BtnSelectFailed, m_BtnSelectIdle, m_BtnSelectCancel}) {
        const bool bSide = b == m_BtnSelectAll || b == m_BtnSelectCancel;
        b->setSizePolicy(bSide ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setMinimumWidth(0);
    }
    toolbar->addWidget(m_BtnSelectAll);
    toolbar->addWidget(m_BtnSelectInvert, 1);
    toolbar->addWidget(m_BtnSelectFailed, 1);
    toolbar->addWidget(m_BtnSelectIdle, 1);
    toolbar->addWidget(m_BtnSelectCancel);
    connect(m_BtnSelectAll, &QPushButton::clicked, m_SelectAllAction, &QAction::trigger);
    connect(m_BtnSelectInvert, &QPushButton::clicked, m_SelectInvertAction, &QAction::trigger);
    connect(m_BtnSelectFailed, &QPushButton::clicked, this, &TFormMain::ActionSelectFailedExecute);
    connect(m_BtnSelectIdle, &QPushButton::clicked, this, &TFormMain::ActionSelectIdleExecute);
    connect(m_BtnSelectCancel, &QPushButton::clicked, m_SelectCancelAction, &QAction::trigger);
    // Hidden until OnDeviceListChanged finds at least one tablet.
    m_PanelToolbar->hide();
    client->addWidget(m_PanelToolbar);
    body->addWidget(m_PanelClient, 1);

    // The no-tablet prompt, kept centred over the client area.
    m_PanelNoDevice = new QWidget(m_PanelClient);
    m_PanelNoDevice->setFixedSize(kNoDevicePromptSize);
    m_PanelNoDevice->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* prompt = new QHBoxLayout(m_PanelNoDevice);
    prompt->setContentsMargins(0, 0, 0, 0);
    m_LabelNoDevice = new QLabel(m_PanelNoDevice);
    m_LabelNoDevice->setAlignment(Qt::AlignCenter);
    m_LabelNoDevice->setFont(InterfaceFont(UiMetric::PromptFontPx));
    SetTextColor(m_LabelNoDevice, UiColor::PromptText);
    prompt->addWidget(m_LabelNoDevice);
    // Resizes of the client area recentre the prompt and refit the closing notice; resizes of the
    // toolbar refit its side buttons (see eventFilter).
    m_PanelClient->installEventFilter(this);
    m_PanelToolbar->installEventFilter(this);

    // Status line: count at the left, maker line at the right.
    m_PanelStatus = new QWidget(this);
    m_PanelStatus->setFixedHeight(UiMetric::StatusLineHeight);
    SetPanelColors(m_PanelStatus, UiColor::StatusLine, UiColor::StatusText);
    auto* status = new QHBoxLayout(m_PanelStatus);
    status->setContentsMargins(10, 0, 10, 0);
    m_LabelCount = new QLabel(m_PanelStatus);
    m_LabelCopyright = new QLabel(m_PanelStatus);
    m_LabelCopyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The maker line gives way to a running batch's progress on a narrow window.
    m_LabelCopyright->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_LabelCopyright->setMinimumWidth(0);
    status->addWidget(m_LabelCount);
    status->addSpacing(24);
    // The running batches: steps done of all, failures, time left; a click opens the task view.
    m_PanelProgress = new QWidget(m_PanelStatus);
    m_PanelProgress->setCursor(Qt::PointingHandCursor);
    auto* progress = new QHBoxLayout(m_PanelProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(8);
    m_BarProgress = new QProgressBar(m_PanelProgress);
    m_BarProgress->setObjectName(QStringLiteral("batchProgress"));
    m_BarProgress->setTextVisible(false);
    m_BarProgress->setFixedSize(160, 10);
    m_BarProgress->setStyleSheet(
        QStringLiteral("#batchProgress { background: #3a3a3a; border: none; border-radius: 3px; }"
                       " #batchProgress::chunk { background: rgb(%1, %2, %3); border-radius: 3px; }")
            .arg(UiColor::SelectionBar.red())
            .arg(UiColor::SelectionBar.green())
            .arg(UiColor::SelectionBar.blue()));
    m_LabelProgress = new QLabel(m_PanelProgress);
    progress->addWidget(m_BarProgress, 0, Qt::AlignVCenter);
    progress->addWidget(m_LabelProgress, 0, Qt::AlignVCenter);
    // The filter turns a left click on the panel into opening the task view. The panel stays
    // hidden until UpdateBatchProgress finds running batches.
    m_PanelProgress->installEventFilter(this);
    m_PanelProgress->hide();
    status->addWidget(m_PanelProgress);
    status->addStretch(1);
    // The three sizes of the device view: large tiles, compact tiles, the list.
    for (int size = tsLarge; size <= tsList; ++size) {
        auto* button = new QToolButton(m_PanelStatus);
        button->setObjectName(QStringLiteral("tileSize%1").arg(size));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIcon(TileSizeIcon(size));
        button->setIconSize(QSize(18, 18));
        button->setFixedSize(26, 24);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QToolButton { border: none; border-radius: 3px; background: transparent; }"
                           " QToolButton:hover { background: #3a3a3a; }"
                           " QToolButton:checked { background: rgb(%1, %2, %3); }")
                .arg(UiColor::TitleBar.red())
                .arg(UiColor::TitleBar.green())
                .arg(UiColor::TitleBar.blue()));
        connect(button, &QToolButton::clicked, this, [this, size] { SetTileSize(size); });
        status->addWidget(button);
        m_BtnTileSize.append(button);
    }
    status->addSpacing(16);
    status->addWidget(m_LabelCopyright);
    // One 500 ms timer refreshes both the batch progress and the tiles' activities. It is started
    // only after a successful login and stopped in FormClose.
    m_TimerProgress = new QTimer(this);
    m_TimerProgress->setInterval(kProgressMs);
    connect(m_TimerProgress, &QTimer::timeout, this, &TFormMain::UpdateBatchProgress);
    connect(m_TimerProgress, &QTimer::timeout, this, &TFormMain::UpdateTileActivities);
    root->addWidget(m_PanelStatus);

    // Task hint: the callout below the task-details icon, shown for 3 s after a launch.
    m_PanelTaskHint = new QLabel(this);
    // Drawn at the window's device pixel ratio, so the callout stays sharp on high-density
    // screens.
    static_cast<QLabel*>(m_PanelTaskHint)->setPixmap(UiPicture(TUiPicture::TaskHint, devicePixelRatioF()));
    m_PanelTaskHint->setFixedSize(UiPictureSize(TUiPicture::TaskHint));
    m_PanelTaskHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_LabelTaskHint = new QLabel(m_PanelTaskHint);
    // The text area inside the callout picture, to the right of its pointer.
    m_LabelTaskHint->setGeometry(56, 24, 130, 62);
    m_LabelTaskHint->setWordWrap(true);
    m_LabelTaskHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_LabelTaskHint->setFont(InterfaceFont(14));
    SetTextColor(m_LabelTaskHint, UiColor::Text);
    m_PanelTaskHint->hide();
    m_TimerHideHint = new QTimer(this);
    m_TimerHideHint->setSingleShot(true);
    m_TimerHideHint->setInterval(kTaskHintMs);
    connect(m_TimerHideHint, &QTimer::timeout, m_PanelTaskHint, &QWidget::hide);

    // Shown over the client area while closing waits for background work.
    m_LabelClosing = new QLabel(m_PanelClient);
    m_LabelClosing->setAlignment(Qt::AlignCenter);
    m_LabelClosing->setFont(InterfaceFont(UiMetric::PromptFontPx));
    m_LabelClosing->setObjectName(QStringLiteral("closingNotice"));
    m_LabelClosing->setStyleSheet(
        QStringLiteral("#closingNotice { background: rgba(255, 255, 255, 225); color: rgb(%1, %2, %3); }")
            .arg(UiColor::TitleBar.red())
            .arg(UiColor::TitleBar.green())
            .arg(UiColor::TitleBar.blue()));
    m_LabelClosing->hide();

    // Language menu and the device view's context menu.
    m_MenuLanguage = new QMenu(this);
    // The language names are the same in every language, so the menu is never translated.
    m_NLangChinese = m_MenuLanguage->addAction(QStringLiteral("中文"));
    m_NLangEnglish = m_MenuLanguage->addAction(QStringLiteral("English"));
    m_NLangChinese->setCheckable(true);
    m_NLangEnglish->setCheckable(true);
    connect(m_NLangChinese, &QAction::triggered, this, [this] { ChangeLanguage(QStringLiteral("CN")); });
    connect(m_NLangEnglish, &QAction::triggered, this, [this] { ChangeLanguage(QStringLiteral("EN")); });
    // Its entries act on m_strMenuDeviceId, which ShowDeviceMenu sets before each popup.
    m_MenuDevice = new QMenu(this);
    m_ActionLocate = m_MenuDevice->addAction(QString());
    connect(m_ActionLocate, &QAction::triggered, this, [this] { LocateDevice(m_strMenuDeviceId); });
    m_ActionDetails = m_MenuDevice->addAction(QString());
    connect(m_ActionDetails, &QAction::triggered, this, [this] { ShowDeviceDetails(m_strMenuDeviceId); });
    m_ActionRemoteControl = m_MenuDevice->addAction(QString());
    // ShowDeviceMenu enables remote control only when a tablet was clicked and the mirroring tool
    // is present.
    m_ActionRemoteControl->setEnabled(false);
    connect(m_ActionRemoteControl, &QAction::triggered, this, &TFormMain::ActionRemoteControlExecute);
    // The selection and refresh commands with their keys, also here.
    m_MenuDevice->addSeparator();
    // These are the same action objects the keys use, so an action disabled elsewhere (refresh
    // while adb restarts) is disabled in the menu as well.
    m_MenuDevice->addActions({m_SelectAllAction, m_SelectInvertAction, m_SelectCancelAction});
    m_MenuDevice->addSeparator();
    m_MenuDevice->addAction(m_RefreshAction);

    // The names tests and screenshots find the parts by (besides those the style sheets
    // use: "deviceView", "deviceTable", "selectionToolbar", "batchProgress", "tileSize<n>",
    // "closingNotice").
    const std::pair<QObject*, const char*> names[] = {
        {m_PanelTitle, "titlePanel"},
        {m_PanelMenu, "menuColumn"},
        {m_BtnRefresh, "refreshButton"},
        {m_PanelClient, "clientArea"},
        {m_BtnSelectAll, "selectAllButton"},
        {m_BtnSelectInvert, "selectInvertButton"},
        {m_BtnSelectFailed, "selectFailedButton"},
        {m_BtnSelectIdle, "selectIdleButton"},
        {m_BtnSelectCancel, "selectCancelButton"},
        {m_PanelNoDevice, "noDevicePrompt"},
        {m_LabelNoDevice, "noDevicePromptLabel"},
        {m_PanelTaskHint, "taskHint"},
        {m_LabelTaskHint, "taskHintLabel"},
        {m_LabelCount, "countLabel"},
        {m_LabelCopyright, "copyrightLabel"},
        {m_PanelProgress, "progressPanel"},
        {m_LabelProgress, "progressLabel"},
        {m_MenuLanguage, "languageMenu"},
        {m_NLangChinese, "chineseAction"},
        {m_NLangEnglish, "englishAction"},
        {m_MenuDevice, "deviceMenu"},
        {m_ActionLocate, "locateAction"},
        {m_ActionDetails, "detailsAction"},
        {m_ActionRemoteControl, "remoteControlAction"},
        {m_SelectAllAction, "selectAllAction"},
        {m_SelectInvertAction, "selectInvertAction"},
        {m_SelectCancelAction, "selectCancelAction"},
        {m_RefreshAction, "refreshAction"},
        {m_TaskViewAction, "taskViewAction"},
    };
    // Names are given only after every part exists, overwriting none of the style-sheet names set
    // earlier.
    for (const auto& [object, name] : names)
        object->setObjectName(QLatin1String(name));
    const char* const entryNames[mnCount] = {"installAppEntry", "uninstallAppEntry", "sendFileEntry", "recycleEntry",
                                             "shutdownEntry"};
    const char* const commandNames[mnCount] = {"installAppAction", "uninstallAppAction", "sendFileAction",
                                               "recycleAction", "shutdownAction"};
    for (int i = 0; i < mnCount; ++i) {
        m_MenuEntries[i]->setObjectName(QLatin1String(entryNames[i]));
        m_CommandActions[i]->setObjectName(QLatin1String(commandNames[i]));
    }
}

// Handles three cases: the client area's resize, the toolbar's resize and a left click released on
// the progress panel. The click is consumed (true); every other event goes on to the base class.
bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_PanelClient && event->type() == QEvent::Resize) {
        CentreNoDevicePrompt();
        m_LabelClosing->setGeometry(m_PanelClient->rect());
    } else if (watched == m_PanelToolbar && event->type() == QEvent::Resize) {
        FitToolbarButtons();
    } else if (watched == m_PanelProgress && event->type() == QEvent::MouseButtonRelease
               && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        ActionTaskViewExecute();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormMain::FitToolbarButtons()
{
    // Select all and cancel are at most 266 wide at the sides, the other three share
    // the middle; in a narrow window all five share the width alike instead of
    // running off its edge.
    const QMargins m = m_PanelToolbar->layout()->contentsMargins();
    const int spacing = m_PanelToolbar->layout()->spacing();
    // E.g. a toolbar 1000 px wide: 1000 - 8 - 8 - 4 x 8 = 952 px, and 952 / 5 = 190, so each side
    // button is 190 px. At 1500 px wide, 1452 / 5 = 290 is capped at 266. A negative room gives 0.
    const int available = m_PanelToolbar->width() - m.left() - m.right() - 4 * spacing;
    const int side = std::max(0, std::min(kToolbarButtonWidth, available / 5));
    m_BtnSelectAll->setFixedWidth(side);
    m_BtnSelectCancel->setFixedWidth(side);
}

void TFormMain::FitMenuColumn()
{
    // The column is 145 wide; a language whose labels do not fit there widens it, so
    // no operation's name is cut short.
    int width = UiMetric::MenuColumnWidth;
    for (TMenuEntry* entry : m_MenuEntries) {
        const int label = entry->fontMetrics().horizontalAdvance(entry->Text());
        width = std::max(width, kMenuLabelLeft + label + kMenuLabelRightRoom);
    }
    m_PanelMenu->setFixedWidth(width);
    for (TMenuEntry* entry : m_MenuEntries)
        entry->setFixedWidth(width);
}

void TFormMain::CentreNoDevicePrompt()
{
    const QRect area = m_PanelClient->rect();
    // Integer halves of the free room: a 900 x 500 client area puts the 497 x 55 prompt at (201,
    // 222).
    m_PanelNoDevice->move((area.width() - m_PanelNoDevice->width()) / 2,
                          (area.height() - m_PanelNoDevice->height()) / 2);
}

void TFormMain::PlaceTaskHint()
{
    // The callout's pointer tip sits just below the task-details icon.
    const QRect icon = m_PanelTitle->IconRect(tiTaskView, this);
    // The callout's pointer lies TaskHintPointerX px into the picture, so the picture starts that
    // far left of the icon's centre.
    int left = icon.center().x() - UiMetric::TaskHintPointerX;
    // Kept inside the window: between 0 and the width left beside the callout, and at 0 when the
    // window is narrower than the callout.
    left = std::clamp(left, 0, std::max(0, width() - m_PanelTaskHint->width()));
    m_PanelTaskHint->move(left, m_PanelTitle->geometry().bottom() + 1 + UiMetric::TaskHintPointerY);
}

void TFormMain::ShowTaskHint()
{
    // Placed again on every show because the window may have been resized or moved since the last
    // hint; starting the timer again gives a second launch a full 3 s.
    PlaceTaskHint();
    m_PanelTaskHint->show();
    m_PanelTaskHint->raise();
    m_TimerHideHint->start();
}

// ---- Start-up ---------------------------------------------------------------------

void TFormMain::AttachProgram()
{
    // The tile picture the device layer starts with; ChangeLanguage swaps it.
    m_DeviceDefaultImage = CreateDefaultDeviceImage(TTileLanguage::Chinese);
    // Without these globals nothing is attached: the views stay empty and the language texts are
    // never applied.
    if (!g_Device || !g_Config || !g_SrsLanguage) {
        KestroTrace(QStringLiteral("Main window made without a started program"));
        return;
    }

    m_ListViewDevice->setModel(g_Device->ListModel());
    m_TableDevice->SetTiles(g_Device->ListModel());
    TDeviceListModel* model = g_Device->ListModel();
    // The count changes only with the tick marks or with a tablet's connection. An empty roles
    // list means any role may have changed, so the count is updated then too.
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::CheckStateRole)
                    || roles.contains(TDeviceListModel::ConnectionRole))
                    UpdateCountLabel();
            });
    connect(model, &QAbstractItemModel::rowsInserted, this, &TFormMain::UpdateCountLabel);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TFormMain::UpdateCountLabel);
    connect(g_Device, &TDevice::DeviceListChanged, this, &TFormMain::OnDeviceListChanged);
    // The screenshots of tiles no one can see come rarely.
    connect(m_ListViewDevice, &TDeviceTileView::TileViewsChanged, g_Device, &TDevice::SetTileViews);

    // Captions.
    setWindowTitle(QString());
    // Until the queued ApplyLanguageTexts runs, the title panel shows the system title; that call
    // replaces it with the main title.
    QGuiApplication::setApplicationDisplayName(g_SrsLanguage->SystemTitle());
    m_PanelTitle->SetCaption(g_SrsLanguage->SystemTitle());
    m_LabelCopyright->setText(FormatText(g_SrsLanguage->SystemCopyright(), g_SrsLanguage->SystemCompany()));

    // Passing the configured language through ChangeLanguage sets the menu ticks, the tile picture
    // and the words, and queues the texts.
    ChangeLanguage(g_Config->Language());

    LoadLowBatteryPercent();
    // Called even when the stored size is the current one, because SetTileSize also sets the
    // buttons' check marks and makes the matching view visible.
    SetTileSize(Settings().Number(TSettingKey::TileSize));
    // The options page stores these while the window runs: batches started later and
    // the tiles follow at once.
    connect(&Settings(), &TSettings::Changed, this, [this](TSettingKey key) {
        // The stored tile size also arrives here and is ignored: SetTileSize has stored it
        // already.
        if (key == TSettingKey::ThreadCount || key == TSettingKey::InstallLimitMinutes
            || key == TSettingKey::ScreenshotBudgetPerLink)
            m_Program.ReloadSettings();
        else if (key == TSettingKey::LowBatteryPercent)
            LoadLowBatteryPercent();
    });

    // Where it was closed, else centred on the screen at its first size.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    RestorePlacement();
}

void TFormMain::RestorePlacement()
{
    if (!g_Config)
        return;
    const TWindowPlacement placement = g_Config->MainWindowPlacement();
    // Wholly on the screen that shows most of it (a screen may have gone, or the window
    // was dragged partly off); where no screen shows any of it, as it was placed at start.
    const QRect fitted = FitOnScreens(placement.Geometry, ScreenAreas(), minimumSize());
    // An invalid result keeps the centred geometry from AttachProgram.
    if (fitted.isValid())
        setGeometry(fitted);
    // Maximized only after the geometry has been set, so that the restored geometry is the one the
    // window returns to when un-maximized.
    if (placement.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormMain::KeepOnScreen()
{
    // Once the window system has framed the window, the frame must fit too.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect client = geometry();
    const QRect frame = frameGeometry();
    // The frame's thickness on each side; e.g. a 31 px title bar and 8 px borders give margins of
    // 8, 31, 8, 8, which FitOnScreens keeps inside the screens.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    const QRect fitted = FitOnScreens(client, ScreenAreas(), minimumSize(), margins);
    // setGeometry is called only when the fit actually moves or shrinks the window.
    if (fitted.isValid() && fitted != client)
        setGeometry(fitted);
}

void TFormMain::QuitOnRequest()
{
    // FormShow reads this flag: exit() ends the database notice's event loop, but the login's own
    // loop started afterwards would not end.
    m_QuitRequested = true;
    QCoreApplication::exit(0);
}

void TFormMain::BringToFront()
{
    // Once closed, the window stays closed and is not shown again.
    if (m_bClosed)
        return;
    KestroTrace(QStringLiteral("Brought to the front on request"));
    // Only the minimized bit is cleared; a maximized window stays maximized.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    // The dialog waiting for the operator (the login box first of all) stays over it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
        modal->show();
        modal->raise();
        modal->activateWindow();
    }
}

void TFormMain::SavePlacement()
{
    // A window that was never shown stores nothing, so the last stored placement stays as it was.
    if (!g_Config || !m_bShownOnce)
        return;
    TWindowPlacement placement;
    placement.Maximized = isMaximized();
    // When maximized, the normal geometry is stored so that the next start restores the
    // un-maximized size; if that is invalid the current geometry is used instead.
    placement.Geometry = placement.Maximized ? normalGeometry() : geometry();
    if (!placement.Geometry.isValid())
        placement.Geometry = geometry();
    g_Config->SetMainWindowPlacement(placement);
}

void TFormMain::LoadLowBatteryPercent()
{
    // Without the device layer or the config there is nothing to update; otherwise the model's
    // low-battery threshold follows the stored percent.
    if (g_Device && g_Config)
        g_Device->ListModel()->SetLowBatteryPercent(Settings().Number(TSettingKey::LowBatteryPercent));
}

void TFormMain::SetTileSize(int nSize)
{
    if (m_bClosed)
        return;
    // E.g. a stored value past the list gives the list, and one below large gives large.
    nSize = std::clamp(nSize, int(tsLarge), int(tsList));
    // Also counts as a change when the size is the same but its view is not showing, as on the
    // first call at start; the check marks are set either way.
    const bool bChanged =
        nSize != m_nTileSize
        || !(nSize == tsList ? m_TableDevice : static_cast<QWidget*>(m_ListViewDevice))->isVisibleTo(m_PanelClient);
    m_nTileSize = nSize;
    for (int i = 0; i < m_BtnTileSize.size(); ++i)
        m_BtnTileSize[i]->setChecked(i == nSize);
    if (!bChanged)
        return;
    // The current tile stays in sight across the change.
    const QString current = m_ListViewDevice->SelectedDeviceId();
    m_ListViewDevice->SetCompact(nSize == tsCompact);
    m_ListViewDevice->setVisible(nSize != tsList);
    m_TableDevice->setVisible(nSize == tsList);
    // Only the tile view scrolls back to the tile; the table keeps its own scroll position.
    if (g_Device && !current.isEmpty() && nSize != tsList) {
        const int row = g_Device->ListModel()->RowOf(current);
        if (row >= 0)
            m_ListViewDevice->scrollTo(g_Device->ListModel()->index(row));
    }
    // Stores only a real change, so setting the same size triggers no further Settings change.
    if (g_Config && Settings().Number(TSettingKey::TileSize) != nSize)
        Settings().Set(TSettingKey::TileSize, nSize);
}

void TFormMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps a callout that is on screen under the task-details icon as the title bar is relaid.
    PlaceTaskHint();
}

void TFormMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    PlaceTaskHint();
    // Later shows, such as a restore from minimized, never run the login again.
    if (!m_bShownOnce) {
        m_bShownOnce = true;
        // After the window has appeared: the login sits over a drawn window.
        QMetaObject::invokeMethod(this, &TFormMain::FormShow, Qt::QueuedConnection);
    }
}

void TFormMain::FormShow()
{
    if (m_bClosed)
        return;
    // The frame exists by now, so the window can be pulled wholly onto a screen.
    KeepOnScreen();
    // Said before the login, which cannot tell a right password without the database.
    if (!TFormLogin::NoticeIfDatabaseUnusable(this))
        NoticeIfDatabaseReadOnly(this);
    // Rejected by default, so when a quit request skipped the login the program goes on to close.
    int result = QDialog::Rejected;
    bool dbReconnected = false;
    // A quit request ended the notice's event loop; the login's would not end.
    if (!m_QuitRequested) {
        TFormLogin login(this);
        KestroTrace(QStringLiteral("Waiting for the login"));
        result = login.exec();
        dbReconnected = login.DatabaseReconnected();
    }
    // exec() returns 1 (Accepted) only for a successful login. The window may have been closed
    // while the login waited, and then nothing is started.
    if (result == QDialog::Accepted && g_Device && !m_bClosed) {
        if (dbReconnected) {
            // The database came only with the login: what start-up reads from it.
            m_Program.ReloadFromDatabase();
            NoticeIfDatabaseReadOnly(this);
        }
        m_bLoggedIn = true;
        // Tablets are watched and the progress timer runs only from this point on.
        g_Device->StartMonitor();
        m_TimerProgress->start();
        UpdateTileActivities();
        setWindowTitle(g_SrsLanguage->MainTitle());
        return;
    }
    // A cancelled login ends the program before any adb command ran.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// ---- Language ---------------------------------------------------------------------

void TFormMain::ChangeLanguage(const QString& code)
{
    if (m_bClosed || !g_Config || !g_SrsLanguage)
        return;
    g_Config->SetLanguage(code);
    // The language actually used is read back from the config rather than taken from code; the
    // config decides what it stores.
    const QString language = g_Config->Language();
    g_SrsLanguage->SetLanguage(language);
    UseStandardDialogLanguage(language);

    m_NLangChinese->setChecked(false);
    m_NLangEnglish->setChecked(false);
    // A code other than "CN" or "EN" leaves both menu entries unticked and keeps the current
    // picture.
    const QImage previous = m_DeviceDefaultImage;
    if (language == QLatin1String("CN")) {
        m_NLangChinese->setChecked(true);
        m_DeviceDefaultImage = CreateDefaultDeviceImage(TTileLanguage::Chinese);
    } else if (language == QLatin1String("EN")) {
        m_NLangEnglish->setChecked(true);
        m_DeviceDefaultImage = CreateDefaultDeviceImage(TTileLanguage::English);
    }
    if (g_Device && m_DeviceDefaultImage != previous) {
        g_Device->SetDeviceDefaultImage(m_DeviceDefaultImage);
        // Tiles still waiting for their first screenshot show the new picture at once;
        // composed tiles follow with the next thumbnail pass.
        TDeviceListModel* model = g_Device->ListModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const TDeviceTile& tile = model->Tile(row);
            // A tile whose picture is still the old default has had no screenshot yet, so only
            // such tiles are swapped.
            if (tile.Image == previous)
                model->SetTileImage(tile.ImageIndex, m_DeviceDefaultImage);
        }
    }
    // Tiles of waiting tablets are drawn again in the new language.
    if (g_Device) {
        g_Device->ListModel()->SetWords(CatalogueTileWords());
        g_Device->SetTileStateTexts(CatalogueTileStateTexts());
    }
    ApplyTaskTexts();
    // Queued: the labels are rewritten from the event loop after ChangeLanguage and its caller
    // have returned; at start that is after AttachProgram has finished.
    QMetaObject::invokeMethod(this, &TFormMain::ApplyLanguageTexts, Qt::QueuedConnection);
}

void TFormMain::ApplyLanguageTexts()
{
    if (m_bClosed || !g_SrsLanguage)
        return;
    const TSrsLanguage& lang = *g_SrsLanguage;
    QGuiApplication::setApplicationDisplayName(lang.SystemTitle());
    setWindowTitle(lang.MainTitle());
    m_PanelTitle->SetCaption(lang.MainTitle());

    // In the same operation order as the command actions and menu entries.
    const QString menuTexts[mnCount] = {lang.MainMenuInstallApp(), lang.MainMenuUninstallApp(), lang.MainMenuSendFile(),
                                        lang.MainMenuDelFile(), lang.MainMenuShutdown()};
    // A command's tool tip names its key: "Select All (Ctrl+A)".
    auto name = [](QAction* action, const QString& text) {
        action->setText(text);
        const QKeySequence key = action->shortcut();
        action->setToolTip(
            key.isEmpty() ? text
                          : FormatText(Tr(TTextId::MainHintWithKey), text, key.toString(QKeySequence::NativeText)));
        // Returned, so that the entry or button that triggers the action shows the same tool tip,
        // key included.
        return action->toolTip();
    };
    for (int i = 0; i < mnCount; ++i) {
        m_MenuEntries[i]->SetText(menuTexts[i]);
        m_MenuEntries[i]->setToolTip(name(m_CommandActions[i], menuTexts[i]));
    }
    // Measured after the new labels are set, so the column's width fits the new language.
    FitMenuColumn();
    m_LabelTaskHint->setText(lang.MainTaskHint());
    m_LabelNoDevice->setText(lang.MainNotDetectedDevice());
    m_BtnSelectAll->setText(lang.MainBtnSelectAll());
    m_BtnSelectInvert->setText(lang.MainBtnSelectInvert());
    m_BtnSelectCancel->setText(lang.MainBtnSelectCancel());
    m_BtnSelectAll->setToolTip(name(m_SelectAllAction, lang.MainBtnSelectAll()));
    m_BtnSelectInvert->setToolTip(name(m_SelectInvertAction, lang.MainBtnSelectInvert()));
    m_BtnSelectCancel->setToolTip(name(m_SelectCancelAction, lang.MainBtnSelectCancel()));
    m_BtnSelectFailed->setText(Tr(TTextId::MainBtnSelectFailed));
    m_BtnSelectIdle->setText(Tr(TTextId::MainBtnSelectIdle));
    m_BtnSelectFailed->setToolTip(Tr(TTextId::MainHintSelectFailed));
    m_BtnSelectIdle->setToolTip(Tr(TTextId::MainHintSelectIdle));
    // One hint per size button, in the buttons' order: large, compact, list.
    const QString sizeHints[] = {Tr(TTextId::MainHintTilesLarge), Tr(TTextId::MainHintTilesCompact),
                                 Tr(TTextId::MainHintTilesList)};
    for (int i = 0; i < m_BtnTileSize.size(); ++i)
        m_BtnTileSize[i]->setToolTip(sizeHints[i]);
    // The table's six column headers: number, name, serial, battery, state, result.
    m_TableDevice->SetHeaders({Tr(TTextId::MainListNumber), Tr(TTextId::MainListName), Tr(TTextId::MainListSerial),
                               Tr(TTextId::MainListBattery), Tr(TTextId::MainListState), Tr(TTextId::MainListResult)});
    m_BtnRefresh->setText(lang.MainBtnRefresh());
    m_BtnRefresh->setToolTip(name(m_RefreshAction, lang.MainBtnRefresh()));

    UpdateCountLabel();

    m_PanelTitle->SetIconHint(tiLanguage, lang.MainHintSelectLanguage());
    m_PanelTitle->SetIconHint(tiTaskView, name(m_TaskViewAction, lang.MainHintTaskDetail()));
    m_PanelTitle->SetIconHint(tiSysSetting, lang.MainHintSysSet());

    m_LabelCopyright->setText(FormatText(lang.SystemCopyright(), lang.SystemCompany()));
    m_ActionRemoteControl->setText(Tr(TTextId::MainMenuRemoteControl));
    m_ActionLocate->setText(Tr(TTextId::MainMenuLocate));
    m_ActionDetails->setText(Tr(TTextId::MainMenuDetails));
    m_LabelClosing->setText(Tr(TTextId::MainClosing));
    // Rewrites the progress line in the new words now rather than at the next timer tick.
    UpdateBatchProgress();
    // The task view is built in one language: it is built again, where it was.
    if (m_FormTaskView) {
        const bool bVisible = m_FormTaskView->isVisible();
        const QRect geometry = m_FormTaskView->geometry();
        // Deleting the old view also drops its retry connection, so the connection is made again
        // for the new one, as ActionTaskViewExecute does.
        delete m_FormTaskView;
        m_FormTaskView = new TFormTaskView(this);
        connect(m_FormTaskView, &TFormTaskView::RetryFailedRequested, this, &TFormMain::ActionRetryFailedExecute);
        m_FormTaskView->setGeometry(geometry);
        if (bVisible)
            m_FormTaskView->show();
    }
    // Sent only after every text has been replaced.
    emit LanguageApplied();
}

// ---- Tiles, selection and counts ----------------------------------------------------

void TFormMain::UpdateCountLabel()
{
    if (m_bClosed || !g_SrsLanguage || !g_Device)
        return;
    // Tablets that cannot take a batch (waiting for approval, offline, not
    // responding, ...) are counted apart from the total.
    const TDeviceListModel* model = g_Device->ListModel();
    // Fills the catalogue's count text with the number of ready tablets and the number ticked.
    QString text = FormatText(g_SrsLanguage->MainSelDeviceCount(), model->ReadyCount(), model->GetCheckedCount());
    // E.g. two tablets waiting for approval add the waiting text with 2; with none waiting,
    // nothing is added.
    if (const int waiting = model->WaitingCount(); waiting > 0)
        text += FormatText(Tr(TTextId::MainSelectDeviceWaiting), waiting);
    m_LabelCount->setText(text);
}

void TFormMain::OnDeviceListChanged()
{
    if (m_bClosed || !g_Device)
        return;
    // The prompt and the toolbar take turns: the prompt only with no tablets, the toolbar only
    // with at least one.
    const bool empty = g_Device->ListModel()->rowCount() == 0;
    m_PanelNoDevice->setVisible(empty);
    m_PanelToolbar->setVisible(!empty);
    UpdateCountLabel();
}

void TFormMain::ActionSelectAllExecute()
{
    if (!m_bClosed && g_Device)
        g_Device->ListModel()->SetAllChecked(true);
}

void TFormMain::ActionSelectInvertExecute()
{
    if (!m_bClosed && g_Device)
        g_Device->ListModel()->InvertChecked();
}

void TFormMain::ActionSelectCancelExecute()
{
    if (!m_bClosed && g_Device)
        g_Device->ListModel()->SetAllChecked(false);
}

void TFormMain::ActionSelectFailedExecute()
{
    if (m_bClosed || !g_Device)
        return;
    // From the task list as it is now, not as the last timer tick saw it.
    UpdateTileActivities();
    // Picks from the activities that UpdateTileActivities has just set.
    g_Device->ListModel()->SelectFailed();
}

void TFormMain::ActionSelectIdleExecute()
{
    if (m_bClosed || !g_Device)
        return;
    UpdateTileActivities();
    g_Device->ListModel()->SelectIdle();
}

void TFormMain::UpdateTileActivities()
{
    // Each tile's activity comes from the global task list; this runs on every tick of the
    // progress timer and before the two selection commands.
    if (!m_bClosed && g_Device)
        g_Device->ListModel()->SetActivities(TileActivities(g_TaskList));
}

void TFormMain::ActionRefreshDeviceExecute()
{
    // m_bRestartingAdb keeps a second refresh from starting while one is under way, whether it
    // comes from the key, the button or the menu.
    if (m_bClosed || !g_Device || m_bRestartingAdb)
        return;
    // Restarting adb ends every adb command of this program: the running steps fail.
    const int running = g_TaskList.ExecutingCount();
    if (running > 0) {
        const QString question = FormatText(Tr(TTextId::MainPromptRefreshFailsRunningTasks), running);
        // The question runs its own event loop, during which the window may close or another
        // refresh may begin, so both are checked again after the answer.
        if (ShowMsgBox(question, mbYesNo | mbIconQuestion, this) != idYes || m_bClosed || !g_Device || m_bRestartingAdb)
            return;
    }
    // The button stays disabled until the refresh that follows the server's end reports back.
    m_bRestartingAdb = true;
    m_BtnRefresh->setEnabled(false);
    m_RefreshAction->setEnabled(false);
    // The connection is shared, so the enable lambda can disconnect itself from either path;
    // whichever comes first, the pass signal or the timer, re-enables the button, and the other
    // then finds nothing to do.
    auto done = std::make_shared<QMetaObject::Connection>();
    auto enable = [this, done] {
        QObject::disconnect(*done);
        m_bRestartingAdb = false;
        m_BtnRefresh->setEnabled(true);
        m_RefreshAction->setEnabled(true);
    };
    *done = connect(g_Device, &TDevice::RefreshPassFinished, this, enable);
    // The fallback belongs to this window and goes with it. If the pass has already reported back,
    // m_bRestartingAdb is false and it does nothing.
    QTimer::singleShot(kRefreshFallbackMs, this, [this, enable] {
        if (m_bRestartingAdb)
            enable();
    });
    // Started only after the connection is in place, so a pass that finishes quickly is not
    // missed.
    g_Device->RestartAdbAndRefresh();
}

void TFormMain::ActionDeviceLocationExecute()
{
    LocateDevice(m_ListViewDevice->SelectedDeviceId());
}

void TFormMain::ActionDeviceDetailedExecute()
{
    ShowDeviceDetails(m_ListViewDevice->SelectedDeviceId());
}

void TFormMain::ActionRemoteControlExecute()
{
    if (m_bClosed || !g_Device)
        return;
    // Uses the tablet the context menu was opened on, else the current tile.
    const QString deviceId = m_strMenuDeviceId.isEmpty() ? m_ListViewDevice->SelectedDeviceId() : m_strMenuDeviceId;
    if (deviceId.isEmpty() || !g_Device->GetDeviceById(deviceId))
        return;
    // Starts the mirroring tool and returns without waiting for it.
    g_Device->RemoteControl(deviceId);
}

void TFormMain::LocateDevice(const QString& deviceId)
{
    if (m_bClosed || !g_Device || deviceId.isEmpty())
        return;
    // Only a tablet that answers can light its screen (as the tile's menu says).
    const TDeviceInfoPtr info = g_Device->GetDeviceById(deviceId);
    if (!info || !info->CanTakeBatch())
        return;
    // The power key runs off this thread; the busy cursor shows it is under way.
    if (m_nLocating++ == 0)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    // The adb client and the id are captured by value for the worker thread.
    const TAdbClient adb = g_Device->Adb();
    const QPointer<TFormMain> guard(this);
    auto* thread = new TCommonThread;
    thread->SetRunCount(1);
    thread->SetInterval(0);
    thread->SetIsSynchronize(false);
    thread->SetDoWork([adb, deviceId, guard] {
        adb.LightScreen(deviceId);
        // Posted to the application object rather than to the window, so the reply arrives even if
        // the window is gone; the QPointer then turns it into a no-op.
        QMetaObject::invokeMethod(
            qApp,
            [guard, deviceId] {
                if (!guard)
                    return;
                // The count can already be 0 here: FormClose sets it to 0 and restores the cursor
                // itself.
                if (guard->m_nLocating > 0 && --guard->m_nLocating == 0)
                    QApplication::restoreOverrideCursor();
                emit guard->LocateFinished(deviceId);
            },
            Qt::QueuedConnection);
    });
    thread->Start();
}

void TFormMain::ShowDeviceDetails(const QString& deviceId)
{
    if (m_bClosed || !g_Device || deviceId.isEmpty())
        return;
    const TDeviceInfoPtr info = g_Device->GetDeviceById(deviceId);
    if (!info)
        return;
    TFormDeviceDetailed dialog(this);
    dialog.m_DeviceInfo = info;
    dialog.m_strAppIconPath = g_AppPaths.AppIconPath;
    // Queued: the batch starts from this window's event loop, with the packages copied.
    connect(&dialog, &TFormDeviceDetailed::UninstallDeviceApp, this, &TFormMain::UninstallDeviceApp,
            Qt::QueuedConnection);
    dialog.exec();
}

void TFormMain::ShowDeviceMenu(QWidget* view, const QString& deviceId, const QPoint& pos)
{
    if (m_bClosed || !g_Device)
        return;
    m_strMenuDeviceId = deviceId;
    // An empty id (a click off any tile) or a tablet no longer known gives no info, which disables
    // all three tablet entries.
    const TDeviceInfoPtr info = deviceId.isEmpty() ? nullptr : g_Device->GetDeviceById(deviceId);
    // Remote control needs the mirroring tool, which the machine may not have.
    const bool bTool = !g_Device->Adb().RemoteControlProgram().isEmpty();
    m_ActionRemoteControl->setEnabled(info && bTool);
    m_ActionLocate->setEnabled(info && info->CanTakeBatch());
    m_ActionDetails->setEnabled(info != nullptr);
    auto* area = qobject_cast<QAbstractScrollArea*>(view);
    // For a scroll area such as the tile view the position is in viewport coordinates, so it is
    // mapped from the viewport; any other widget maps from itself.
    m_MenuDevice->popup((area ? area->viewport() : view)->mapToGlobal(pos));
}

// ---- Title bar ----------------------------------------------------------------------

void TFormMain::ActionLanguageExecute()
{
    if (m_bClosed)
        return;
    const QRect icon = m_PanelTitle->IconRect(tiLanguage, this);
    // Drops the menu 1 px below the icon's bottom-left corner.
    m_MenuLanguage->popup(mapToGlobal(icon.bottomLeft() + QPoint(0, 1)));
}

void TFormMain::ActionSysSettingExecute()
{
    if (m_bClosed || !g_Device)
        return;
    {
        // Kept in its own block, so the dialog is destroyed before the settings are reloaded.
        TFormSetting dialog(this);
        dialog.m_strAppIconPath = g_AppPaths.AppIconPath;
        dialog.m_Device = g_Device;
        dialog.exec();
    }
    // The dialog ran its own event loop, during which the window may have closed.
    if (m_bClosed || !g_Device)
        return;
    // The dialog may have changed PATH_NAME, the thread count and tablet numbers.
    m_Program.ReloadSettings();
    LoadLowBatteryPercent();
    // Sorted again because tablet numbers may have changed in the dialog.
    g_Device->SortDevices();
}

void TFormMain::ActionTaskViewExecute()
{
    if (m_bClosed)
        return;
    // Built once, on first use, and placed only then; later opens keep it wherever the operator
    // moved it.
    if (!m_FormTaskView) {
        m_FormTaskView = new TFormTaskView(this);
        connect(m_FormTaskView, &TFormTaskView::RetryFailedRequested, this, &TFormMain::ActionRetryFailedExecute);
        PlaceTaskView();
    }
    if (m_FormTaskView->isMinimized())
        m_FormTaskView->showNormal();
    m_FormTaskView->show();
    m_FormTaskView->raise();
    m_FormTaskView->activateWindow();
}

void TFormMain::PlaceTaskView()
{
    // Beside this window where the screen has room, else at the screen's right edge.
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QSize size = m_FormTaskView->size().boundedTo(area.size());
    m_FormTaskView->resize(size);
    const QRect frame = frameGeometry();
    int left = frame.right() + 1;
    // E.g. a screen 1920 px wide with the window's frame ending at x = 1499 and a 600 px view:
    // left would be 1500, and 1500 + 600 > 1920, so left becomes 1320.
    if (left + size.width() > area.right() + 1)
        left = area.right() + 1 - size.width();
    // The top follows the window's top, clamped so that the view's full height stays on the
    // screen.
    const int top = std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    m_FormTaskView->move(std::max(area.left(), left), top);
}

void TFormMain::ActionRetryFailedExecute()
{
    if (m_bClosed || !g_Device)
        return;
    // Asked over the task view when the command came from there.
    m_Questions->SetParent(m_FormTaskView && m_FormTaskView->isVisible() ? static_cast<QWidget*>(m_FormTaskView)
                                                                         : this);
    // The parent is set back to the window whether or not a batch started.
    const bool started = m_Launcher->RetryFailed();
    m_Questions->SetParent(this);
    if (!started)
        return;
    ShowTaskHint();
    UpdateBatchProgress();
}

void TFormMain::UpdateBatchProgress()
{
    if (m_bClosed)
        return;
    const QList<int> running = RunningBatchIds();
    const TBatchesProgress progress = g_TaskList.ProgressOf(running);
    // Hidden when no batch is running, or when the running batches have no steps yet.
    if (running.isEmpty() || progress.Steps == 0) {
        m_PanelProgress->hide();
        return;
    }
    m_BarProgress->setRange(0, progress.Steps);
    m_BarProgress->setValue(progress.Done);
    QStringList parts{FormatText(Tr(TTextId::MainStatusSteps), progress.Done, progress.Steps)};
    if (progress.Failed > 0)
        parts << FormatText(Tr(TTextId::MainStatusFailed), progress.Failed);
    const TTransferStatus transfers = Transfers().Now();
    if (const QString sending = SendingText(transfers); !sending.isEmpty())
        parts << sending;
    // While bytes remain to be sent they set the pace: one 40 MB install weighs as much
    // as forty small steps.
    const qint64 left =
        transfers.BytesLeft > 0 ? transfers.RemainingMs : progress.RemainingMs(QDateTime::currentDateTime());
    // A negative value means no estimate yet. E.g. 150000 ms gives (150000 + 30000) / 60000 = 3
    // minutes, rounded; 5400000 ms gives 1 hour and 30 minutes, with the minutes cut short.
    if (left < 0)
        parts << Tr(TTextId::MainStatusEstimating);
    else if (left < 60 * 1000)
        parts << Tr(TTextId::MainStatusLeftSoon);
    else if (left < 60 * 60 * 1000)
        parts << FormatText(Tr(TTextId::MainStatusLeftMin), int((left + 30 * 1000) / 60000));
    else
        parts << FormatText(Tr(TTextId::MainStatusLeftHours), int(left / 3600000), int((left % 3600000) / 60000));
    const QString text = parts.join(QStringLiteral(" · "));
    // Set only when the text differs, so the label is not relaid every 500 ms.
    if (m_LabelProgress->text() != text)
        m_LabelProgress->setText(text);
    m_PanelProgress->setToolTip(Tr(TTextId::MainHintProgress));
    m_PanelProgress->show();
}

// ---- Batch launches -----------------------------------------------------------------

TDeviceList TFormMain::GetSelectedDevices()
{
    // Once the window is closed, nothing is handed out; otherwise it is whatever
    // TBatchLauncher::ReserveTicked returns.
    if (m_bClosed)
        return {};
    return TBatchLauncher::ReserveTicked();
}

void TFormMain::ActionInstallAppExecute()
{
    // Each launcher call returns true only when a batch started, and only then does the hint point
    // to the task details.
    if (!m_bClosed && m_Launcher->Install())
        ShowTaskHint();
}

void TFormMain::ActionUninstallAppExecute()
{
    if (!m_bClosed && m_Launcher->Uninstall())
        ShowTaskHint();
}

void TFormMain::ActionSendFileExecute()
{
    if (!m_bClosed && m_Launcher->Send())
        ShowTaskHint();
}

void TFormMain::ActionDeleteFileExecute()
{
    if (!m_bClosed && m_Launcher->Recycle())
        ShowTaskHint();
}

void TFormMain::ActionShutdownExecute()
{
    if (!m_bClosed && m_Launcher->Shutdown())
        ShowTaskHint();
}

void TFormMain::UninstallDeviceApp(TDeviceInfoPtr device, QStringList packages)
{
    // Reached through a queued connection from the details dialog, with the dialog's tablet and
    // packages.
    if (!m_bClosed && m_Launcher->UninstallOn(device, packages))
        ShowTaskHint();
}

// ---- Closing ------------------------------------------------------------------------

void TFormMain::closeEvent(QCloseEvent* event)
{
    // The close is always accepted: FormClose waits for the background work before returning, so
    // there is nothing to refuse.
    FormClose();
    event->accept();
}

bool TFormMain::WaitForWorkers()
{
    bool bNotice = false;
    // StopWork calls back with the time elapsed so far while it waits. The first call at or past
    // 300 ms shows the notice and the wait cursor, once.
    const bool idle = m_Program.StopWork([this, &bNotice](qint64 elapsedMs) {
        if (!bNotice && elapsedMs >= kClosingNoticeMs) {
            bNotice = true;
            m_LabelClosing->setGeometry(m_PanelClient->rect());
            m_LabelClosing->show();
            m_LabelClosing->raise();
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        // Keeps the window drawn; the operator's input waits.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Restores only what was changed, so a quick stop leaves the cursor stack untouched.
    if (bNotice) {
        QApplication::restoreOverrideCursor();
        m_LabelClosing->hide();
    }
    return idle;
}

void TFormMain::FormClose()
{
    if (m_bClosed)
        return;
    // Saved before m_bClosed is set, while the window's geometry is still the one the operator
    // left it at.
    SavePlacement();
    // Set before the wait, so that slots reached from the events processed during WaitForWorkers
    // return at once.
    m_bClosed = true;
    m_bLoggedIn = false;
    m_TimerProgress->stop();
    m_TimerHideHint->stop();
    if (m_FormTaskView)
        m_FormTaskView->hide();
    WaitForWorkers();
    // Any locates still running are abandoned, so their cursor is popped here, once; their late
    // replies see a count of 0 and leave the cursor alone.
    if (m_nLocating > 0) {
        m_nLocating = 0;
        QApplication::restoreOverrideCursor();
    }

    // The views let go of the device layer's model before the program ends it.
    m_ListViewDevice->setModel(nullptr);
    m_TableDevice->SetTiles(nullptr);
    m_Program.End();
}
