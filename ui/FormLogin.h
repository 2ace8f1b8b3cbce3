#pragma once
// The login dialog shown once when the main window first appears: a frameless
// 600 x 373 window on the login picture with a password box and two text
// buttons. The password is checked against the digest in the database.
//
// exec() ends with 1 (logged in) or 2 (cancel: the cancel text, Escape, or the
// window being closed); the main window ends the program on 2. The box starts
// with Config.ini's DEFAULT_PASSWORD (empty: nothing pre-filled). There is no
// limit on attempts; the text is compared exactly as typed.
#include <QDialog>
#include <QPoint>

class QLabel;
class QLineEdit;

class TFormLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TFormLogin(QWidget* parent = nullptr);

    // Enter in the box or the login text: empty -> ask for it; right -> close
    // with 1; wrong -> say so and empty the box.
    void ActionLoginExecute();

    QLineEdit* PasswordEdit() const { return m_EditPassword; }
    QLabel* LoginButton() const { return m_LabelLogin; }
    QLabel* CancelButton() const { return m_LabelCancel; }
    QLabel* TitleLabel() const { return m_LabelTitle; }
    QLabel* InfoLabel() const { return m_LabelInfo; }
    QLabel* PromptLabel() const { return m_LabelEnterPassword; }

public slots:
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_LabelTitle = nullptr;
    QLabel* m_LabelInfo = nullptr;
    QLabel* m_LabelEnterPassword = nullptr;
    QLineEdit* m_EditPassword = nullptr;
    QLabel* m_LabelLogin = nullptr;
    QLabel* m_LabelCancel = nullptr;
    // Dragging the frameless window where the window system cannot do it.
    bool m_bDragging = false;
    QPoint m_DragOffset;
};
