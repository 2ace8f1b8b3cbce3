/*
 * The installer's window: the constructor builds every widget and starts a thread that unpacks the
 * payload, and each worker reports back through a queued call that runs on the window's thread.
 * The state goes from Waiting to Ready once the payload is unpacked, and to Installing when the
 * install label is clicked with the licence accepted. From there a preflight thread checks the
 * folder; OnPreflight asks the operator its questions, and StartInstaller runs the installer on a
 * third thread. The installer's phases and outcome come back as ShowPhase and OnInstalled.
 * closeEvent sets m_bClosing, and every late callback checks it before touching the window.
 */
#include "setup/FormInstall.h"

#include "foundation/widgets/Choosers.h"
#include "foundation/widgets/DialogLanguage.h"
#include "setup/InstallLayout.h"
#include "setup/Installations.h"
#include "KestroVersion.h"
#include "foundation/widgets/MessageBox.h"
#include "setup/SetupWidgets.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <QThread>
#include <QToolButton>
#include <QUrl>

namespace {

// Where things sit: the blue band (title, language, pictures) above, the install
// label in the middle of the white part, two text rows at the bottom, and the path
// row below the 384 pixels once the window grows.
constexpr int kMargin = 20;
// The title is centred with 60 pixels free on each side: 695 - 120 = 575 pixels wide.
constexpr QRect kTitleRect(60, 12, TFormInstall::kWidth - 120, 36);
constexpr QRect kLanguageRect(14, 52, 32, 32);
// Centred horizontally: (695 - 240) / 2 = 227.
constexpr QRect kInstallRect((TFormInstall::kWidth - 240) / 2, 214, 240, 52);
constexpr QRect kPromptRect(0, 272, TFormInstall::kWidth, 24);
constexpr QRect kAnimationRect((TFormInstall::kWidth - 24) / 2, 300, 24, 24);
constexpr int kLicenseRowY = 326;
constexpr int kBottomRowY = 356;
constexpr int kRowHeight = 22;
// 384 + 7 = 391; with its 28-pixel height the row ends at 419, inside the expanded height of 426.
constexpr int kPathRowY = TFormInstall::kHeight + 7;
constexpr int kPathEditWidth = 480;

const QColor kInstallGreen(25, 169, 116);
const QColor kLinkBlue(14, 110, 184);
const QColor kQuietText(110, 118, 128);
const QColor kPathRowBackground(243, 246, 250);

// How long closing waits for a stopped installation step before the window goes anyway.
constexpr int kStopWaitMs = 60000;

QLabel* MakeLabel(QWidget* parent, int nPixelSize, bool bBold, const QColor& colour)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(InterfaceFont(nPixelSize, bBold));
    label->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColor(label, colour);
    return label;
}

// The install label passes bTransparent as false, so the white background of its style sheet is
// painted.
TClickLabel* MakeClickLabel(QWidget* parent, int nPixelSize, const QColor& colour, bool bTransparent = true)
{
    auto* label = new TClickLabel(parent);
    label->setFont(InterfaceFont(nPixelSize));
    label->setAttribute(Qt::WA_TranslucentBackground, bTransparent);
    SetTextColor(label, colour);
    return label;
}

// A white glyph button of the title band (minimise, close).
QToolButton* MakeBandButton(QWidget* parent, const QString& glyph)
{
    auto* button = new QToolButton(parent);
    button->setText(glyph);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QToolButton { color: white; border: none; background: transparent;"
                       " font-size: 18px; }"
                       "QToolButton:hover { background: rgba(255,255,255,40); border-radius: 4px; }"));
    return button;
}

// A border radius of 22 on the 52-pixel label gives a pill shape; on hover the same colour tints
// the background at an alpha of 24.
QString InstallLabelSheet(bool bEnabled)
{
    const QColor c = bEnabled ? kInstallGreen : kQuietText;
    return QStringLiteral("QLabel { color: %1; border: 2px solid %1; border-radius: 22px; background: white; }"
                          "QLabel:hover { background: rgba(%2,%3,%4,24); }")
        .arg(c.name())
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue());
}

}  // namespace

