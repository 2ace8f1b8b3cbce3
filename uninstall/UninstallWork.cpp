#include "uninstall/UninstallWork.h"

#include "foundation/Config.h"
#include "setup/FolderLock.h"
#include "setup/FolderPaths.h"
#include "setup/InstallJournal.h"
#include "setup/InstallLayout.h"
#include "setup/InstallList.h"
#include "setup/Installations.h"
#include "platform/Platform.h"
#include "setup/SetupFiles.h"
#include "foundation/SrsLanguage.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Time a running Kestro gets to disappear once it is ended at once.
constexpr int kKillWaitMs = 10000;
// A notice names at most this many entries.
constexpr int kMaxListed = 20;

QString Listed(const QStringList& entries)
{
    QStringList shown = entries.mid(0, kMaxListed);
    if (entries.size() > kMaxListed)
        shown.append(QStringLiteral("..."));
    return shown.join(QLatin1Char('\n'));
}

// Deepest first, so a folder comes after what lies in it.
QStringList DeepestFirst(QStringList paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
    });
    return paths;
}

// Writes the list into the folder, so that a removal that ends part way can be run again.
bool WriteList(const QString& folder, const TInstallList& list)
{
    QByteArray text = FormatInstallList(list);
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    return WriteFileAtomically(buffer, folder + InstallListName(), false, nullptr);
}

QString LauncherNameOf(const platform::TUninstallRecord& record)
{
    return record.Launchers.isEmpty() ? record.DisplayName : record.Launchers;
}

}  // namespace

QString InstalledTitle(const QString& programDir)
{
    TSrsLanguage lang(programDir);
    lang.SetLanguage(TConfig(programDir).Language());
    return lang.SystemTitle();
}

TUninstallCheck CheckUninstall(const QString& programDir, const QString& title)
{
    TUninstallCheck check;
    const QString canonical = QFileInfo(programDir).canonicalFilePath();
    check.Folder = canonical.isEmpty() ? programDir : canonical;
    if (!check.Folder.endsWith(QLatin1Char('/')))
        check.Folder += QLatin1Char('/');
    check.Detail = check.Folder;
    // Run by root for another user, it would find root's records and end root's programs.
    if (const std::optional<qint64> user = platform::AdministratorActingFor()) {
        check.Refusal = TUninstallRefusal::ForAnotherUser;
        check.Detail = platform::UserName(*user);
        return check;
    }
    if (canonical.isEmpty()) {
        check.Refusal = TUninstallRefusal::NoProgram;
        return check;
    }
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    if (check.Folder == QLatin1String("/") || canonical == home || home.startsWith(check.Folder)) {
        check.Refusal = TUninstallRefusal::UnsafeFolder;
        return check;
    }
    // Setup's list, or both programs of an installation made before Setup kept lists.
    const bool listed = ReadInstallList(check.Folder).has_value();
    const bool programs = EntryTypeOf(check.Folder + layout::KestroProgram()) == TEntryType::File
                          && EntryTypeOf(check.Folder + layout::UninstallProgram()) == TEntryType::File;
    if (!listed && !programs) {
        check.Refusal = TUninstallRefusal::NoProgram;
        return check;
    }
    check.Records = RecordsNaming(check.Folder);
    if (!check.Records.isEmpty())
        return check;
    for (const platform::TUninstallRecord& record : platform::ReadUninstallRecords()) {
        if (record.DisplayName == title) {
            check.Refusal = TUninstallRefusal::RecordElsewhere;
            check.Detail = record.InstallLocation;
            return check;
        }
    }
    check.Refusal = TUninstallRefusal::NoRecord;
    check.Detail = title;
    return check;
}

int ExitCodeOf(TUninstallStatus status)
{
    switch (status) {
    case TUninstallStatus::Removed:
        return 0;
    case TUninstallStatus::Refused:
        return 2;
    case TUninstallStatus::Incomplete:
        return 3;
    case TUninstallStatus::Busy:
        return 4;
    case TUninstallStatus::Stopped:
        return 6;
    }
    return 2;
}

