#pragma once
// The installer's window: borderless, 695 x 384 (426 with the path row shown),
// dragged by its background. The install label is the button; it passes through
// waiting (payload being unpacked), ready, and installing (animation and prompt
// shown); when the installation is done the window closes, after showing what did
// not work when something did not. Before installing it asks when the folder is a
// second copy beside an earlier installation and when a Kestro runs from it (with
// the number of batch steps it runs). Closing it earlier stops the installation,
// which takes back what it wrote, and removes the temporary folder.
#include "setup/InstallWork.h"
#include "setup/SetupCommandLine.h"
#include "setup/SetupSession.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QThread;
class QToolButton;
class TClickLabel;
class TLoadingAnimation;

// Registers the installer's pictures (they live in a static library).
void InitSetupResources();

class TFormInstall : public QWidget
{
    Q_OBJECT
public:
    enum class TState { Waiting, Ready, Installing, Finished };

    // options: the command line (its folder; silent mode has no window).
    // payloadFile: the program carrying the payload (Setup itself; tests name it).
    TFormInstall(const TSetupOptions& options, const QString& payloadFile, QWidget* parent = nullptr);
    ~TFormInstall() override;

    static constexpr int kWidth = 695;
    static constexpr int kHeight = 384;
    static constexpr int kExpandedHeight = 426;

    // What the operator can do.
    void ChangeLanguage(const QString& code);
    void InstallClick();
    void ExpandClick();
    void LicenseBoxClick();
    void LicenseLinkClick();
    void PickFolderClick();

    TState State() const { return m_State; }
    bool IsExpanded() const { return height() == kExpandedHeight; }
    bool IsLicenseAccepted() const { return m_bLicenseAccepted; }
    // The outcome of the installation (valid once finished).
    const TInstallOutcome& Outcome() const { return m_Outcome; }
    // 0 when the installation succeeded, else the reason's code (as silent mode's exit code).
    int ExitCode() const { return m_nExitCode; }
    TSetupSession& Session() { return m_Session; }

    QLabel* TitleLabel() const { return m_LabelTitle; }
    TClickLabel* InstallLabel() const { return m_LabelInstall; }
    QLabel* PromptLabel() const { return m_LabelPrompt; }
    QLabel* CopyrightLabel() const { return m_LabelCopyright; }
    QLabel* VersionLabel() const { return m_LabelVersion; }
    TClickLabel* ExpandLabel() const { return m_LabelExpand; }
    QLabel* InstallToLabel() const { return m_LabelInstallTo; }
    QLineEdit* PathEdit() const { return m_EditPath; }
    QToolButton* LanguageButton() const { return m_BtnLanguage; }
    QMenu* LanguageMenu() const { return m_MenuLanguage; }
    TLoadingAnimation* Animation() const { return m_Animation; }
    TClickLabel* LicenseBox() const { return m_LabelLicenseBox; }
    TClickLabel* LicenseLink() const { return m_LabelLicenseLink; }

signals:
    // The payload is unpacked (the install label becomes the button).
    void SetupReady();
    // The installation has ended, whatever its outcome.
    void SetupFinished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyLanguageTexts();
    void OnUnpacked(bool ok, const QString& error);
    void OnInstalled();
    void ShowLicenseBox();
    void StopWorkers();
    void OnPreflight(const TInstallPreflight& preflight);
    void StartInstaller();
    void ShowPhase(TInstallPhase phase);
    void BackToReady();

    TSetupSession m_Session;
    TState m_State = TState::Waiting;
    bool m_bLicenseAccepted = true;
    bool m_bClosing = false;
    QString m_strTitle;
    TInstallOutcome m_Outcome;
    int m_nExitCode = 1;
    std::unique_ptr<TInstaller> m_Installer;
    QThread* m_UnpackThread = nullptr;
    QThread* m_PreflightThread = nullptr;
    QThread* m_InstallThread = nullptr;
    QPixmap m_Background;

    QLabel* m_LabelTitle = nullptr;
    QToolButton* m_BtnMinimize = nullptr;
    QToolButton* m_BtnClose = nullptr;
    QToolButton* m_BtnLanguage = nullptr;
    QMenu* m_MenuLanguage = nullptr;
    TClickLabel* m_LabelInstall = nullptr;
    QLabel* m_LabelPrompt = nullptr;
    TLoadingAnimation* m_Animation = nullptr;
    TClickLabel* m_LabelLicenseBox = nullptr;
    TClickLabel* m_LabelLicenseAccept = nullptr;
    TClickLabel* m_LabelLicenseLink = nullptr;
    QLabel* m_LabelCopyright = nullptr;
    QLabel* m_LabelVersion = nullptr;
    TClickLabel* m_LabelExpand = nullptr;
    QLabel* m_LabelInstallTo = nullptr;
    QLineEdit* m_EditPath = nullptr;
    QToolButton* m_BtnPickFolder = nullptr;
};