void InitSetupResources()
{
    // A function-local static is initialised once, so the resource is registered only on the first
    // call.
    static const bool bDone = [] {
        Q_INIT_RESOURCE(setup);
        return true;
    }();
    Q_UNUSED(bDone);
}

// The session gets the payload's program and the folder from the command line; the unpack thread
// started at the end works on it.
TFormInstall::TFormInstall(const TSetupOptions& options, const QString& payloadFile, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_Session(payloadFile, options.InstallDir)
{
    InitSetupResources();
    setFixedSize(kWidth, kHeight);
    new TWindowDragger(this);

    m_LabelTitle = MakeLabel(this, 23, true, Qt::white);
    m_LabelTitle->setAlignment(Qt::AlignCenter);
    m_LabelTitle->setGeometry(kTitleRect);

    m_BtnClose = MakeBandButton(this, QStringLiteral("✕"));
    // The close button sits at 695 - 40 = 655, and the minimise button at 695 - 76 = 619, 4 pixels
    // to its left.
    m_BtnClose->setGeometry(kWidth - 8 - 32, 8, 32, 28);
    connect(m_BtnClose, &QToolButton::clicked, this, &QWidget::close);
    m_BtnMinimize = MakeBandButton(this, QStringLiteral("—"));
    m_BtnMinimize->setGeometry(kWidth - 8 - 64 - 4, 8, 32, 28);
    connect(m_BtnMinimize, &QToolButton::clicked, this, &QWidget::showMinimized);

    m_BtnLanguage = new QToolButton(this);
    m_BtnLanguage->setIcon(UiIcon(TUiIcon::TitleLanguage));
    m_BtnLanguage->setIconSize(QSize(26, 26));
    m_BtnLanguage->setGeometry(kLanguageRect);
    m_BtnLanguage->setAutoRaise(true);
    m_BtnLanguage->setCursor(Qt::PointingHandCursor);
    m_BtnLanguage->setFocusPolicy(Qt::NoFocus);
    m_BtnLanguage->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                                "QToolButton:hover { background: rgba(255,255,255,40);"
                                                " border-radius: 4px; }"));
    m_MenuLanguage = new QMenu(this);
    auto* group = new QActionGroup(m_MenuLanguage);
    for (const auto& [text, code] : {std::pair{QStringLiteral("中文"), QStringLiteral("CN")},
                                     std::pair{QStringLiteral("English"), QStringLiteral("EN")}}) {
        QAction* action = m_MenuLanguage->addAction(text);
        action->setCheckable(true);
        // The action's data holds the language code, which ChangeLanguage compares with the stored
        // code to tick the right entry.
        action->setData(code);
        group->addAction(action);
        // code is captured by value because the pair it comes from is gone after the loop.
        connect(action, &QAction::triggered, this, [this, code] { ChangeLanguage(code); });
    }
    connect(m_BtnLanguage, &QToolButton::clicked, this,
            [this] { m_MenuLanguage->popup(m_BtnLanguage->mapToGlobal(QPoint(0, m_BtnLanguage->height()))); });

    // Drawn with its rounded outline, so it reads as the button it is.
    m_LabelInstall = MakeClickLabel(this, 29, kInstallGreen, false);
    m_LabelInstall->setAlignment(Qt::AlignCenter);
    m_LabelInstall->setGeometry(kInstallRect);
    connect(m_LabelInstall, &TClickLabel::Clicked, this, &TFormInstall::InstallClick);

    m_LabelPrompt = MakeLabel(this, 15, false, kLinkBlue);
    m_LabelPrompt->setAlignment(Qt::AlignCenter);
    m_LabelPrompt->setGeometry(kPromptRect);
    m_LabelPrompt->hide();
    m_Animation = new TLoadingAnimation(this);
    m_Animation->setGeometry(kAnimationRect);

    // Licence row: box picture, "read and accept", the agreement's link.
    m_LabelLicenseBox = MakeClickLabel(this, 13, kQuietText);
    m_LabelLicenseBox->setGeometry(kMargin, kLicenseRowY + 3, 16, 16);
    connect(m_LabelLicenseBox, &TClickLabel::Clicked, this, &TFormInstall::LicenseBoxClick);
    m_LabelLicenseAccept = MakeClickLabel(this, 13, kQuietText);
    connect(m_LabelLicenseAccept, &TClickLabel::Clicked, this, &TFormInstall::LicenseBoxClick);
    m_LabelLicenseLink = MakeClickLabel(this, 13, kLinkBlue);
    QFont linkFont = m_LabelLicenseLink->font();
    linkFont.setUnderline(true);
    m_LabelLicenseLink->setFont(linkFont);
    connect(m_LabelLicenseLink, &TClickLabel::Clicked, this, &TFormInstall::LicenseLinkClick);
    // Draws the box for the initial state, ticked since m_bLicenseAccepted starts true.
    ShowLicenseBox();

    m_LabelExpand = MakeClickLabel(this, 13, kLinkBlue);
    connect(m_LabelExpand, &TClickLabel::Clicked, this, &TFormInstall::ExpandClick);
    m_LabelCopyright = MakeLabel(this, 12, false, kQuietText);
    m_LabelVersion = MakeLabel(this, 12, false, kQuietText);

    // Path row, below the first 384 pixels.
    m_LabelInstallTo = MakeLabel(this, 13, false, UiColor::Text);
    m_EditPath = new QLineEdit(this);
    m_EditPath->setReadOnly(true);
    m_EditPath->setFont(InterfaceFont(13));
    // Placeholder geometry; ApplyLanguageTexts places the row once the caption's width is known.
    m_EditPath->setGeometry(0, kPathRowY, kPathEditWidth, 28);
    m_BtnPickFolder = new QToolButton(this);
    m_BtnPickFolder->setIcon(FileKindIcon(rtFolder));
    m_BtnPickFolder->setIconSize(QSize(22, 22));
    m_BtnPickFolder->setAutoRaise(true);
    m_BtnPickFolder->setCursor(Qt::PointingHandCursor);
    m_BtnPickFolder->setGeometry(0, kPathRowY, 30, 28);
    connect(m_BtnPickFolder, &QToolButton::clicked, this, &TFormInstall::PickFolderClick);
    m_EditPath->setText(m_Session.InstallDir());

    // Sets every caption while the state is Waiting; the install label then reads as the wait
    // prompt and stays disabled until OnUnpacked.
    ApplyLanguageTexts();
    // Waiting for the payload.
    m_LabelInstall->setText(m_Session.Language().SetupPromptWait());
    m_LabelInstall->setEnabled(false);
    m_LabelInstall->setStyleSheet(InstallLabelSheet(false));

    // Unpacking runs off the window's thread; the queued call delivers the result to OnUnpacked on
    // the window's thread, with the error copied into the lambda.
    m_UnpackThread = QThread::create([this] {
        QString error;
        const bool ok = m_Session.Unpack(&error);
        QMetaObject::invokeMethod(
            this, [this, ok, error] { OnUnpacked(ok, error); }, Qt::QueuedConnection);
    });
    m_UnpackThread->start();
}

