#pragma once
// The uninstaller's window: borderless, 500 x 260, white, dragged anywhere. The
// picture, the prompt naming the program, and the button; while the removal runs
// the button is disabled and the animation turns. A Kestro running from the folder
// is closed only after the operator agreed (the question says how many batch steps
// it runs). When the removal is done the window closes, after naming what stayed in
// the folder when something did; closing it earlier stops the removal where it is.
#include "uninstall/UninstallWork.h"

#include "foundation/Config.h"
#include "foundation/SrsLanguage.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QThread;
class QToolButton;
class TLoadingAnimation;

class TFormUninstall : public QWidget
{
    Q_OBJECT
public:
    // programDir: the folder of the installation (the uninstaller's own folder).
    explicit TFormUninstall(const QString& programDir, QWidget* parent = nullptr);
    ~TFormUninstall() override;

    static constexpr int kWidth = 500;
    static constexpr int kHeight = 260;

    // The start button.
    void StartClick();

    bool IsRemoving() const { return m_WorkThread != nullptr && !m_bFinished; }
    bool IsFinished() const { return m_bFinished; }
    const TUninstallOutcome& Outcome() const { return m_Outcome; }
    int ExitCode() const { return m_nExitCode; }
    QString Title() const { return m_strTitle; }

    QLabel* PictureLabel() const { return m_LabelPicture; }
    QLabel* PromptLabel() const { return m_LabelPrompt; }
    QPushButton* StartButton() const { return m_BtnStart; }
    TLoadingAnimation* Animation() const { return m_Animation; }

signals:
    // The removal has ended, whatever its outcome.
    void UninstallFinished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnPreflight(const TUninstallPreflight& preflight);
    void StartRemoval();
    void ShowRefusal(const TUninstallOutcome& outcome);
    void BackToReady();
    void OnFinished();

    QString m_strProgramDir;
    TConfig m_Config;
    TSrsLanguage m_Language;
    QString m_strTitle;
    std::unique_ptr<TUninstaller> m_Uninstaller;
    QThread* m_PreflightThread = nullptr;
    QThread* m_WorkThread = nullptr;
    TUninstallOutcome m_Outcome;
    bool m_bFinished = false;
    bool m_bClosing = false;
    int m_nExitCode = 1;

    QLabel* m_LabelPicture = nullptr;
    QLabel* m_LabelPrompt = nullptr;
    QPushButton* m_BtnStart = nullptr;
    QToolButton* m_BtnClose = nullptr;
    TLoadingAnimation* m_Animation = nullptr;
};
