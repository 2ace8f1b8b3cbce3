/*
 * Decides which folders hold this user's installations, and how the installer names and shows
 * them. A folder counts when it holds an install list; failing that, it counts when an uninstall
 * record names it and its uninstaller, and both programs are present as files. FindInstallations
 * builds the list of installations from the uninstall records. LauncherNameFor reads that list on
 * every call. Paths are compared only after ResolvedFolder, so they end in '/' and are chopped
 * before the entry itself is typed.
 */
#include "setup/Installations.h"

#include "setup/FolderPaths.h"
#include "setup/InstallLayout.h"
#include "setup/InstallList.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

bool RecordNamesFolder(const platform::TUninstallRecord& record, const QString& folder)
{
    // An empty or relative location is refused before resolving, so it is never resolved against
    // the current directory.
    if (record.InstallLocation.isEmpty() || !QDir::isAbsolutePath(record.InstallLocation))
        return false;
    // Both the location and the uninstaller path must resolve into the same folder; a record whose
    // uninstaller lies elsewhere does not name it.
    return ResolvedFolder(record.InstallLocation) == folder
           && ResolvedPath(record.UninstallString) == folder + layout::UninstallProgram();
}

QList<platform::TUninstallRecord> RecordsNaming(const QString& folder)
{
    // Resolved once here, because RecordNamesFolder expects an already resolved folder.
    const QString resolved = ResolvedFolder(folder);
    QList<platform::TUninstallRecord> records;
    for (const platform::TUninstallRecord& record : platform::ReadUninstallRecords()) {
        if (RecordNamesFolder(record, resolved))
            records.append(record);
    }
    return records;
}

bool IsInstallation(const QString& folder)
{
    const QString resolved = ResolvedFolder(folder);
    // chopped(1) drops the trailing '/' so the folder entry itself is typed; a file or a missing
    // entry ends the check.
    if (EntryTypeOf(resolved.chopped(1)) != TEntryType::Folder)
        return false;
    // The list alone is enough; the record-and-both-programs test covers folders that have no
    // list.
    if (ReadInstallList(resolved))
        return true;
    return !RecordsNaming(resolved).isEmpty() && EntryTypeOf(resolved + layout::KestroProgram()) == TEntryType::File
           && EntryTypeOf(resolved + layout::UninstallProgram()) == TEntryType::File;
}

QList<TInstallation> FindInstallations()
{
    QList<TInstallation> found;
    for (const platform::TUninstallRecord& record : platform::ReadUninstallRecords()) {
        if (record.InstallLocation.isEmpty() || !QDir::isAbsolutePath(record.InstallLocation))
            continue;
        const QString folder = ResolvedFolder(record.InstallLocation);
        // Only the first record met for a resolved folder is kept; later records for the same
        // folder are skipped.
        const bool listed =
            std::any_of(found.begin(), found.end(), [&](const TInstallation& other) { return other.Folder == folder; });
        if (!listed && RecordNamesFolder(record, folder) && IsInstallation(folder))
            found.append({folder, record});
    }
    // Newest record file first; stable_sort keeps the read order of records with equal times.
    std::stable_sort(found.begin(), found.end(), [](const TInstallation& a, const TInstallation& b) {
        return QFileInfo(a.Record.File).lastModified() > QFileInfo(b.Record.File).lastModified();
    });
    return found;
}

QString FolderForChoice(const QString& chosen)
{
    QString folder = chosen;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // With product folder P: choosing /opt/apps gives /opt/apps/P/; choosing an empty /opt/P gives
    // /opt/P/; choosing a non-empty /opt/P that is no installation gives /opt/P/P/.
    if (IsInstallation(folder))
        return folder;
    const QString name = QFileInfo(folder.chopped(1)).fileName();
    if (name == layout::ProductFolder() && IsEmptyFolder(folder.chopped(1)))
        return folder;
    return folder + layout::ProductFolder() + QLatin1Char('/');
}

namespace {

QString FolderKey(const QString& folder)
{
    // The first 8 hex digits of the SHA-256 of the resolved path, so the same folder always yields
    // the same key.
    return QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

QString LauncherNameOf(const platform::TUninstallRecord& record)
{
    // Falls back to DisplayName when the record keeps no launcher name.
    return record.Launchers.isEmpty() ? record.DisplayName : record.Launchers;
}

}  // namespace

QString LauncherNameFor(const QString& title, const QString& folder)
{
    const QString resolved = ResolvedFolder(folder);
    const QString ownKeyName = title + QLatin1Char('-') + FolderKey(resolved);
    QStringList taken;
    for (const TInstallation& other : FindInstallations()) {
        // The own folder's name never goes into taken. A kept name that is neither form falls
        // through to the taken test below.
        if (other.Folder == resolved) {
            // An update keeps the names its launchers have, as long as they are this title's.
            const QString kept = LauncherNameOf(other.Record);
            if (kept == title || kept == ownKeyName)
                return kept;
        } else {
            taken.append(LauncherNameOf(other.Record));
        }
    }
    // For example, another folder's launchers filed as T make a new folder use T-<key>; with no
    // such record it gets T.
    return taken.contains(title) ? ownKeyName : title;
}

QString ShownTitleFor(const QString& title, const QString& launcherName, const QString& folder)
{
    if (launcherName == title)
        return title;
    // With home /home/u, folder /home/u/apps/K/ is shown as "T (~/apps/K)"; cleanPath drops the
    // trailing '/', and the home folder itself or /home/uu stays unshortened because the prefix
    // needs the '/'.
    QString shown = QDir::cleanPath(folder);
    const QString home = QDir::cleanPath(QDir::homePath());
    if (shown.startsWith(home + QLatin1Char('/')))
        shown = QStringLiteral("~") + shown.mid(home.size());
    return title + QStringLiteral(" (") + shown + QLatin1Char(')');
}