TFormInstall::~TFormInstall()
{
    // Workers must end before the window goes, since their lambdas capture this.
    StopWorkers();
}

void TFormInstall::StopWorkers()
{
    // Asks a running installation to stop, so the wait below is not spent on the whole
    // installation.
    if (m_Installer)
        m_Installer->Stop();
    for (QThread* thread : {m_InstallThread, m_PreflightThread, m_UnpackThread}) {
        if (thread) {
            // Each thread gets up to 60 seconds; only a finished thread is deleted. The pointers
            // are cleared either way.
            thread->wait(kStopWaitMs);
            if (thread->isFinished())
                delete thread;
        }
    }
    m_InstallThread = nullptr;
    m_PreflightThread = nullptr;
    m_UnpackThread = nullptr;
}

void TFormInstall::OnUnpacked(bool ok, const QString& error)
{
    // The result may arrive after closeEvent has already begun tearing down.
    if (m_bClosing)
        return;
    if (!ok) {
        m_Outcome.Status = TInstallStatus::PayloadDamaged;
        m_Outcome.Detail = error;
        // The exit code is set before the message, so ExitCode reports the damage once the window
        // closes.
        m_nExitCode = ExitCodeOf(m_Outcome.Status);
        ShowMsgBox(m_Session.OutcomeText(m_Outcome), mbOk, this);
        close();
        return;
    }
    // Switches to the session's initial language only now, once the payload is unpacked.
    ChangeLanguage(m_Session.InitialLanguage());
    m_State = TState::Ready;
    m_LabelInstall->setText(m_Session.Language().SetupBtnInstall());
    m_LabelInstall->setEnabled(true);
    m_LabelInstall->setStyleSheet(InstallLabelSheet(true));
    emit SetupReady();
}

