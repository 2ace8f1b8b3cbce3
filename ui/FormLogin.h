#pragma once
// The login dialog shown once when the main window first appears: a frameless
// 600 x 373 window on the login picture with a password box and two text
// buttons. The password is checked against the digest in the database.
//
// exec() ends with 1 (logged in) or 2 (cancel: the cancel text, Escape, or the
// window being closed); the main window ends the program on 2. The box starts
// with Config.ini's DEFAULT_PASSWORD (empty: nothing pre-filled). There is no
// limit on attempts; the text is compared exactly as typed.
//
// A database that is missing, empty or not the program's cannot tell a right
// password from a wrong one: the login then names the file and what to do instead
// of calling the password wrong, and looks at the file again at the next attempt
// (the operator may have put the delivered data.db in its place meanwhile).
#include <QDialog>
#include <QPoint>

class QLabel;
class QLineEdit;

class TFormLogin : public QDialog
{
    Q_OBJECT
public:
    explicit TFormLogin(QWidget* parent = nullptr);

    // Enter in the box or the login text: empty -> ask for it; database unusable ->
    // say so, keep the box; right -> close with 1; wrong -> say so and empty the box.
    void ActionLoginExecute();

    // Tells the operator when the program's database is missing, empty or unusable,
    // naming the file and what to do. True when it told.
    static bool NoticeIfDatabaseUnusable(QWidget* parent);
    // True when a login found the database usable only after it had not been, and
    // connected it afresh: what the program read from it at start is to be read again.
    bool DatabaseReconnected() const { return m_DbReconnected; }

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
    // Before a password is checked: the database can answer, else the operator is told.
    bool DatabaseReady();

    QLabel* m_LabelTitle = nullptr;
    QLabel* m_LabelInfo = nullptr;
    QLabel* m_LabelEnterPassword = nullptr;
    QLineEdit* m_EditPassword = nullptr;
    QLabel* m_LabelLogin = nullptr;
    QLabel* m_LabelCancel = nullptr;
    // Dragging the frameless window where the window system cannot do it.
    bool m_bDragging = false;
    QPoint m_DragOffset;
    // The database was unusable at the last look; reconnected since.
    bool m_DbProblem = false;
    bool m_DbReconnected = false;
};
