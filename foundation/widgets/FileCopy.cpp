/*
 * Copies files and folder trees the way a shell copy does, asking before each existing file is
 * overwritten. ShellCopy creates one TCopyJob per call and hands it down through CopyTree and
 * CopyOneFile, so a "Yes to all" answer and the set of folders already copied hold for the whole
 * call. Each file goes through WriteCopy, which writes via QSaveFile so a failed copy leaves the
 * old target as it was. The first failure or a Cancel ends the whole call.
 */
#include "foundation/widgets/FileCopy.h"

#include "foundation/widgets/ModalScript.h"
#include "foundation/Paths.h"
#include "foundation/SrsLanguage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSaveFile>
#include <QSet>

namespace {

struct TCopyJob
{
    QWidget* Parent = nullptr;
    // Set by a "Yes to all" answer; later existing files are then replaced without asking.
    bool YesToAll = false;
    bool Cancelled = false;
    QSet<QString> Visited;  // folders copied so far (canonical), against link loops
};

}  // namespace

TReplaceAnswer AskReplaceFile(QWidget* parent, const QString& target, const QString& source)
{
    if (TModalScript* script = TModalScript::Current()) {
        TModalRequest request;
        request.Kind = TModalKind::ReplaceFile;
        request.Text = target;
        request.Detail = source;
        // The script's number is taken as a TReplaceAnswer; a request with no queued answer yields
        // raCancel.
        return TReplaceAnswer(script->Take(request).Result);
    }
    const QString name = QFileInfo(target).fileName();
    const QString text = FormatText(Tr(TTextId::SystemPromptReplaceFile), name);
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Escape or closing the box clicks no listed button, so it lands in default and counts as
    // Cancel.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return raYes;
    case QMessageBox::YesToAll:
        return raYesToAll;
    case QMessageBox::No:
        return raNo;
    default:
        return raCancel;
    }
}

namespace {

// Writes target completely or not at all, with the source's permissions.
bool WriteCopy(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    while (!in.atEnd()) {
        // Reads at most 1 MiB (1 << 20 = 1,048,576 bytes) at a time, so a large file is never held
        // in memory whole.
        chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            break;
        if (out.write(chunk) != chunk.size())
            break;
    }
    // A source not read to its end means a read or write failed; cancelWriting discards the
    // unfinished output. An empty source is at its end at once and yields an empty target.
    if (!in.atEnd()) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return false;
    // Set after commit, on the final file rather than QSaveFile's temporary one.
    QFile::setPermissions(target, in.permissions());
    return true;
}

bool CopyOneFile(TCopyJob& job, const QString& source, const QString& target)
{
    const QFileInfo existing(target);
    if (existing.exists()) {
        // A folder of the same name cannot be replaced by a file, which fails the whole copy.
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
                // No skips only this file and the copy goes on, hence true.
                return true;
            case raCancel:
                // The false returned here is passed up by every caller, so nothing further is
                // copied.
                job.Cancelled = true;
                return false;
            }
        }
    }
    return WriteCopy(source, target);
}

bool CopyTree(TCopyJob& job, const QString& source, const QString& target)
{
    // Links are resolved, so a link leading back to a folder already copied is skipped instead of
    // recursing without end.
    const QString canonical = QFileInfo(source).canonicalFilePath();
    if (job.Visited.contains(canonical))
        return true;
    job.Visited.insert(canonical);
    if (!QDir().mkpath(target))
        return false;
    // Hidden entries are included; subfolders are entered by the recursion below, not by the
    // iterator itself.
    QDirIterator it(source, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        const QString to = target + QLatin1Char('/') + entry.fileName();
        // isDir follows links, so a link to a folder is copied as a folder with all it holds.
        const bool ok = entry.isDir() ? CopyTree(job, entry.filePath(), to) : CopyOneFile(job, entry.filePath(), to);
        if (!ok)
            return false;
    }
    return true;
}

bool IsInside(const QString& path, const QString& folder)
{
    // The '/' after folder keeps "/a/bc" from counting as inside "/a/b"; every path counts as
    // inside the root folder.
    return path == folder || path.startsWith(folder + QLatin1Char('/')) || folder == QLatin1String("/");
}

}  // namespace

bool ShellCopy(QWidget* parent, const QStringList& sources, const QString& destDir)
{
    const QString dest = WithoutSlash(destDir);
    if (dest.isEmpty() || !QDir().mkpath(dest))
        return false;
    // Resolved after mkpath, when dest exists, so it compares with the sources' resolved paths.
    const QString destCanonical = QFileInfo(dest).canonicalFilePath();
    TCopyJob job;
    job.Parent = parent;
    for (const QString& entry : sources) {
        const QString source = WithoutSlash(entry);
        const QFileInfo info(source);
        // Sources handled before a missing one stay copied.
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