void TFormInstall::ChangeLanguage(const QString& code)
{
    // The session returns the code it actually stored, which the menu ticks, whatever was
    // requested.
    const QString stored = m_Session.ChangeLanguage(code);
    for (QAction* action : m_MenuLanguage->actions())
        action->setChecked(action->data().toString() == stored);
    UseStandardDialogLanguage(stored);
    // Captions are set again once the events in hand are done (a queued call).
    QMetaObject::invokeMethod(this, &TFormInstall::ApplyLanguageTexts, Qt::QueuedConnection);
}

void TFormInstall::ApplyLanguageTexts()
{
    // Captions depend on m_State, so this runs again whenever the language changes.
    const TSrsLanguage& lang = m_Session.Language();
    m_strTitle = lang.SystemTitle();
    QGuiApplication::setApplicationDisplayName(m_strTitle);
    const QString windowTitle = FormatText(lang.SetupTitle(), m_strTitle);
    setWindowTitle(windowTitle);
    m_LabelTitle->setText(windowTitle);
    switch (m_State) {
    case TState::Ready:
        m_LabelInstall->setText(lang.SetupBtnInstall());
        break;
    case TState::Waiting:
        m_LabelInstall->setText(lang.SetupPromptWait());
        break;
    case TState::Installing:
    case TState::Finished:
        m_LabelInstall->setText(lang.SetupPromptInstalling());
        m_LabelPrompt->setText(m_strTitle + lang.SetupPromptInstallingNotClose());
        break;
    }
    // Outside installing, the prompt holds the status text; it is still hidden until InstallClick
    // shows it.
    if (m_State != TState::Installing && m_State != TState::Finished)
        m_LabelPrompt->setText(lang.SetupInstallStatus());
    m_LabelCopyright->setText(FormatText(lang.SystemCopyright(), lang.SystemCompany()));
    m_LabelVersion->setText(FormatText(lang.SetupVersion(), QStringLiteral(KESTRO_VERSION)));
    m_LabelInstallTo->setText(lang.SetupInstallTo());
    m_BtnLanguage->setToolTip(lang.MainHintSelectLanguage());
    m_BtnClose->setToolTip(lang.SetupHintClose());
    m_BtnMinimize->setToolTip(lang.SetupHintMinimize());
    m_BtnPickFolder->setToolTip(lang.SetupHintPickFolder());
    m_LabelExpand->setText(IsExpanded() ? lang.SetupCollapse() : lang.SetupUserDefined());
    m_LabelLicenseAccept->setText(lang.SetupLicenseAccept());
    m_LabelLicenseLink->setText(lang.SetupLicenseLink());

    // The rows follow the lengths of their texts.
    m_LabelLicenseAccept->adjustSize();
    m_LabelLicenseLink->adjustSize();
    // Each row is laid out from its texts' fresh widths. The accept text starts at 20 + 22 = 42,
    // right of the 16-pixel box, and the link follows 5 pixels after it.
    const int rowTop = kLicenseRowY;
    m_LabelLicenseAccept->setGeometry(kMargin + 22, rowTop, m_LabelLicenseAccept->width(), kRowHeight);
    m_LabelLicenseLink->setGeometry(m_LabelLicenseAccept->geometry().right() + 5, rowTop, m_LabelLicenseLink->width(),
                                    kRowHeight);
    m_LabelExpand->adjustSize();
    m_LabelExpand->setGeometry(kWidth - kMargin - m_LabelExpand->width(), rowTop, m_LabelExpand->width(), kRowHeight);
    m_LabelCopyright->adjustSize();
    m_LabelCopyright->setGeometry(kMargin, kBottomRowY, m_LabelCopyright->width(), kRowHeight);
    m_LabelVersion->adjustSize();
    m_LabelVersion->setGeometry(kWidth - kMargin - m_LabelVersion->width(), kBottomRowY, m_LabelVersion->width(),
                                kRowHeight);
    m_LabelInstallTo->adjustSize();
    m_LabelInstallTo->setGeometry(kMargin, kPathRowY, m_LabelInstallTo->width(), 28);
    const int editLeft = m_LabelInstallTo->geometry().right() + 8;
    // Leaves room for the 30-pixel button and the margin. For an "install to" caption 60 pixels
    // wide, editLeft = 20 + 59 + 8 = 87 and the width is min(480, 695 - 20 - 36 - 87 = 552) = 480,
    // so the button lands at 87 + 479 + 6 = 572.
    const int editWidth = std::min(kPathEditWidth, kWidth - kMargin - 36 - editLeft);
    m_EditPath->setGeometry(editLeft, kPathRowY, editWidth, 28);
    m_BtnPickFolder->move(m_EditPath->geometry().right() + 6, kPathRowY);
}

