#include "ui/FormLogin.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QWindow>

#include "data/AppBusiness.h"
#include "ui/AppPaths.h"
#include "foundation/Config.h"
#include "data/DbMain.h"
#include "foundation/Log.h"
#include "foundation/widgets/MessageBox.h"
#include "data/Settings.h"
#include "foundation/SrsLanguage.h"
#include "ui/UiStyle.h"

namespace {

// Where things sit on the background picture (its calm left part; the light seat
// of the password box is drawn at (48, 204, 264 x 40)).
constexpr int kLeft = 48;
constexpr QRect kPasswordRect(52, 208, 256, 32);
constexpr int kButtonsTop = 272;
constexpr int kButtonGap = 14;

// A text that acts as a button: white, hand cursor, underlined under the mouse,
// clicked on release over it.
class TTextButton : public QLabel
{
public:
    TTextButton(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), m_OnClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setContentsMargins(14, 4, 14, 4);
        SetHover(false);
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        SetHover(true);
        QLabel::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        SetHover(false);
        QLabel::leaveEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_OnClick)
            m_OnClick();
    }

private:
    void SetHover(bool bHover)
    {
        setStyleSheet(QStringLiteral("QLabel { color: white; font-size: 17px; font-weight: bold;"
                                     " border: 1px solid rgba(255,255,255,%1); border-radius: 4px;"
                                     " background: rgba(255,255,255,%2); }")
                          .arg(bHover ? 200 : 120)
                          .arg(bHover ? 40 : 0));
    }

    std::function<void()> m_OnClick;
};

class TPasswordStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Why the program's database cannot serve a login.
enum class TDbProblem { None, Missing, Empty, Damaged, Foreign };

struct TDbCheck
{
    TDbProblem Problem = TDbProblem::None;
    QString File;
    QString Detail;  // SQLite's words for a damaged file
};

QString DatabaseFile()
{
    const QString file = g_Db.DbFileName();
    return file.isEmpty() ? g_AppPaths.DbFile : file;
}

// Looks at the connection the main window made (the file itself where there is none).
TDbCheck CheckDatabase()
{
    TDbCheck check;
    check.File = DatabaseFile();
    if (!g_Db.IsConnected()) {
        const QFileInfo info(check.File);
        if (!info.exists())
            check.Problem = TDbProblem::Missing;
        else if (info.isFile() && info.size() == 0)
            check.Problem = TDbProblem::Empty;
        else {
            check.Problem = TDbProblem::Damaged;
            check.Detail = g_Db.ConnectError();
        }
        return check;
    }
    // SQLite takes an empty file for a database without tables.
    const auto tables = g_Db.OpenQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    if (!tables) {
        check.Problem = TDbProblem::Damaged;
        check.Detail = TDb::LastErrorText();
        return check;
    }
    if (tables->RowCount() == 0) {
        check.Problem = TDbProblem::Empty;
        return check;
    }
    // The password and the settings are kept in srs_config (a missing password row in a
    // database of the program is a wrong password, as for any other password).
    for (tables->First(); !tables->Eof(); tables->Next())
        if (tables->FieldAsString(0).compare(QLatin1String("srs_config"), Qt::CaseInsensitive) == 0)
            return check;
    check.Problem = TDbProblem::Foreign;
    return check;
}

QString DatabaseProblemText(const TDbCheck& check)
{
    const QString advice = Tr(TTextId::LoginPromptDbAdvice);
    const QString file = QDir::toNativeSeparators(check.File);
    switch (check.Problem) {
    case TDbProblem::Missing:
        return SrsFormat(Tr(TTextId::LoginPromptDbMissing), {file});
    case TDbProblem::Empty:
        return SrsFormat(Tr(TTextId::LoginPromptDbEmpty), {file}) + QStringLiteral("\n\n") + advice;
    case TDbProblem::Damaged:
    case TDbProblem::Foreign: {
        const QString reason = check.Problem == TDbProblem::Foreign ? Tr(TTextId::LoginPromptDbForeign) : check.Detail;
        return SrsFormat(Tr(TTextId::LoginPromptDbUnusable), {file, reason}) + QStringLiteral("\n\n") + advice;
    }
    case TDbProblem::None:
        break;
    }
    return {};
}

QLabel* MakeLabel(const QString& text, int nPixelSize, bool bBold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(InterfaceFont(nPixelSize, bBold));
    label->setAttribute(Qt::WA_TranslucentBackground);
    SetTextColor(label, Qt::white);
    return label;
}

}  // namespace

