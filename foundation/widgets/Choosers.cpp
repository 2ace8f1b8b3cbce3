/*
 * Opens the folder, open-files and save-file choosers, each either as a Qt file dialog or, while a
 * TModalScript is current, as a request the script answers instead. All three start where the last
 * chooser of this run was left, through ChooserStart, and record their outcome through
 * RememberChooserFolder, so that folder is state shared between them. Filters in the
 * description|patterns form are turned into Qt name filters before a dialog sees them.
 */
#include "foundation/widgets/Choosers.h"

#include "foundation/widgets/ModalScript.h"
#include "foundation/Paths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Where the operator last left a file or folder chooser in this run.
QString& LastChooserFolder()
{
    // A function-local static: empty until the first successful choice, and kept only for the life
    // of the process.
    static QString s_strFolder;
    return s_strFolder;
}

QString ChooserStart(const QString& initialDir)
{
    if (!initialDir.isEmpty())
        return initialDir;
    // A folder remembered earlier that has since been removed is not offered; the empty result
    // leaves the start to the dialog.
    const QString& last = LastChooserFolder();
    return QFileInfo(last).isDir() ? last : QString();
}

void RememberChooserFolder(const QString& chosen)
{
    const QString path = WithoutSlash(chosen);
    // QFileInfo::absolutePath names the folder holding the path's last part, so after choosing
    // /data/a.apk the next chooser opens in /data. Empty input changes nothing.
    if (!path.isEmpty())
        LastChooserFolder() = QFileInfo(path).absolutePath();
}

// Example: "Text|*.txt; *.log|All|*.*" gives "Text (*.txt *.log)" and "All (*)". A trailing
// description without patterns is dropped, since the loop needs a whole pair. Text without '|' is
// taken as Qt's own ";;" form.
QStringList QtNameFilters(const QString& filter)
{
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

}  // namespace

QString PickFolder(QWidget* parent, const QString& initialDir)
{
    const QString title = QStringLiteral("请选择目录...");
    const QString start = ChooserStart(initialDir);
    QString chosen;
    // While a script is current it answers instead of the dialog; the test sees the caller's
    // initialDir as Detail and the resolved start as StartDir.
    if (TModalScript* script = TModalScript::Current()) {
        TModalRequest request;
        request.Kind = TModalKind::PickFolder;
        request.Text = title;
        request.Detail = initialDir;
        request.StartDir = start;
        const QStringList answer = script->Take(request).Paths;
        chosen = answer.isEmpty() ? QString() : answer.first();
    } else {
        chosen = QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    }
    // Scripted answers pass this same check, so a test must name a folder that exists.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return QString();
    RememberChooserFolder(chosen);
    // Adds the trailing '/' the caller relies on, without doubling one already there.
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
    // setDefaultSuffix takes the extension without its dot, so ".apk" becomes "apk".
    if (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    if (!suffix.isEmpty())
        dialog.setDefaultSuffix(suffix);
    // Cancelling gives an empty list, which the callers treat as no choice.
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

QStringList RunOpenFilesDialog(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt,
                               const QString& start)
{
    return RunFileDialog(parent, title, filter, defaultExt, start, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

}  // namespace

QStringList PickOpenFiles(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt)
{
    const QString start = ChooserStart(QString());
    QStringList chosen;
    if (TModalScript* script = TModalScript::Current()) {
        chosen = script->Take(FileRequest(TModalKind::PickOpenFiles, title, filter, defaultExt, start)).Paths;
    } else {
        chosen = RunOpenFilesDialog(parent, title, filter, defaultExt, start);
    }
    // Only the first file's folder is remembered; the files of one dialog share it.
    if (!chosen.isEmpty())
        RememberChooserFolder(chosen.first());
    return chosen;
}

QString PickSaveFile(QWidget* parent, const QString& title, const QString& filter, const QString& defaultExt,
                     const QString& proposedName)
{
    QString start = ChooserStart(QString());
    // The home folder when there is no earlier choice, so the proposed name always has a folder in
    // front of it.
    if (start.isEmpty())
        start = QDir::homePath();
    // The full proposed path is passed as the dialog's start, so it opens in that folder with
    // proposedName filled in; a script receives the same path as StartDir.
    const QString proposed = QDir(start).filePath(proposedName);
    QString chosen;
    if (TModalScript* script = TModalScript::Current()) {
        // value(0) turns an empty answer list into empty text, which means cancelled.
        chosen =
            script->Take(FileRequest(TModalKind::PickSaveFile, title, filter, defaultExt, proposed)).Paths.value(0);
    } else {
        chosen =
            RunFileDialog(parent, title, filter, defaultExt, proposed, QFileDialog::AnyFile, QFileDialog::AcceptSave)
                .value(0);
    }
    if (!chosen.isEmpty())
        RememberChooserFolder(chosen);
    return chosen;
}