void TFormInstall::ShowLicenseBox()
{
    // A drawn box: ticked (blue with a white check) or empty.
    const int side = 16;
    // 32 x 32 pixels at a device pixel ratio of 2 give a sharp 16 x 16 logical box; all drawing
    // below is in logical units.
    QPixmap box(side * 2, side * 2);
    box.setDevicePixelRatio(2);
    box.fill(Qt::transparent);
    QPainter p(&box);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset centres the 1-pixel outline on pixels, so it is not blurred across
    // two.
    const QRectF r(0.5, 0.5, side - 1, side - 1);
    if (m_bLicenseAccepted) {
        p.setPen(Qt::NoPen);
        p.setBrush(UiColor::SelectionBar);
        p.drawRoundedRect(r, 3, 3);
        QPen pen(Qt::white, 2);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12.5, 5)}));
    } else {
        p.setPen(QPen(kQuietText, 1));
        p.setBrush(Qt::white);
        p.drawRoundedRect(r, 3, 3);
    }
    p.end();
    m_LabelLicenseBox->setPixmap(box);
}

void TFormInstall::LicenseBoxClick()
{
    m_bLicenseAccepted = !m_bLicenseAccepted;
    ShowLicenseBox();
}

void TFormInstall::LicenseLinkClick()
{
    // The licence is opened from the temporary folder the payload was unpacked into, with the
    // system's handler for the file.
    const QString file = m_Session.TempDir() + layout::LicenseFile();
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TFormInstall::ExpandClick()
{
    // IsExpanded reads the height, so after setFixedHeight it already tells the new state used for
    // the caption below.
    setFixedHeight(IsExpanded() ? kHeight : kExpandedHeight);
    const TSrsLanguage& lang = m_Session.Language();
    m_LabelExpand->setText(IsExpanded() ? lang.SetupCollapse() : lang.SetupUserDefined());
    m_LabelExpand->adjustSize();
    m_LabelExpand->setGeometry(kWidth - kMargin - m_LabelExpand->width(), kLicenseRowY, m_LabelExpand->width(),
                               kRowHeight);
    update();
}

void TFormInstall::PickFolderClick()
{
    // The folder cannot change once an installation has started.
    if (m_State == TState::Installing || m_State == TState::Finished)
        return;
    const QString chosen = PickFolder(this, m_Session.InstallDir());
    // An empty result means the dialog was cancelled.
    if (chosen.isEmpty())
        return;
    // The product's own folder inside the chosen one, so that the operator's other files
    // never share the installation's folder, unless the chosen folder is that already.
    m_Session.SetInstallDir(FolderForChoice(chosen));
    m_EditPath->setText(m_Session.InstallDir());
}

void TFormInstall::InstallClick()
{
    // Clicks while waiting, installing or finished are ignored.
    if (m_State != TState::Ready)
        return;
    const TSrsLanguage& lang = m_Session.Language();
    if (!m_bLicenseAccepted) {
        ShowMsgBox(lang.SetupPromptCheckAgree(), mbOk, this);
        return;
    }
    // The state changes before the preflight starts, so a second click returns at the check above.
    m_State = TState::Installing;
    m_Animation->Start();
    m_LabelInstall->setText(lang.SetupPromptInstalling());
    m_LabelInstall->setEnabled(false);
    m_LabelInstall->setStyleSheet(InstallLabelSheet(false));
    m_LabelPrompt->setText(m_strTitle + lang.SetupPromptInstallingNotClose());
    m_LabelPrompt->show();

    // What to ask first is found off this thread: a running Kestro is asked how many
    // batch steps it runs, and one that hangs answers nothing for a while.
    // An earlier round's thread has posted its answer and is at its end.
    if (m_PreflightThread)
        m_PreflightThread->wait();
    delete m_PreflightThread;
    // The folder is copied now, so the preflight thread never reads the session.
    const QString dir = m_Session.InstallDir();
    m_PreflightThread = QThread::create([this, dir] {
        const TInstallPreflight preflight = PreflightInstall(dir);
        QMetaObject::invokeMethod(
            this, [this, preflight] { OnPreflight(preflight); }, Qt::QueuedConnection);
    });
    m_PreflightThread->start();
}

void TFormInstall::BackToReady()
{
    // Restores the Ready look after a refusal, so the operator can change the folder or the
    // licence and click again.
    m_State = TState::Ready;
    m_Animation->Stop();
    m_LabelInstall->setText(m_Session.Language().SetupBtnInstall());
    m_LabelInstall->setEnabled(true);
    m_LabelInstall->setStyleSheet(InstallLabelSheet(true));
    m_LabelPrompt->hide();
}

void TFormInstall::OnPreflight(const TInstallPreflight& preflight)
{
    // Ignores an answer that arrives after closing or after leaving Installing.
    if (m_bClosing || m_State != TState::Installing)
        return;
    const TSrsLanguage& lang = m_Session.Language();
    const QString dir = m_Session.InstallDir();
    if (preflight.Folder != TInstallStatus::Installed || preflight.Busy) {
        TInstallOutcome refused;
        // Busy wins over the folder's own status; the message names the folder.
        refused.Status = preflight.Busy ? TInstallStatus::Busy : preflight.Folder;
        refused.Detail = dir;
        ShowMsgBox(m_Session.OutcomeText(refused), mbOk, this);
        BackToReady();
        return;
    }
    if (!preflight.IsUpdate && !preflight.Others.isEmpty()) {
        const QString question =
            FormatText(lang.SetupPromptSecondCopy(), m_strTitle, preflight.Others.first().Folder, dir);
        // The second copy is asked only for a fresh install beside another one; the default button
        // is No (mbDefButton2).
        if (ShowMsgBox(question, mbYesNo | mbIconQuestion | mbDefButton2, this) != idYes) {
            BackToReady();
            return;
        }
    }
    if (preflight.Running.IsRunning()) {
        const QString question =
            preflight.Running.Steps && *preflight.Running.Steps > 0
                ? FormatText(lang.SetupPromptCloseRunningSteps(), m_strTitle, dir, *preflight.Running.Steps)
                : FormatText(lang.SetupPromptCloseRunning(), m_strTitle, dir);
        if (ShowMsgBox(question, mbYesNo | mbIconQuestion, this) != idYes) {
            BackToReady();
            return;
        }
    }
    // The modal questions above run an event loop, during which the window may have been closed.
    if (m_bClosing)
        return;
    StartInstaller();
}

void TFormInstall::StartInstaller()
{
    // The installer is built from the session's plan; its phase handler runs on the install thread
    // and only posts ShowPhase.
    m_Installer = std::make_unique<TInstaller>(m_Session.Plan());
    m_Installer->SetPhaseHandler([this](TInstallPhase phase) {
        QMetaObject::invokeMethod(
            this, [this, phase] { ShowPhase(phase); }, Qt::QueuedConnection);
    });
    // An earlier round (after a refusal such as MissingPackages) has left a finished thread, which
    // is reaped here before a new one starts.
    if (m_InstallThread)
        m_InstallThread->wait();
    delete m_InstallThread;
    m_InstallThread = QThread::create([this] {
        TInstallOutcome outcome = m_Installer->Run();
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                // The outcome is copied into m_Outcome on the window's thread, never from the
                // worker.
                m_Outcome = outcome;
                OnInstalled();
            },
            Qt::QueuedConnection);
    });
    m_InstallThread->start();
}