QString OutcomeText(const TUninstallOutcome& outcome, const TSrsLanguage& lang)
{
    switch (outcome.Status) {
    case TUninstallStatus::Removed: {
        QString text = FormatText(lang.UninstallPromptRemoved(), outcome.Check.Folder);
        if (!outcome.LeftOthers.isEmpty())
            text += QStringLiteral("\n\n")
                    + FormatText(lang.UninstallPromptLeftOthers(), outcome.LeftOthers.size(), outcome.Check.Folder,
                                 Listed(outcome.LeftOthers));
        return text;
    }
    case TUninstallStatus::Incomplete:
        return FormatText(lang.UninstallPromptLeftBehind(), Listed(outcome.LeftBehind));
    case TUninstallStatus::Busy:
        return FormatText(lang.UninstallPromptBusy(), outcome.Check.Folder);
    case TUninstallStatus::Stopped:
        return QString();
    case TUninstallStatus::Refused:
        break;
    }
    QString reason;
    switch (outcome.Check.Refusal) {
    case TUninstallRefusal::UnsafeFolder:
        reason = FormatText(lang.UninstallReasonUnsafeFolder(), outcome.Check.Detail);
        break;
    case TUninstallRefusal::NoProgram:
        reason = FormatText(lang.UninstallReasonNoProgram(), outcome.Check.Detail);
        break;
    case TUninstallRefusal::NoRecord:
        reason = FormatText(lang.UninstallReasonNoRecord(), outcome.Check.Detail);
        break;
    case TUninstallRefusal::RecordElsewhere:
        reason = FormatText(lang.UninstallReasonRecordElsewhere(), outcome.Check.Detail);
        break;
    case TUninstallRefusal::ForAnotherUser:
        reason = FormatText(lang.UninstallReasonForAnotherUser(), outcome.Check.Detail);
        break;
    case TUninstallRefusal::None:
        break;
    }
    return FormatText(lang.UninstallPromptRefused(), reason);
}

TUninstallPreflight PreflightUninstall(const QString& programDir, const QString& title)
{
    TUninstallPreflight preflight;
    preflight.Check = CheckUninstall(programDir, title);
    if (!preflight.Check.Allowed())
        return preflight;
    preflight.Busy = TFolderLock::IsHeld(preflight.Check.Folder);
    if (!preflight.Busy)
        preflight.Running = FindRunningProgram(preflight.Check.Folder);
    return preflight;
}

TUninstaller::TUninstaller(const QString& programDir, const QString& title, int closeWaitMs)
    : m_strProgramDir(programDir), m_strTitle(title), m_CloseWaitMs(closeWaitMs)
{
}