TFormLogin::TFormLogin(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    const QSize size = UiPictureSize(TUiPicture::LoginBackground);
    setFixedSize(size);
    setWindowTitle(g_SrsLanguage->LoginTitle());

    m_LabelTitle = MakeLabel(g_SrsLanguage->LoginTitle(), 30, true, this);
    m_LabelTitle->setGeometry(kLeft, 36, kPasswordRect.right() + 40 - kLeft, 46);
    m_LabelInfo = MakeLabel(g_SrsLanguage->LoginInfo(), 18, false, this);
    m_LabelInfo->setGeometry(kLeft, 92, kPasswordRect.right() + 40 - kLeft, 28);
    m_LabelEnterPassword = MakeLabel(g_SrsLanguage->LoginEnterPassword(), 16, false, this);
    m_LabelEnterPassword->setGeometry(kLeft, 168, kPasswordRect.right() + 40 - kLeft, 28);

    // Borderless and see-through, so the picture's light seat is the box.
    m_EditPassword = new QLineEdit(this);
    m_EditPassword->setGeometry(kPasswordRect);
    m_EditPassword->setFrame(false);
    m_EditPassword->setFont(InterfaceFont(22));
    // Password characters show as '*' (the style sheet's password-character
    // property is not honoured here, a style hint is).
    auto* style = new TPasswordStyle(QApplication::style()->name());
    style->setParent(m_EditPassword);
    m_EditPassword->setStyle(style);
    m_EditPassword->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; color: white;"
                       " padding: 0 6px; selection-background-color: rgba(255,255,255,90); }"));
    m_EditPassword->setEchoMode(QLineEdit::Password);
    m_EditPassword->setAttribute(Qt::WA_MacShowFocusRect, false);
    if (g_Config)
        m_EditPassword->setText(Settings().Text(TSettingKey::DefaultPassword));
    m_DbProblem = CheckDatabase().Problem != TDbProblem::None;
    connect(m_EditPassword, &QLineEdit::returnPressed, this, &TFormLogin::ActionLoginExecute);

    m_LabelLogin = new TTextButton(g_SrsLanguage->LoginLogin(), this, [this] { ActionLoginExecute(); });
    m_LabelCancel = new TTextButton(g_SrsLanguage->LoginCancel(), this, [this] { reject(); });
    m_LabelLogin->adjustSize();
    m_LabelCancel->adjustSize();
    m_LabelLogin->move(kLeft, kButtonsTop);
    m_LabelCancel->move(m_LabelLogin->geometry().right() + 1 + kButtonGap, kButtonsTop);
}

void TFormLogin::ActionLoginExecute()
{
    const QString password = m_EditPassword->text();
    if (password.isEmpty()) {
        ShowMsgBox(g_SrsLanguage->LoginPromptPleaseEnterPassword(), mbOk, this);
        m_EditPassword->setFocus();
        return;
    }
    if (!DatabaseReady()) {
        m_EditPassword->setFocus();
        return;
    }
    if (CheckPassword(password)) {
        done(QDialog::Accepted);
        return;
    }
    ShowMsgBox(g_SrsLanguage->LoginPromptPasswordError(), mbOk, this);
    m_EditPassword->clear();
    m_EditPassword->setFocus();
}

bool TFormLogin::DatabaseReady()
{
    // A file put in place since the last look is connected afresh (a connection to the
    // empty file that was there would not see it).
    if (m_DbProblem)
        g_Db.ConnectDb(DatabaseFile());
    const TDbCheck check = CheckDatabase();
    if (check.Problem != TDbProblem::None) {
        m_DbProblem = true;
        KestroTrace(QStringLiteral("Login: the database cannot be used: ") + check.File);
        ShowMsgBox(DatabaseProblemText(check), mbOk | mbIconWarning, this);
        return false;
    }
    if (m_DbProblem) {
        m_DbProblem = false;
        m_DbReconnected = true;
    }
    return true;
}

bool TFormLogin::NoticeIfDatabaseUnusable(QWidget* parent)
{
    const TDbCheck check = CheckDatabase();
    if (check.Problem == TDbProblem::None)
        return false;
    KestroTrace(QStringLiteral("The database cannot be used: ") + check.File);
    ShowMsgBox(DatabaseProblemText(check), mbOk | mbIconWarning, parent);
    return true;
}

void TFormLogin::reject()
{
    // The program's dialogs end with 1 (OK) or 2 (cancel).
    done(2);
}

void TFormLogin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), UiPicture(TUiPicture::LoginBackground, devicePixelRatioF()));
}

void TFormLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The pre-filled password is selected, so typing replaces it.
    m_EditPassword->setFocus();
    m_EditPassword->selectAll();
}

void TFormLogin::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QDialog::mousePressEvent(event);
        return;
    }
    // The window system moves the window where it can (Wayland requires it);
    // otherwise the window follows the mouse itself.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_bDragging = true;
    m_DragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TFormLogin::mouseMoveEvent(QMouseEvent* event)
{
    if (m_bDragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_DragOffset);
    else
        QDialog::mouseMoveEvent(event);
}

void TFormLogin::mouseReleaseEvent(QMouseEvent* event)
{
    m_bDragging = false;
    QDialog::mouseReleaseEvent(event);
}
