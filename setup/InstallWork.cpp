#include "setup/InstallWork.h"

#include "foundation/Config.h"
#include "platform/DesktopShell.h"
#include "setup/FolderLock.h"
#include "setup/FolderPaths.h"
#include "setup/InstallJournal.h"
#include "setup/InstallLayout.h"
#include "setup/InstallList.h"
#include "setup/Installations.h"
#include "setup/Prerequisites.h"
#include "foundation/RunCommand.h"
#include "setup/RunningPrograms.h"
#include "setup/SetupFiles.h"
#include "ui/UiStyle.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSvgRenderer>

// The program's icon is one of the compiled-in pictures of the user interface; a
// silent installation has no window that would have registered them.
static void InitIconResources()
{
    static const bool bDone = [] {
        Q_INIT_RESOURCE(kestro);
        return true;
    }();
    Q_UNUSED(bDone);
}

namespace {

// Time a running Kestro of the target folder gets to disappear once it is ended at once.
constexpr int kKillWaitMs = 10000;
// Unpacking the tools archive (a few links) takes well under a second; the limit
// only matters when tar hangs.
constexpr int kTarTimeoutMs = 5 * 60 * 1000;

// The tool Kestro can do without (remote control is then not offered).
const QString kOptionalTool = QStringLiteral("scrcpy");

// Sizes of the application icon written into the icon theme (0: the SVG itself).
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

bool HasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QList<platform::TAppIcon> RenderAppIcons()
{
    QList<platform::TAppIcon> icons;
    InitIconResources();
    const QString resource = UiIconResource(TUiIcon::AppWindow);
    QFile svg(resource);
    if (!svg.open(QIODevice::ReadOnly))
        return icons;
    const QByteArray svgData = svg.readAll();
    QSvgRenderer renderer(svgData);
    if (!renderer.isValid())
        return icons;
    for (const int size : kIconSizes) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        icons.append({size, png});
    }
    icons.append({0, svgData});
    return icons;
}

// Files outside the installation folder (launchers, records) as they were before the
// installation, to put back when it is taken back.
class TOutsideFiles
{
public:
    // Remembers the files as they are now (missing ones as missing), each once.
    void Before(const QStringList& files)
    {
        for (const QString& file : files) {
            if (m_Files.contains(file))
                continue;
            TKept kept;
            QFile in(file);
            kept.Existed = EntryTypeOf(file) == TEntryType::File && in.open(QIODevice::ReadOnly);
            if (kept.Existed) {
                kept.Data = in.readAll();
                kept.Permissions = in.permissions();
            }
            m_Files.insert(file, kept);
        }
    }
    // Files that appeared since: they go on a restore.
    void After(const QStringList& files)
    {
        for (const QString& file : files) {
            if (!m_Files.contains(file))
                m_Files.insert(file, TKept{});
        }
    }

    void Restore()
    {
        for (auto it = m_Files.cbegin(); it != m_Files.cend(); ++it) {
            if (!it->Existed) {
                QFile::remove(it.key());
                continue;
            }
            QDir().mkpath(QFileInfo(it.key()).absolutePath());
            QSaveFile out(it.key());
            if (out.open(QIODevice::WriteOnly) && out.write(it->Data) == it->Data.size() && out.commit())
                QFile::setPermissions(it.key(), it->Permissions);
        }
        m_Files.clear();
    }

private:
    struct TKept
    {
        bool Existed = false;
        QByteArray Data;
        QFileDevice::Permissions Permissions;
    };
    QMap<QString, TKept> m_Files;
};

// The system's program name, never one below ownTools (PATH may name it).
QString SystemTool(const QString& name, const QString& ownTools)
{
    for (const QString& dir : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (ResolvedPath(dir) == ownTools)
            continue;
        const QString found = QStandardPaths::findExecutable(name, {dir});
        if (!found.isEmpty())
            return found;
    }
    return QString();
}

