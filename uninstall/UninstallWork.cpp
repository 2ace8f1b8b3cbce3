#include "UninstallWork.h"

#include "Config.h"
#include "InstallLayout.h"
#include "RunningPrograms.h"
#include "SrsLanguage.h"
#include "UninstallTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

// Time the ended Kestro processes get to disappear before their files are removed.
constexpr int kEndProgramTimeoutMs = 10000;
// A notice lists at most this many files that stayed.
constexpr int kMaxListed = 20;

QString Canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool NamesFolder(const platform::TUninstallRecord& record, const QString& folder)
{
    const QString location = Canonical(record.InstallLocation);
    const QString uninstaller = Canonical(record.UninstallString);
    return !location.isEmpty() && location + QLatin1Char('/') == folder
           && uninstaller == folder + layout::UninstallProgram();
}

QStringList Remaining(const QString& folder)
{
    QStringList left;
    if (!QFileInfo::exists(folder))
        return left;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && left.size() < kMaxListed) {
        const QString path = it.next();
        if (!it.fileInfo().isDir() || it.fileInfo().isSymLink())
            left.append(path);
    }
    if (left.isEmpty())
        left.append(folder);
    return left;
}

} // namespace

QString InstalledTitle(const QString& programDir)
{
    TSrsLanguage lang(programDir);
    lang.SetLanguage(TConfig(programDir).Language());
    return lang.SystemTitle();
}

TUninstallCheck CheckUninstall(const QString& programDir, const QString& title)
{
    TUninstallCheck check;
    const QString canonical = Canonical(programDir);
    check.Folder = canonical.isEmpty() ? programDir : canonical;
    if (!check.Folder.endsWith(QLatin1Char('/')))
        check.Folder += QLatin1Char('/');
    check.Detail = check.Folder;
    if (canonical.isEmpty()) {
        check.Refusal = TUninstallRefusal::NoProgram;
        return check;
    }
    const QString home = Canonical(QDir::homePath());
    if (check.Folder == QLatin1String("/") || canonical == home || home.startsWith(check.Folder)) {
        check.Refusal = TUninstallRefusal::UnsafeFolder;
        return check;
    }
    if (!QFileInfo(check.Folder + layout::KestroProgram()).isFile()
        || !QFileInfo(check.Folder + layout::UninstallProgram()).isFile()) {
        check.Refusal = TUninstallRefusal::NoProgram;
        return check;
    }
    const auto filed = platform::ReadUninstallRecord(title);
    if (filed && NamesFolder(*filed, check.Folder)) {
        check.Record = *filed;
        return check;
    }
    for (const platform::TUninstallRecord& record : platform::ReadUninstallRecords()) {
        if (NamesFolder(record, check.Folder)) {
            check.Record = record;
            return check;
        }
    }
    if (filed) {
        check.Refusal = TUninstallRefusal::RecordElsewhere;
        check.Detail = filed->InstallLocation;
    } else {
        check.Refusal = TUninstallRefusal::NoRecord;
        check.Detail = title;
    }
    return check;
}

int ExitCodeOf(TUninstallStatus status)
{
    switch (status) {
    case TUninstallStatus::Removed: return 0;
    case TUninstallStatus::Refused: return 2;
    case TUninstallStatus::Incomplete: return 3;
    case TUninstallStatus::Stopped: return 6;
    }
    return 2;
}

QString OutcomeText(const TUninstallOutcome& outcome, const TSrsLanguage& lang)
{
    switch (outcome.Status) {
    case TUninstallStatus::Removed:
        return FormatText(uninstalltext::PromptRemoved(lang), outcome.Check.Folder);
    case TUninstallStatus::Incomplete:
        return FormatText(uninstalltext::PromptLeftBehind(lang), outcome.LeftBehind.join(QLatin1Char('\n')));
    case TUninstallStatus::Stopped:
        return QString();
    case TUninstallStatus::Refused:
        break;
    }
    QString reason;
    switch (outcome.Check.Refusal) {
    case TUninstallRefusal::UnsafeFolder:
        reason = FormatText(uninstalltext::ReasonUnsafeFolder(lang), outcome.Check.Detail);
        break;
    case TUninstallRefusal::NoProgram:
        reason = FormatText(uninstalltext::ReasonNoProgram(lang), outcome.Check.Detail);
        break;
    case TUninstallRefusal::NoRecord:
        reason = FormatText(uninstalltext::ReasonNoRecord(lang), outcome.Check.Detail);
        break;
    case TUninstallRefusal::RecordElsewhere:
        reason = FormatText(uninstalltext::ReasonRecordElsewhere(lang), outcome.Check.Detail);
        break;
    case TUninstallRefusal::None:
        break;
    }
    return FormatText(uninstalltext::PromptRefused(lang), reason);
}

TUninstaller::TUninstaller(const QString& programDir, const QString& title)
    : m_strProgramDir(programDir), m_strTitle(title)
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
    auto stopped = [&] {
        if (!m_bStop)
            return false;
        out.Status = TUninstallStatus::Stopped;
        return true;
    };
    if (stopped())
        return out;

    // Only the Kestro of this folder, and only this user's.
    out.EndedPrograms = EndProcessesRunning(folder + layout::KestroProgram(), kEndProgramTimeoutMs);
    if (stopped())
        return out;

    const QString filedAs = out.Check.Record.DisplayName;
    out.LeftBehind += platform::RemoveLaunchers(filedAs);
    if (!platform::RemoveUninstallRecord(filedAs))
        out.LeftBehind.append(platform::UninstallRecordFile(filedAs));
    if (stopped())
        return out;

    // Links inside the folder (tools/) are removed, never what they point to.
    QDir(folder).removeRecursively();
    out.LeftBehind += Remaining(folder);
    out.Status = out.LeftBehind.isEmpty() ? TUninstallStatus::Removed : TUninstallStatus::Incomplete;
    return out;
}