void TFormInstall::ShowPhase(TInstallPhase phase)
{
    // Phases that arrive after the installation has ended are dropped.
    if (m_State != TState::Installing)
        return;
    const TSrsLanguage& lang = m_Session.Language();
    if (phase == TInstallPhase::WaitingForProgram)
        m_LabelPrompt->setText(FormatText(lang.SetupPromptWaitingClose(), m_strTitle));
    else
        m_LabelPrompt->setText(m_strTitle + lang.SetupPromptInstallingNotClose());
}

void TFormInstall::OnInstalled()
{
    // The exit code is recorded even when closing or stopped, so ExitCode holds the last outcome.
    m_nExitCode = ExitCodeOf(m_Outcome.Status);
    m_Animation->Stop();
    // Stopped comes from closing the window, so there is no one left to show a message to.
    if (m_bClosing || m_Outcome.Status == TInstallStatus::Stopped)
        return;
    switch (m_Outcome.Status) {
    case TInstallStatus::Installed:
        m_State = TState::Finished;
        // What did not work is said before the window goes (a launcher, a tool's link).
        if (!m_Outcome.Warnings.isEmpty())
            ShowMsgBox(m_Session.OutcomeText(m_Outcome), mbOk | mbIconWarning, this);
        emit SetupFinished();
        close();
        return;
    case TInstallStatus::MissingPackages:
    case TInstallStatus::UnsafeFolder:
    case TInstallStatus::FolderInUse:
    case TInstallStatus::Busy:
        // Nothing was written: the operator can install the packages or choose
        // another folder and try again.
        ShowMsgBox(m_Session.OutcomeText(m_Outcome), mbOk, this);
        BackToReady();
        emit SetupFinished();
        return;
    default:
        m_State = TState::Finished;
        ShowMsgBox(m_Session.OutcomeText(m_Outcome), mbOk | mbIconWarning, this);
        emit SetupFinished();
        close();
        return;
    }
}

