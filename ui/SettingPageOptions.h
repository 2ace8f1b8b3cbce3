#pragma once
// Page 3 of the settings dialog: the basic options, the number of tablets worked on
// at once (3 to 100; it bounds the refresh passes and the batches), how long a tablet
// may take to install an APK it has received (1 to 120 minutes), the name of the
// resource folder and the battery level below which a tablet is flagged before an
// install or a send (0 to 100 %, 0: no check). Stored only by the confirm button; the
// main window reads them again when the dialog has closed.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QFormLayout;
class QSpinBox;

class TSettingPageOptions : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingPageOptions(QWidget* parent = nullptr);

    // Each showing of the dialog: the stored thread count and the folder name in use;
    // the confirm button is disabled.
    void LoadOptions();
    // Confirm button: stores both unless the folder name is blank or no plain folder
    // name; the button is disabled afterwards either way.
    void ActionSaveOptionsExecute();

    // A name that can be the resource folder: not blank, one folder level.
    static bool IsValidResPathName(const QString& name);

    QSpinBox* ThreadCountBox() const { return m_SpinThreadCount; }
    QLineEdit* ResPathNameBox() const { return m_EditResPathName; }
    QSpinBox* LowBatteryBox() const { return m_SpinLowBattery; }
    QSpinBox* InstallLimitBox() const { return m_SpinInstallLimit; }
    QSpinBox* TransfersPerHubBox() const { return m_SpinTransfersPerHub; }
    QSpinBox* ScreenshotBudgetBox() const { return m_SpinScreenshotBudget; }
    QPushButton* ConfirmButton() const { return m_BtnConfirm; }

private:
    void OnResPathNameEdited(const QString& text);
    // A spin box with its label and hint as a row of the form.
    QSpinBox* AddNumberRow(QFormLayout* form, int minimum, int maximum, int shown, const QString& suffix,
                           const QString& label, const QString& hint, int width = 110);

    QSpinBox* m_SpinThreadCount = nullptr;
    QLineEdit* m_EditResPathName = nullptr;
    QSpinBox* m_SpinLowBattery = nullptr;
    QSpinBox* m_SpinInstallLimit = nullptr;
    QSpinBox* m_SpinTransfersPerHub = nullptr;
    QSpinBox* m_SpinScreenshotBudget = nullptr;
    QPushButton* m_BtnConfirm = nullptr;
};