// Unpacks the tools archive beside the folder and puts its members in; then points
// tools/ at the tools this machine has. kept: the links that pointed there already.
// False with the reason in error when something could not be put in (or on a stop).
bool PutTools(const TInstallPlan& plan, const QString& tar, const QString& dir, const std::atomic<bool>& stop,
              TInstallJournal& journal, QStringList& warnings, QStringList& kept, QString* error)
{
    const QString stage = journal.StagePath(QStringLiteral("tools-archive"));
    QDir().mkpath(stage);
    // Ownership as the archive says only matters to root, and there it would hand the
    // files to whoever built the archive.
    const QString output = RunCommand(tar,
                                      {QStringLiteral("-xzf"), plan.SourceDir + layout::PayloadToolsArchive(),
                                       QStringLiteral("-C"), stage, QStringLiteral("--no-same-owner")},
                                      kTarTimeoutMs)
                               .trimmed();
    if (stop)
        return false;
    if (!output.isEmpty())
        warnings.append(QStringLiteral("tar: %1").arg(output));
    QStringList members;
    QDirIterator it(stage, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (EntryTypeOf(path) != TEntryType::Folder)
            members.append(path.mid(stage.size() + 1));
    }
    const QString toolsRel = layout::ToolsDir().chopped(1);
    for (const QString& member : members) {
        const bool tool =
            QFileInfo(member).path() == toolsRel && layout::ToolNames().contains(QFileInfo(member).fileName());
        if (!tool && !journal.Place(member, stage + QLatin1Char('/') + member, error))
            return false;
    }
    if (!journal.EnsureFolder(toolsRel, error))
        return false;
    const QString ownTools = ResolvedPath(dir + toolsRel);
    for (const QString& name : layout::ToolNames()) {
        const QString rel = toolsRel + QLatin1Char('/') + name;
        const QString system = SystemTool(name, ownTools);
        if (system.isEmpty()) {
            // Kestro uses the one on PATH when tools/ has none; a dangling link would hide that.
            if (!journal.Remove(rel, error))
                return false;
            if (name != kOptionalTool)
                warnings.append(QStringLiteral("%1 was not found").arg(name));
            continue;
        }
        const QFileInfo current(dir + rel);
        if (current.isSymLink() && current.canonicalFilePath() == QFileInfo(system).canonicalFilePath()) {
            kept.append(rel);
            continue;
        }
        const QString staged = journal.StagePath(name);
        // A file system without links (a FAT-formatted stick): a copy of the program.
        QString copyError;
        if (!QFile::link(system, staged)
            && !CopyFileAtomically(QFileInfo(system).canonicalFilePath(), staged, true, &copyError)) {
            warnings.append(copyError);
            continue;
        }
        if (!journal.Place(rel, staged, error))
            return false;
    }
    return true;
}

// Writes the launchers of the installation in dir and returns the name they are filed
// under: an update keeps its launchers' name, a second copy beside another
// installation gets names of its own. What they replace is remembered in outside.
QString PutLaunchers(const TInstallPlan& plan, const QString& dir,
                     const QList<platform::TUninstallRecord>& earlierRecords, TOutsideFiles& outside,
                     QStringList& warnings)
{
    const QString launcherName = LauncherNameFor(plan.Title, dir);
    const QString shownTitle = ShownTitleFor(plan.Title, launcherName, dir);
    for (const platform::TUninstallRecord& record : earlierRecords) {
        const QString former = record.Launchers.isEmpty() ? record.DisplayName : record.Launchers;
        if (former != launcherName) {
            outside.Before(platform::LauncherFiles(former));
            platform::RemoveLaunchers(former);
        }
    }
    outside.Before(platform::LauncherFiles(launcherName));
    platform::TLauncherSet set;
    set.Title = shownTitle;
    set.FileName = launcherName;
    set.Icons = RenderAppIcons();
    set.Desktop = {shownTitle, dir + layout::KestroProgram(), dir, QString()};
    set.MenuItems.append({shownTitle, dir + layout::KestroProgram(), dir, QString()});
    const QString usbView = QStandardPaths::findExecutable(QStringLiteral("usbview"));
    if (!usbView.isEmpty())
        set.MenuItems.append({QStringLiteral("UsbView"), usbView, QString(), QStringLiteral("usbview")});
    set.MenuItems.append(
        {plan.UninstallWord + QLatin1Char(' ') + shownTitle, dir + layout::UninstallProgram(), dir, QString()});
    QString error;
    if (!platform::InstallLaunchers(set, &error))
        warnings.append(error);
    outside.After(platform::LauncherFiles(launcherName));
    return launcherName;
}

