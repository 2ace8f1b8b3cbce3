#include "FormUninstall.h"

#include "SetupWidgets.h"
#include "SrsFunctionWidgets.h"
#include "UiStyle.h"
#include "UninstallTexts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QToolButton>

namespace {

constexpr QRect kPictureRect((TFormUninstall::kWidth - 64) / 2, 34, 64, 64);
constexpr QRect kAnimationRect((TFormUninstall::kWidth - 16) / 2, 108, 16, 16);
constexpr QRect kPromptRect((TFormUninstall::kWidth - 423) / 2, 132, 423, 52);
constexpr QRect kButtonRect((TFormUninstall::kWidth - 75) / 2, 200, 75, 26);
const QColor kPromptBlue(14, 110, 184);
// How long closing waits for the removal to reach its next step.
constexpr int kStopWaitMs = 60000;

} // namespace

TFormUninstall::TFormUninstall(const QString& programDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_strProgramDir(programDir), m_Config(programDir),
      m_Language(programDir)
{
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    new TWindowDragger(this);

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
    m_BtnStart->ensurePolished();
    // At least the designed 75 pixels, wider where the language's word needs it (in
    // the primary button's bold type).
    const int buttonWidth = std::max(kButtonRect.width(), m_BtnStart->sizeHint().width());
    m_BtnStart->setGeometry((kWidth - buttonWidth) / 2, kButtonRect.top(), buttonWidth, kButtonRect.height());
    m_BtnStart->setCursor(Qt::PointingHandCursor);
    connect(m_BtnStart, &QPushButton::clicked, this, &TFormUninstall::StartClick);

    m_BtnClose = new QToolButton(this);
    m_BtnClose->setText(QStringLiteral("✕"));
    m_BtnClose->setToolTip(uninstalltext::HintClose(m_Language));
    m_BtnClose->setAutoRaise(true);
    m_BtnClose->setFocusPolicy(Qt::NoFocus);
    m_BtnClose->setCursor(Qt::PointingHandCursor);
    m_BtnClose->setStyleSheet(QStringLiteral("QToolButton { color: #606870; border: none; background: transparent;"
                                             " font-size: 16px; }"
                                             "QToolButton:hover { background: #e8eef5; border-radius: 4px; }"));
    m_BtnClose->setGeometry(kWidth - 8 - 30, 8, 30, 26);
    connect(m_BtnClose, &QToolButton::clicked, this, &QWidget::close);
}

TFormUninstall::~TFormUninstall()
{
    if (m_Uninstaller)
        m_Uninstaller->Stop();
    if (m_WorkThread) {
        m_WorkThread->wait(kStopWaitMs);
        if (m_WorkThread->isFinished())
            delete m_WorkThread;
    }
}

void TFormUninstall::StartClick()
{
    if (m_Uninstaller)
        return;
    // Checked before anything moves: a folder that does not qualify stays as it is.
    TUninstallOutcome refused;
    refused.Check = CheckUninstall(m_strProgramDir, m_strTitle);
    if (!refused.Check.Allowed()) {
        refused.Status = TUninstallStatus::Refused;
        m_Outcome = refused;
        m_nExitCode = ExitCodeOf(refused.Status);
        ShowMsgBox(OutcomeText(refused, m_Language), mbOk, this);
        return;
    }
    m_Animation->Start();
    m_BtnStart->setEnabled(false);
    // The built-in text takes the title; the shipped ones have no placeholder.
    m_LabelPrompt->setText(FormatText(m_Language.UninstallPromptUninstalling(), m_strTitle));
    m_Uninstaller = std::make_unique<TUninstaller>(m_strProgramDir, m_strTitle);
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
    if (m_bClosing || m_Outcome.Status == TUninstallStatus::Stopped)
        return;
    if (m_Outcome.Status != TUninstallStatus::Removed)
        ShowMsgBox(OutcomeText(m_Outcome, m_Language), mbOk, this);
    close();
}

void TFormUninstall::paintEvent(QPaintEvent*)
{
    // A borderless window needs its own edge on a light desktop.
    QPainter painter(this);
    painter.setPen(UiColor::Separator);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFormUninstall::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
}

void TFormUninstall::closeEvent(QCloseEvent* event)
{
    m_bClosing = true;
    if (m_Uninstaller)
        m_Uninstaller->Stop();
    if (m_WorkThread)
        m_WorkThread->wait(kStopWaitMs);
    event->accept();
}
