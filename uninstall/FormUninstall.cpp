/*
 * Runs the uninstaller's window: the constructor lays out the picture, animation, prompt and
 * buttons at fixed places, and the removal then runs in two background stages. StartClick starts a
 * preflight thread, whose result comes back to the window's thread through a queued call to
 * OnPreflight. OnPreflight either refuses and returns to the ready state, asks before a running
 * Kestro is closed, or calls StartRemoval. StartRemoval runs TUninstaller on a work thread and
 * hands its outcome to OnFinished the same queued way. m_bClosing, set by closeEvent, stops late
 * results from showing messages or starting a removal, and closing or destruction asks the
 * uninstaller to stop and waits up to a minute for each thread.
 */
#include "uninstall/FormUninstall.h"

#include "foundation/widgets/DialogLanguage.h"
#include "foundation/widgets/MessageBox.h"
#include "setup/SetupWidgets.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QToolButton>

namespace {

// Each rectangle is centred across the 500-pixel width; the picture's left edge, for example, is
// (500 - 64) / 2 = 218.
constexpr QRect kPictureRect((TFormUninstall::kWidth - 64) / 2, 34, 64, 64);
constexpr QRect kAnimationRect((TFormUninstall::kWidth - 16) / 2, 108, 16, 16);
constexpr QRect kPromptRect((TFormUninstall::kWidth - 423) / 2, 132, 423, 52);
constexpr QRect kButtonRect((TFormUninstall::kWidth - 75) / 2, 200, 75, 26);
const QColor kPromptBlue(14, 110, 184);
// How long closing waits for the removal to reach its next step.
constexpr int kStopWaitMs = 60000;

}  // namespace