TUninstallOutcome TUninstaller::Run()
{
    TUninstallOutcome out;
    out.Check = CheckUninstall(m_strProgramDir, m_strTitle);
    if (!out.Check.Allowed()) {
        out.Status = TUninstallStatus::Refused;
        return out;
    }
    const QString folder = out.Check.Folder;
    // A second removal (or an installation) of the folder at the same time would remove
    // what the other one still works with.
    TFolderLock lock(folder);
    if (!lock.TryLock()) {
        out.Status = TUninstallStatus::Busy;
        return out;
    }
    auto stopped = [&] {
        if (!m_bStop)
            return false;
        out.Status = TUninstallStatus::Stopped;
        return true;
    };
    if (stopped())
        return out;

    // Only the Kestro of this folder, and only this user's: asked to close, so it ends
    // its steps and its adb children itself; ended at once only when it hangs.
    const TEndResult ended = EndProcessesRunning(
        folder + layout::KestroProgram(), m_CloseWaitMs, kKillWaitMs,
        [this] {
            if (m_OnPhase)
                m_OnPhase(TUninstallPhase::WaitingForProgram);
        },
        &m_bStop);
    out.EndedPrograms = ended.Asked;
    out.KilledPrograms = ended.Killed;
    if (ended.Asked > 0 && m_OnPhase)
        m_OnPhase(TUninstallPhase::Removing);
    if (stopped())
        return out;

    std::optional<TInstallList> read = ReadInstallList(folder);
    const TInstallList list = read ? *read : LayoutInstallList(folder);
    if (!read && !WriteList(folder, list)) {
        out.LeftBehind.append(folder + InstallListName());
        out.Status = TUninstallStatus::Incomplete;
        return out;
    }
    const std::optional<quint64> device = platform::FileSystemIdOf(folder);
    if (!device) {
        out.LeftBehind.append(folder);
        out.Status = TUninstallStatus::Incomplete;
        return out;
    }

    // The folders the program owns, with everything in it: the data, the library (also
    // under the name the operator may have given it since) and the installers' work
    // folders left by a run that never ended.
    QStringList owned = list.Paths(TListedKind::Owned);
    const QString library = TConfig(folder).Text(TSettingKey::PathName);
    if (IsOwnedFolderName(library) && !owned.contains(library))
        owned.append(library);
    owned += QDir(folder).entryList({TInstallJournal::WorkFolderPrefix() + QLatin1Char('*')},
                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    TRemoval removal;
    for (const QString& name : owned)
        RemoveTree(folder + name, *device, removal);
    if (stopped())
        return out;

    // The files Setup put there; this program and the list stay until the end.
    const QStringList keptToLast = {layout::UninstallProgram(), InstallListName()};
    for (const QString& rel : DeepestFirst(list.Paths(TListedKind::File))) {
        const QString path = folder + rel;
        // A link put where one of the installation's folders was leads elsewhere: nothing
        // is removed through it.
        if (keptToLast.contains(rel) || !LiesInside(folder, rel))
            continue;
        const TEntryType type = EntryTypeOf(path);
        // A folder where Setup wrote a file is the operator's now.
        if (type == TEntryType::None || type == TEntryType::Folder)
            continue;
        if (platform::FileSystemIdOf(path) != device) {
            removal.Kept.append(path);
            continue;
        }
        QString error;
        if (!RemoveEntry(path, &error))
            removal.Failed.append(path);
    }
    // The folders Setup made, when nothing else is in them.
    for (const QString& rel : DeepestFirst(list.Paths(TListedKind::Folder))) {
        const QString path = folder + rel;
        if (rel != QLatin1String(".") && LiesInside(folder, rel) && IsEmptyFolder(path) && !QDir().rmdir(path))
            removal.Failed.append(path);
    }
    out.LeftBehind = removal.Failed;
    if (!out.LeftBehind.isEmpty()) {
        out.Status = TUninstallStatus::Incomplete;
        return out;
    }
    if (stopped())
        return out;

    for (const platform::TUninstallRecord& record : out.Check.Records)
        out.LeftBehind += platform::RemoveLaunchers(LauncherNameOf(record));
    for (const QString& rel : keptToLast) {
        QString error;
        if (!RemoveEntry(folder + rel, &error))
            out.LeftBehind.append(folder + rel);
    }
    if (!out.LeftBehind.isEmpty()) {
        out.Status = TUninstallStatus::Incomplete;
        return out;
    }
    // The folder itself only when Setup made it and nothing else is in it.
    if (list.MadeInstallFolder() && IsEmptyFolder(folder.chopped(1)))
        QDir().rmdir(folder);

    // The record last: until it goes, the removal can be run again.
    for (const platform::TUninstallRecord& record : out.Check.Records) {
        if (!platform::RemoveUninstallRecord(record))
            out.LeftBehind.append(record.File);
    }
    if (EntryTypeOf(folder.chopped(1)) == TEntryType::Folder) {
        out.LeftOthers =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    out.Status = out.LeftBehind.isEmpty() ? TUninstallStatus::Removed : TUninstallStatus::Incomplete;
    return out;
}
