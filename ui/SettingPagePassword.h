#pragma once
// Page 4 of the settings dialog: changing the login password. The current-password
// box starts out holding the pre-filled password of Config.ini (DEFAULT_PASSWORD).
#include <QWidget>

class QLineEdit;
class QPushButton;

class TSettingPagePassword : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingPagePassword(QWidget* parent = nullptr);

    // Confirm button: checks the three boxes, changes the password, says how it went
    // and empties the boxes.
    void ActionModifyPwdExecute();

    QLineEdit* OriginalPwdBox() const { return m_EditOriginal; }
    QLineEdit* NewPwdBox() const { return m_EditNew; }
    QLineEdit* ConfirmPwdBox() const { return m_EditConfirm; }
    QPushButton* ConfirmButton() const { return m_BtnConfirm; }

private:
    QLineEdit* m_EditOriginal = nullptr;
    QLineEdit* m_EditNew = nullptr;
    QLineEdit* m_EditConfirm = nullptr;
    QPushButton* m_BtnConfirm = nullptr;
};
