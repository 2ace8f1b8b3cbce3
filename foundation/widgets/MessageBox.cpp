/*
 * Maps the program's style word onto QMessageBox: the low four bits pick the buttons, the next
 * four the icon, and 0x100 or 0x200 the default button. ShowMsgBox completes the flags, then
 * either hands them to a current TModalScript or shows the box built by MakeMsgBox and turns the
 * clicked button back into a TMsgBoxResult number.
 */
#include "foundation/widgets/MessageBox.h"

#include "foundation/Log.h"
#include "foundation/widgets/ModalScript.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

namespace {

bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Also false before any QCoreApplication exists.
    return app && QThread::currentThread() == app->thread();
}

QMessageBox::Icon IconOf(int flags)
{
    switch (flags & 0xF0) {
    case mbIconError:
        return QMessageBox::Critical;
    case mbIconQuestion:
        return QMessageBox::Question;
    case mbIconWarning:
        return QMessageBox::Warning;
    case mbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

QList<QMessageBox::StandardButton> ButtonsOf(int flags)
{
    switch (flags & 0x0F) {
    case mbOkCancel:
        return {QMessageBox::Ok, QMessageBox::Cancel};
    case mbAbortRetryIgnore:
        return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    case mbYesNoCancel:
        return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case mbYesNo:
        return {QMessageBox::Yes, QMessageBox::No};
    case mbRetryCancel:
        return {QMessageBox::Retry, QMessageBox::Cancel};
    default:
        return {QMessageBox::Ok};
    }
}

int ResultOf(QMessageBox::StandardButton button, int flags)
{
    switch (button) {
    case QMessageBox::Ok:
        return idOk;
    case QMessageBox::Cancel:
        return idCancel;
    case QMessageBox::Abort:
        return idAbort;
    case QMessageBox::Retry:
        return idRetry;
    case QMessageBox::Ignore:
        return idIgnore;
    case QMessageBox::Yes:
        return idYes;
    case QMessageBox::No:
        return idNo;
    default:
        // A box closed without a listed button answers as its button set prescribes.
        return MsgBoxCloseResult(flags);
    }
}

}  // namespace

int CompleteMsgBoxFlags(int flags)
{
    if (flags == 0)
        return mbOk | mbIconInformation;
    // Only exactly 1 to 5 gain the question icon; a value carrying icon or default bits stays as
    // given. Completing twice changes nothing, since 0x21 to 0x25 and 64 fall outside both cases.
    if (flags >= 1 && flags <= 5)
        return flags | mbIconQuestion;
    return flags;
}

int MsgBoxCloseResult(int flags)
{
    switch (flags & 0x0F) {
    case mbOk:
        return idOk;
    case mbYesNo:
        return idNo;
    case mbAbortRetryIgnore:
        return idAbort;
    default:
        return idCancel;
    }
}

int ShowMsgBox(const QString& text, int flags, QWidget* parent)
{
    const int completed = CompleteMsgBoxFlags(flags);
    const QString caption = QGuiApplication::applicationDisplayName();
    // The script is checked before the thread, so a test can answer from any thread; it sees the
    // completed flags.
    if (TModalScript* script = TModalScript::Current()) {
        TModalRequest request;
        request.Kind = TModalKind::MessageBox;
        request.Text = text;
        request.Detail = caption;
        request.Flags = completed;
        return script->Take(request).Result;
    }
    if (!OnUiThread()) {
        KestroTrace(QStringLiteral("Message box off the user-interface thread not shown: ") + text);
        return idCancel;
    }
    const std::unique_ptr<QMessageBox> box = MakeMsgBox(text, flags, parent);
    box->exec();
    return ResultOf(box->standardButton(box->clickedButton()), completed);
}

std::unique_ptr<QMessageBox> MakeMsgBox(const QString& text, int flags, QWidget* parent)
{
    const int completed = CompleteMsgBoxFlags(flags);
    auto box = std::make_unique<QMessageBox>(IconOf(completed), QGuiApplication::applicationDisplayName(), text,
                                             QMessageBox::NoButton, parent);
    const QList<QMessageBox::StandardButton> buttons = ButtonsOf(completed);
    for (QMessageBox::StandardButton b : buttons)
        box->addButton(b);
    // mbDefButton3 wins over mbDefButton2. Example: 0x104 stays 0x104 after completion, giving
    // Yes/No with no icon and No (index 1) as default. A default beyond the set, such as the third
    // button of Yes/No, sets no default.
    const int defaultIndex = (completed & mbDefButton3) ? 2 : (completed & mbDefButton2) ? 1 : 0;
    if (defaultIndex < buttons.size())
        box->setDefaultButton(buttons[defaultIndex]);
    return box;
}