// What is the installation's: what was put in now, what an earlier installation put in
// and is still there, and the folders the program owns.
TInstallList InstalledList(const QString& dir, const TInstallJournal& journal, const QStringList& kept,
                           const std::optional<TInstallList>& earlier)
{
    TInstallList list;
    if (journal.MadeInstallFolder() || (earlier && earlier->MadeInstallFolder()))
        list.Add(TListedKind::Folder, QStringLiteral("."));
    for (const QString& folder : journal.MadeFolders())
        list.Add(TListedKind::Folder, folder);
    for (const QString& file : journal.PlacedPaths() + kept)
        list.Add(TListedKind::File, file);
    list.Add(TListedKind::Owned, layout::DataDir());
    const QString library = TConfig(dir).Text(TSettingKey::PathName);
    if (IsOwnedFolderName(library))
        list.Add(TListedKind::Owned, library);
    if (earlier) {
        for (const TListedEntry& entry : earlier->Entries) {
            if (entry.Path != QLatin1String(".") && EntryTypeOf(dir + entry.Path) != TEntryType::None)
                list.Add(entry.Kind, entry.Path);
        }
    }
    return list;
}

}  // namespace

int ExitCodeOf(TInstallStatus status)
{
    switch (status) {
    case TInstallStatus::Installed:
        return 0;
    case TInstallStatus::PayloadDamaged:
        return 2;
    case TInstallStatus::MissingPackages:
        return 3;
    case TInstallStatus::UnsafeFolder:
    case TInstallStatus::FolderInUse:
    case TInstallStatus::PathError:
        return 4;
    case TInstallStatus::Failed:
        return 5;
    case TInstallStatus::Stopped:
        return 6;
    case TInstallStatus::Busy:
        return 8;
    }
    return 5;
}

TInstallStatus CheckInstallFolder(const QString& installDir)
{
    if (installDir.isEmpty() || !QDir::isAbsolutePath(installDir) || HasControlCharacter(installDir))
        return TInstallStatus::PathError;
    const QString target = ResolvedPath(installDir);
    const QString home = ResolvedPath(QDir::homePath());
    // Never "/", the home folder or a folder the home folder lies in.
    if (target == QLatin1String("/") || target == home || home.startsWith(target + QLatin1Char('/')))
        return TInstallStatus::UnsafeFolder;
    const QFileInfo info(target);
    if (info.exists() && !info.isDir())
        return TInstallStatus::PathError;
    // A folder that holds anything is used only when it is an earlier installation: its
    // list tells what is the installation's, everything else the operator's.
    if (info.isDir() && !IsEmptyFolder(target) && !IsInstallation(target))
        return TInstallStatus::FolderInUse;
    return TInstallStatus::Installed;
}

TInstallPreflight PreflightInstall(const QString& installDir)
{
    TInstallPreflight preflight;
    preflight.Folder = CheckInstallFolder(installDir);
    if (preflight.Folder != TInstallStatus::Installed)
        return preflight;
    const QString dir = ResolvedFolder(installDir);
    preflight.Busy = TFolderLock::IsHeld(dir);
    preflight.IsUpdate = IsInstallation(dir);
    for (const TInstallation& installation : FindInstallations()) {
        if (installation.Folder != dir)
            preflight.Others.append(installation);
    }
    preflight.Running = FindRunningProgram(dir);
    return preflight;
}