TFormUninstall::TFormUninstall(const QString& programDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_strProgramDir(programDir),
      m_Config(programDir),
      m_Language(programDir)
{
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    new TWindowDragger(this);

    // The language is set from the installation's configuration before any text is read, so the
    // title and every label below use it.
    m_Language.SetLanguage(m_Config.Language());
    m_strTitle = m_Language.SystemTitle();
    QGuiApplication::setApplicationDisplayName(m_strTitle);
    UseStandardDialogLanguage(m_Language.Language());
    setWindowTitle(m_strTitle + QLatin1Char(' ') + m_Language.UninstallPromptUninstall());

    m_LabelPicture = new QLabel(this);
    m_LabelPicture->setPixmap(UiPixmap(TUiIcon::AppWindow, 64));
    m_LabelPicture->setGeometry(kPictureRect);
    m_LabelPicture->setAttribute(Qt::WA_TranslucentBackground);

    m_Animation = new TLoadingAnimation(this);
    m_Animation->setGeometry(kAnimationRect);

    m_LabelPrompt = new QLabel(this);
    m_LabelPrompt->setTextFormat(Qt::PlainText);
    m_LabelPrompt->setFont(InterfaceFont(20));
    m_LabelPrompt->setAlignment(Qt::AlignCenter);
    m_LabelPrompt->setWordWrap(true);
    m_LabelPrompt->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColor(m_LabelPrompt, kPromptBlue);
    m_LabelPrompt->setGeometry(kPromptRect);
    m_LabelPrompt->setText(m_Language.UninstallPromptUninstall() + QLatin1Char(' ') + m_strTitle);

    m_BtnStart = new QPushButton(m_Language.UninstallBtnUninstall(), this);
    MarkPrimaryButton(m_BtnStart);
    // Polishing first applies the primary button's bold style, so the size hint measures the text
    // in the type it will be drawn in.
    m_BtnStart->ensurePolished();
    // At least the designed 75 pixels, wider where the language's word needs it (in
    // the primary button's bold type).
    const int buttonWidth = std::max(kButtonRect.width(), m_BtnStart->sizeHint().width());
    // The button stays centred at its width; a size hint of 91 gives a left edge of (500 - 91) / 2
    // = 204.
    m_BtnStart->setGeometry((kWidth - buttonWidth) / 2, kButtonRect.top(), buttonWidth, kButtonRect.height());
    m_BtnStart->setCursor(Qt::PointingHandCursor);
    connect(m_BtnStart, &QPushButton::clicked, this, &TFormUninstall::StartClick);

    m_BtnClose = new QToolButton(this);
    m_BtnClose->setText(QStringLiteral("✕"));
    m_BtnClose->setToolTip(m_Language.UninstallHintClose());
    m_BtnClose->setAutoRaise(true);
    m_BtnClose->setFocusPolicy(Qt::NoFocus);
    m_BtnClose->setCursor(Qt::PointingHandCursor);
    m_BtnClose->setStyleSheet(QStringLiteral("QToolButton { color: #606870; border: none; background: transparent;"
                                             " font-size: 16px; }"
                                             "QToolButton:hover { background: #e8eef5; border-radius: 4px; }"));
    // The close button sits 8 pixels in from the top right corner, with its left edge at 500 - 8 -
    // 30 = 462.
    m_BtnClose->setGeometry(kWidth - 8 - 30, 8, 30, 26);
    // Closing goes through closeEvent, so this button also stops a removal that is under way.
    connect(m_BtnClose, &QToolButton::clicked, this, &QWidget::close);
}

TFormUninstall::~TFormUninstall()
{
    // The uninstaller is asked to stop before the waits, so a worker can reach its next step
    // within the limit. A thread still running after its wait is not deleted.
    if (m_Uninstaller)
        m_Uninstaller->Stop();
    for (QThread* thread : {m_WorkThread, m_PreflightThread}) {
        if (thread) {
            thread->wait(kStopWaitMs);
            if (thread->isFinished())
                delete thread;
        }
    }
}

void TFormUninstall::StartClick()
{
    // Further clicks are ignored while a check or removal is pending. m_PreflightThread is cleared
    // only by BackToReady, so clicks also stay ignored once a removal has begun.
    if (m_Uninstaller || m_PreflightThread)
        return;
    m_Animation->Start();
    m_BtnStart->setEnabled(false);
    // The built-in text takes the title; the shipped ones have no placeholder.
    m_LabelPrompt->setText(FormatText(m_Language.UninstallPromptUninstalling(), m_strTitle));
    // Checked before anything moves, off this thread: a running Kestro is asked how many
    // batch steps it runs, and one that hangs answers nothing for a while.
    m_PreflightThread = QThread::create([this] {
        // This runs on the preflight thread. The result is copied into the queued call, so
        // OnPreflight touches the widgets only on the window's thread.
        const TUninstallPreflight preflight = PreflightUninstall(m_strProgramDir, m_strTitle);
        QMetaObject::invokeMethod(
            this, [this, preflight] { OnPreflight(preflight); }, Qt::QueuedConnection);
    });
    m_PreflightThread->start();
}

void TFormUninstall::BackToReady()
{
    m_Animation->Stop();
    m_BtnStart->setEnabled(true);
    m_LabelPrompt->setText(m_Language.UninstallPromptUninstall() + QLatin1Char(' ') + m_strTitle);
    if (m_PreflightThread) {
        // Waiting lets the thread finish the last statement of its body after it queued this call.
        // Clearing the pointer makes StartClick accept a new start.
        m_PreflightThread->wait();
        delete m_PreflightThread;
        m_PreflightThread = nullptr;
    }
}

void TFormUninstall::ShowRefusal(const TUninstallOutcome& outcome)
{
    m_Outcome = outcome;
    // The exit code is recorded even though no removal ran, so the refusal is reported as this
    // window's result.
    m_nExitCode = ExitCodeOf(outcome.Status);
    ShowMsgBox(OutcomeText(outcome, m_Language), mbOk, this);
}

void TFormUninstall::OnPreflight(const TUninstallPreflight& preflight)
{
    // A preflight result that arrives after closing began is dropped, and no message box is shown.
    if (m_bClosing)
        return;
    // A folder that does not qualify, or one another removal works on, stays as it is.
    if (!preflight.Check.Allowed() || preflight.Busy) {
        TUninstallOutcome refused;
        refused.Check = preflight.Check;
        // Busy takes precedence: a folder that another removal works on is reported as busy even
        // when its check also failed.
        refused.Status = preflight.Busy ? TUninstallStatus::Busy : TUninstallStatus::Refused;
        BackToReady();
        ShowRefusal(refused);
        return;
    }
    if (preflight.Running.IsRunning()) {
        const QString folder = preflight.Check.Folder;
        // The step count is named only when it is present and above zero. Otherwise the question
        // without a count is asked.
        const QString question = preflight.Running.Steps && *preflight.Running.Steps > 0
                                     ? FormatText(m_Language.UninstallPromptCloseRunningSteps(), m_strTitle, folder,
                                                  *preflight.Running.Steps)
                                     : FormatText(m_Language.UninstallPromptCloseRunning(), m_strTitle, folder);
        if (ShowMsgBox(question, mbYesNo | mbIconQuestion, this) != idYes) {
            BackToReady();
            return;
        }
    }
    // The question box may have been open while the window began closing, so closing is checked
    // again before anything is removed.
    if (!m_bClosing)
        StartRemoval();
}

void TFormUninstall::StartRemoval()
{
    m_Uninstaller = std::make_unique<TUninstaller>(m_strProgramDir, m_strTitle);
    // The phase handler is called on the work thread, so the prompt change is queued to the
    // window's thread.
    m_Uninstaller->SetPhaseHandler([this](TUninstallPhase phase) {
        QMetaObject::invokeMethod(
            this,
            [this, phase] {
                m_LabelPrompt->setText(phase == TUninstallPhase::WaitingForProgram
                                           ? FormatText(m_Language.UninstallPromptWaitingClose(), m_strTitle)
                                           : FormatText(m_Language.UninstallPromptUninstalling(), m_strTitle));
            },
            Qt::QueuedConnection);
    });
    m_WorkThread = QThread::create([this] {
        TUninstallOutcome outcome = m_Uninstaller->Run();
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                m_Outcome = outcome;
                OnFinished();
            },
            Qt::QueuedConnection);
    });
    m_WorkThread->start();
}