void TFormInstall::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The window is centred on the free area of its screen using the base size of 695 x 384.
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

void TFormInstall::closeEvent(QCloseEvent* event)
{
    // Set first, so queued callbacks that arrive during StopWorkers return early.
    m_bClosing = true;
    // The installation stops at its next step; its files in the temporary folder go
    // once it has let go of them.
    StopWorkers();
    // The temporary folder is removed only after the workers have been waited for.
    m_Session.RemoveTempDir();
    event->accept();
}

void TFormInstall::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    // The SVG is rendered once and cached; it is rendered again only when the device pixel ratio
    // changes, for example on a screen with another scale.
    if (m_Background.isNull() || !qFuzzyCompare(m_Background.devicePixelRatio(), ratio)) {
        QSvgRenderer renderer(QStringLiteral(":/setup/setup-background.svg"));
        // Sized in device pixels so the background is sharp at the current ratio.
        QImage image(QSize(kWidth, kHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, image.width(), image.height()));
        p.end();
        m_Background = QPixmap::fromImage(image);
        m_Background.setDevicePixelRatio(ratio);
    }
    painter.drawPixmap(0, 0, m_Background);
    // When expanded, the strip below 384 gets its own background and a one-pixel separator line on
    // top.
    if (height() > kHeight) {
        painter.fillRect(QRect(0, kHeight, kWidth, height() - kHeight), kPathRowBackground);
        painter.fillRect(QRect(0, kHeight, kWidth, 1), UiColor::Separator);
    }
    // A borderless window needs its own edge on a light desktop.
    painter.setPen(UiColor::Separator);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
