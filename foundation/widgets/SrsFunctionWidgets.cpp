/*
 * Shows the message box, the folder and file choosers and the replace question, and copies files
 * and folders into a destination. Each helper first checks TModalScript::Current(); when a script
 * is active, it builds a TModalRequest and takes its answer from Take instead of opening a window.
 * The choosers share one remembered folder, read by ChooserStart and updated by
 * RememberChooserFolder after each non-empty choice. ShellCopy walks its sources through CopyTree
 * and CopyOneFile with one TCopyJob, which asks AskReplaceFile before overwriting a file and
 * writes through WriteCopy.
 */
#include "SrsFunctionWidgets.h"

#include "Log.h"
#include "ModalScript.h"
#include "SrsLanguage.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QTranslator>

namespace {

// With no application object yet there is no user-interface thread, so this answers false and
// ShowMsgBox then refuses to show a box.
bool OnUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// The size > 1 guard keeps the root "/" intact, while "a//" becomes "a".
QString WithoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Where the operator last left a file or folder chooser in this run.
QString& LastChooserFolder()
{
    // This function-local static is created on first use and shared by every chooser; nothing
    // locks it, which relies on the helpers running on the user-interface thread.
    static QString s_strFolder;
    return s_strFolder;
}

// An explicit initialDir wins even if it does not exist. A remembered folder that is no longer a
// directory gives empty text instead.
QString ChooserStart(const QString& initialDir)
{
    if (!initialDir.isEmpty())
        return initialDir;
    const QString& last = LastChooserFolder();
    return QFileInfo(last).isDir() ? last : QString();
}

// This stores the parent of the chosen path. The file "/data/a.apk" gives "/data", and the folder
// "/data/in/" (slash removed first) also gives "/data", so the next chooser opens one level above
// a chosen folder.
void RememberChooserFolder(const QString& chosen)
{
    const QString path = WithoutTrailingSlash(chosen);
    if (!path.isEmpty())
        LastChooserFolder() = QFileInfo(path).absolutePath();
}

// ---- message box -------------------------------------------------------------

QMessageBox::Icon IconOf(int flags)
{
    // Only the icon nibble counts: 36 & 0xF0 = 0x20 gives Question, and 0x50 gives NoIcon.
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
    // Low-nibble values 6 to 15 fall to the default and get a lone OK button.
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
    // Any other value, including NoButton when clickedButton() is null, is mapped through
    // MsgBoxCloseResult with the completed flags.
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
        return MsgBoxCloseResult(flags);
    }
}

// ---- file chooser filter ------------------------------------------------------

QStringList QtNameFilters(const QString& filter)
{
    // Text without '|' is taken as Qt's own ";;"-separated form. Otherwise
    // "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log)" and "All (*)"; a trailing description
    // with no patterns is dropped by the i + 1 test.
    if (!filter.contains(QLatin1Char('|')))
        return filter.isEmpty() ? QStringList() : filter.split(QStringLiteral(";;"));
    // "description|patterns|description|patterns"
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns) {
            p = p.trimmed();
            // "*.*" names every file there, those without a dot included.
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
        }
        result.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' '))));
    }
    return result;
}

// ---- copying -----------------------------------------------------------------

struct TCopyJob
{
    QWidget* Parent = nullptr;
    // Once set by one "Yes to all", this stops every later question in the same job, across all
    // sources of one ShellCopy.
    bool YesToAll = false;
    bool Cancelled = false;
    QSet<QString> Visited;  // folders copied so far (canonical), against link loops
};

bool EnglishTexts()
{
    // A null g_SrsLanguage selects the Chinese texts, as does any code other than "EN".
    return g_SrsLanguage && g_SrsLanguage->Language().compare(QLatin1String("EN"), Qt::CaseInsensitive) == 0;
}

} // namespace

TReplaceAnswer AskReplaceFile(QWidget* parent, const QString& target, const QString& source)
{
    // Take puts the answer into Result as an int; it is cast back to the enum, and with no queued
    // answer the script's fallback is Cancel.
    if (TModalScript* script = TModalScript::Current()) {
        TModalRequest request;
        request.Kind = TModalKind::ReplaceFile;
        request.Text = target;
        request.Detail = source;
        return TReplaceAnswer(script->Take(request).Result);
    }
    const QString name = QFileInfo(target).fileName();
    const QString text = EnglishTexts()
        ? QStringLiteral("The destination already contains a file named \"%1\".\nDo you want to replace it?").arg(name)
        : QStringLiteral("目标文件夹中已存在文件“%1”。\n是否替换？").arg(name);
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel, parent);
    // Enter accepts the replacement. Escape maps to Cancel, which stops the whole copy in
    // CopyOneFile.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return raYes;
    case QMessageBox::YesToAll:
        return raYesToAll;
    case QMessageBox::No:
        return raNo;
    // This case also covers the box being closed with no button clicked.
    default:
        return raCancel;
    }
}