void TFormUninstall::OnFinished()
{
    m_bFinished = true;
    m_nExitCode = ExitCodeOf(m_Outcome.Status);
    m_Animation->Stop();
    emit UninstallFinished();
    // A stopped removal, or one that ends while the window is closing, shows no message and does
    // not call close again.
    if (m_bClosing || m_Outcome.Status == TUninstallStatus::Stopped)
        return;
    // What stayed is named before the window goes: the operator's own files in the
    // folder, or what could not be removed.
    if (m_Outcome.Status != TUninstallStatus::Removed || !m_Outcome.LeftOthers.isEmpty())
        ShowMsgBox(OutcomeText(m_Outcome, m_Language),
                   m_Outcome.Status == TUninstallStatus::Removed ? mbOk : mbOk | mbIconWarning, this);
    close();
}

void TFormUninstall::paintEvent(QPaintEvent*)
{
    // A borderless window needs its own edge on a light desktop.
    QPainter painter(this);
    painter.setPen(UiColor::Separator);
    // The rectangle is shrunk by one pixel so its right and bottom lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFormUninstall::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is centred on its screen each time it is shown. On an available area of 1920 x
    // 1040 at the origin, its top left is (710, 390).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

void TFormUninstall::closeEvent(QCloseEvent* event)
{
    // The flag is set before the waits. Queued results that run afterwards then see it and neither
    // start a removal nor show a message.
    m_bClosing = true;
    if (m_Uninstaller)
        m_Uninstaller->Stop();
    for (QThread* thread : {m_WorkThread, m_PreflightThread}) {
        if (thread)
            thread->wait(kStopWaitMs);
    }
    event->accept();
}