TInstaller::TInstaller(TInstallPlan plan)
    : m_Plan(std::move(plan)), m_strTar(QStandardPaths::findExecutable(QStringLiteral("tar")))
{
    if (!m_Plan.InstallDir.endsWith(QLatin1Char('/')))
        m_Plan.InstallDir += QLatin1Char('/');
    if (!m_Plan.SourceDir.endsWith(QLatin1Char('/')))
        m_Plan.SourceDir += QLatin1Char('/');
}

void TInstaller::Stop()
{
    m_bStop = true;
    if (!m_strTar.isEmpty())
        KillRunningChildren(m_strTar);
}

TInstallOutcome TInstaller::Run()
{
    TInstallOutcome out;
    out.Detail = m_Plan.InstallDir;

    // Nothing is written before the folder and the machine have been checked.
    const TInstallStatus folderStatus = CheckInstallFolder(m_Plan.InstallDir);
    if (folderStatus != TInstallStatus::Installed) {
        out.Status = folderStatus;
        return out;
    }
    const QString dir = ResolvedFolder(m_Plan.InstallDir);
    out.Detail = dir;
    const TPrerequisites prerequisites = CheckPrerequisites(m_Plan.SourceDir + layout::KestroProgram());
    if (!prerequisites.IsComplete()) {
        out.Status = TInstallStatus::MissingPackages;
        out.Packages = prerequisites.Packages;
        out.Detail = (prerequisites.MissingPrograms + prerequisites.MissingLibraries + prerequisites.MissingPlugins)
                         .join(QLatin1String(", "));
        return out;
    }
    if (m_bStop) {
        out.Status = TInstallStatus::Stopped;
        return out;
    }
    TFolderLock lock(dir);
    if (!lock.TryLock()) {
        out.Status = TInstallStatus::Busy;
        return out;
    }

    // What an earlier installation in the folder holds: its own list, or the known
    // layout of one made before Setup kept lists.
    const QList<platform::TUninstallRecord> earlierRecords = RecordsNaming(dir);
    std::optional<TInstallList> earlier = ReadInstallList(dir);
    if (!earlier && IsInstallation(dir))
        earlier = LayoutInstallList(dir);

    // From here on everything written is taken back unless the installation completes.
    TInstallJournal journal(dir);
    TOutsideFiles outside;
    QString error;
    auto takeBack = [&](TInstallStatus status, const QString& detail) {
        outside.Restore();
        journal.Rollback();
        out.Status = status;
        out.Detail = detail;
        out.Warnings.clear();
        return out;
    };
    auto stopped = [&] { return m_bStop.load(); };

    if (!journal.CreateInstallFolder(&error))
        return takeBack(TInstallStatus::PathError, error);

    // A Kestro still running from this folder would keep the old program and work on the
    // database the new one opens. It is asked to close, as at the end of the session,
    // and ended at once only when it has not closed in time.
    const TEndResult ended = EndProcessesRunning(
        dir + layout::KestroProgram(), m_Plan.CloseWaitMs, kKillWaitMs,
        [this] {
            if (m_OnPhase)
                m_OnPhase(TInstallPhase::WaitingForProgram);
        },
        &m_bStop);
    if (ended.Asked > 0 && m_OnPhase)
        m_OnPhase(TInstallPhase::Installing);
    if (stopped())
        return takeBack(TInstallStatus::Stopped, dir);
    if (!journal.Begin(&error))
        return takeBack(TInstallStatus::Failed, error);

    // The operator's configuration stays; only the language chosen here is set in it.
    const QString configStage = journal.StagePath(QStringLiteral("config")) + QLatin1Char('/');
    const QString configSource = EntryTypeOf(dir + layout::ConfigFile()) == TEntryType::None
                                     ? m_Plan.SourceDir + layout::ConfigFile()
                                     : dir + layout::ConfigFile();
    if (!QDir().mkpath(configStage) || !QFile::copy(configSource, configStage + layout::ConfigFile()))
        return takeBack(TInstallStatus::Failed, QStringLiteral("cannot read %1").arg(configSource));
    if (!TConfig(configStage).SetLanguage(m_Plan.Language))
        out.Warnings.append(QStringLiteral("cannot set the language in %1").arg(dir + layout::ConfigFile()));
    if (!journal.Place(layout::ConfigFile(), configStage + layout::ConfigFile(), &error))
        return takeBack(TInstallStatus::Failed, error);
    for (const QString& name : {layout::LanguageCnFile(), layout::LanguageEnFile(), layout::LicenseFile()}) {
        if (!journal.CopyFile(name, m_Plan.SourceDir + name, false, &error))
            return takeBack(TInstallStatus::Failed, error);
    }
    if (stopped())
        return takeBack(TInstallStatus::Stopped, dir);
    for (const QString& name : {layout::KestroProgram(), layout::UninstallProgram()}) {
        if (!journal.CopyFile(name, m_Plan.SourceDir + name, true, &error))
            return takeBack(TInstallStatus::Failed, error);
    }
    // The library database holds the operator's apps, groups, numbers and password.
    if (EntryTypeOf(dir + layout::DatabaseFile()) == TEntryType::None
        && !journal.CopyFile(layout::DatabaseFile(), m_Plan.SourceDir + layout::PayloadDatabase(), false, &error))
        return takeBack(TInstallStatus::Failed, error);
    if (stopped())
        return takeBack(TInstallStatus::Stopped, dir);

    // The tools archive, unpacked beside the folder and put in member by member; tools/
    // then points at the tools this machine has.
    QStringList keptTools;
    if (!PutTools(m_Plan, m_strTar, dir, m_bStop, journal, out.Warnings, keptTools, &error) && !stopped())
        return takeBack(TInstallStatus::Failed, error);
    if (stopped())
        return takeBack(TInstallStatus::Stopped, dir);

    const QString launcherName = PutLaunchers(m_Plan, dir, earlierRecords, outside, out.Warnings);
    if (stopped())
        return takeBack(TInstallStatus::Stopped, dir);

    const TInstallList list = InstalledList(dir, journal, keptTools, earlier);
    QByteArray listText = FormatInstallList(list);
    QBuffer listBuffer(&listText);
    listBuffer.open(QIODevice::ReadOnly);
    if (!journal.WriteFile(InstallListName(), listBuffer, false, &error))
        return takeBack(TInstallStatus::Failed, error);

    // The record last: an installation it names is complete.
    platform::TUninstallRecord record;
    record.DisplayName = m_Plan.Title;
    record.UninstallString = dir + layout::UninstallProgram();
    record.Publisher = layout::Publisher();
    record.InstallLocation = dir;
    record.DisplayVersion = m_Plan.Version;
    record.Launchers = launcherName;
    const QString recordFile = platform::UninstallRecordFile(record.DisplayName, dir);
    outside.Before({recordFile});
    for (const platform::TUninstallRecord& former : earlierRecords)
        outside.Before({former.File});
    if (stopped())
        return takeBack(TInstallStatus::Stopped, dir);
    if (!platform::WriteUninstallRecord(record))
        return takeBack(TInstallStatus::Failed, QStringLiteral("cannot write the uninstall record %1").arg(recordFile));
    for (const platform::TUninstallRecord& former : earlierRecords) {
        if (former.File != recordFile)
            platform::RemoveUninstallRecord(former);
    }
    journal.Commit();
    lock.Unlock();

    if (m_Plan.StartProgram) {
        qint64 pid = 0;
        if (QProcess::startDetached(dir + layout::KestroProgram(), {}, dir, &pid))
            out.ProgramPid = pid;
        else
            out.Warnings.append(QStringLiteral("cannot start %1").arg(dir + layout::KestroProgram()));
    }
    out.Status = TInstallStatus::Installed;
    out.Detail = dir;
    return out;
}