namespace {

// Writes target completely or not at all, with the source's permissions.
bool WriteCopy(const QString& source, const QString& target)
{
    // QSaveFile writes into a temporary file and only commit() puts it in place as target, so a
    // failed copy leaves an existing target untouched.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!in.atEnd()) {
        // The file is read in chunks of 1 MiB. The loop ends early on a read error or a short
        // write, which leaves in short of its end.
        chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(chunk) != chunk.size())
            break;
    }
    // Not at the end means the loop broke off, so the partial output is discarded.
    if (!in.atEnd()) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    QFile::setPermissions(target, in.permissions());
    return true;
}

bool CopyOneFile(TCopyJob& job, const QString& source, const QString& target)
{
    // A directory at target fails and stops the copy. A target whose canonical path equals the
    // source's counts as done. "No" skips that file but still returns true, while "Cancel" returns
    // false.
    const QFileInfo existing(target);
    if (existing.exists()) {
        if (existing.isDir())
            return false;
        // The file itself: replacing it would only destroy it.
        if (existing.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
            return true;
        if (!job.YesToAll) {
            switch (AskReplaceFile(job.Parent, target, source)) {
            case raYes:
                break;
            case raYesToAll:
                job.YesToAll = true;
                break;
            case raNo:
                return true;
            case raCancel:
                job.Cancelled = true;
                return false;
            }
        }
    }
    return WriteCopy(source, target);
}

bool CopyTree(TCopyJob& job, const QString& source, const QString& target)
{
    // Visited holds canonical paths, so a link back to a folder already copied is skipped as a
    // success and its target is not created.
    const QString canonical = QFileInfo(source).canonicalFilePath();
    if (job.Visited.contains(canonical))
        return true;
    job.Visited.insert(canonical);
    if (!QDir().mkpath(target))
        return false;
    // The iterator is not recursive; subfolders recurse through CopyTree. Hidden entries are
    // included, and isDir follows links, so a link to a folder is copied as a folder.
    QDirIterator it(source, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        const QString to = target + QLatin1Char('/') + entry.fileName();
        const bool ok = entry.isDir() ? CopyTree(job, entry.filePath(), to) : CopyOneFile(job, entry.filePath(), to);
        // The first failure anywhere ends the whole tree, and what was copied before it stays.
        if (!ok)
            return false;
    }
    return true;
}

bool IsInside(const QString& path, const QString& folder)
{
    // The '/' added to folder keeps "/data/in2" from counting as inside "/data/in". The folder "/"
    // contains every path.
    return path == folder || path.startsWith(folder + QLatin1Char('/')) || folder == QLatin1String("/");
}

} // namespace

int CompleteMsgBoxFlags(int flags)
{
    // Default-button bits keep a value outside 0 to 5, so 0x104 is returned unchanged and gets no
    // icon.
    if (flags == 0)
        return mbOk | mbIconInformation;
    if (flags >= 1 && flags <= 5)
        return flags | mbIconQuestion;
    return flags;
}

int MsgBoxCloseResult(int flags)
{
    // Only the low nibble counts, so 0x124 (Yes/No, question icon, second default) gives idNo.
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
    // The script is consulted before the thread check, so a test on any thread still gets its
    // scripted answer.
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
    // MakeMsgBox receives the raw flags and completes them itself; completed is reused only to map
    // the result.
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
    // DefButton3 wins when both default bits are set. An index past the button count is ignored:
    // mbYesNo | mbDefButton3 gives index 2, which has no button, so Qt's own default stays.
    const int defaultIndex = (completed & mbDefButton3) ? 2 : (completed & mbDefButton2) ? 1 : 0;
    if (defaultIndex < buttons.size())
        box->setDefaultButton(buttons[defaultIndex]);
    return box;
}

bool UseStandardDialogLanguage(const QString& language)
{
    // The previous translator is removed and deleted on every call, so switching back from "CN"
    // unloads Chinese. Any other code returns true right after that.
    static QTranslator* s_Translator = nullptr;
    if (s_Translator) {
        QCoreApplication::removeTranslator(s_Translator);
        delete s_Translator;
        s_Translator = nullptr;
    }
    if (language.compare(QLatin1String("CN"), Qt::CaseInsensitive) != 0)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // Qt's installed catalogues, or a translations folder beside the program (as a
    // Windows installation ships them).
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    for (const QString& folder : folders) {
        // The first folder holding the catalogue wins. If none does, the unique_ptr frees the
        // translator and s_Translator stays null.
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            s_Translator = translator.release();
            QCoreApplication::installTranslator(s_Translator);
            return true;
        }
    }
    KestroTrace(QStringLiteral("Qt's Chinese catalogue (qtbase_zh_CN.qm) not found"));
    return false;
}

QString PickFolder(QWidget* parent, const QString& initialDir)
{
    const QString title = QStringLiteral("请选择目录...");
    const QString start = ChooserStart(initialDir);
    QString chosen;
    if (TModalScript* script = TModalScript::Current()) {
        TModalRequest request;
        request.Kind = TModalKind::PickFolder;
        request.Text = title;
        // Detail carries initialDir as the caller gave it, while StartDir carries the resolved
        // starting folder.
        request.Detail = initialDir;
        request.StartDir = start;
        const QStringList answer = script->Take(request).Paths;
        chosen = answer.isEmpty() ? QString() : answer.first();
    } else {
        chosen = QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    }
    // Scripted answers are checked too, so a test answer naming a missing folder yields empty text
    // and nothing is remembered.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return QString();
    RememberChooserFolder(chosen);
    return chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
}

namespace {

// A file dialog with the caller's filter ("Text|*.txt|All|*.*") and default extension.
QStringList RunFileDialog(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt,
                          const QString& start, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    const QStringList filters = QtNameFilters(filter);
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    QString suffix = defaultExt;
    // ".apk" becomes "apk" before it is passed to setDefaultSuffix.
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    // Any result other than Accepted, such as the window being closed, gives an empty list.
    if (dialog.exec() != QDialog::Accepted)
        return QStringList();
    return dialog.selectedFiles();
}

// What a test script is asked in place of a file dialog.
TModalRequest FileRequest(TModalKind kind, const QString& title, const QString& filter, const QString& defaultExt,
                          const QString& start)
{
    TModalRequest request;
    request.Kind = kind;
    request.Text = title;
    request.Detail = filter;
    request.DefaultExt = defaultExt;
    request.StartDir = start;
    return request;
}

QStringList RunOpenFilesDialog(QWidget* parent, const QString& title, const QString& filter,
                               const QString& defaultExt, const QString& start)
{
    return RunFileDialog(parent, title, filter, defaultExt, start, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

} // namespace

QStringList PickOpenFiles(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt)
{
    // An empty initialDir makes the chooser always start at the remembered folder, or at the
    // current folder when none is valid.
    const QString start = ChooserStart(QString());
    QStringList chosen;
    if (TModalScript* script = TModalScript::Current()) {
        chosen = script->Take(FileRequest(TModalKind::PickOpenFiles, title, filter, defaultExt, start)).Paths;
    } else {
        chosen = RunOpenFilesDialog(parent, title, filter, defaultExt, start);
    }
    // The folder of the first chosen file is remembered.
    if (!chosen.isEmpty())
        RememberChooserFolder(chosen.first());
    return chosen;
}

bool ShellCopy(QWidget* parent, const QStringList& sources, const QString& destDir)
{
    const QString dest = WithoutTrailingSlash(destDir);
    // mkpath runs before canonicalFilePath, because canonicalFilePath of a missing folder is
    // empty.
    if (dest.isEmpty() || !QDir().mkpath(dest))
        return false;
    const QString destCanonical = QFileInfo(dest).canonicalFilePath();
    TCopyJob job;
    job.Parent = parent;
    // Sources are copied in order, and the first failure returns false with earlier copies left in
    // place. A missing source fails only when it is reached.
    for (const QString& entry : sources) {
        const QString source = WithoutTrailingSlash(entry);
        const QFileInfo info(source);
        if (!info.exists())
            return false;
        const QString target = dest + QLatin1Char('/') + info.fileName();
        bool ok;
        if (info.isDir()) {
            // A folder copied into itself or below itself would grow without end.
            if (IsInside(destCanonical, info.canonicalFilePath()))
                return false;
            ok = CopyTree(job, source, target);
        } else {
            ok = CopyOneFile(job, source, target);
        }
        if (!ok)
            return false;
    }
    return true;
}

QString PickSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt,
                     const QString& proposedName)
{
    QString start = ChooserStart(QString());
    // With no valid remembered folder, the save chooser starts in the home folder rather than the
    // current one.
    if (start.isEmpty())
        start = QDir::homePath();
    const QString proposed = QDir(start).filePath(proposedName);
    QString chosen;
    if (TModalScript* script = TModalScript::Current()) {
        // value(0) turns an empty answer list, meaning cancel, into empty text.
        chosen = script->Take(FileRequest(TModalKind::PickSaveFile, title, filter, defaultExt, proposed)).Paths.value(0);
    } else {
        chosen = RunFileDialog(parent, title, filter, defaultExt, proposed, QFileDialog::AnyFile, QFileDialog::AcceptSave)
                     .value(0);
    }
    if (!chosen.isEmpty())
        RememberChooserFolder(chosen);
    return chosen;
}
