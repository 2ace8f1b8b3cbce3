#include "InstallWork.h"

#include "Config.h"
#include "DesktopShell.h"
#include "InstallLayout.h"
#include "Prerequisites.h"
#include "RunningPrograms.h"
#include "SetupFiles.h"
#include "SrsFunction.h"
#include "UiStyle.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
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

// Time a running Kestro of the target folder gets to disappear after being ended.
constexpr int kEndProgramTimeoutMs = 10000;
// Unpacking the tools archive (a few links) takes well under a second; the limit
// only matters when tar hangs.
constexpr int kTarTimeoutMs = 5 * 60 * 1000;

// Tools below tools/ and whether Kestro can do without them.
struct TTool
{
    const char* Name;
    bool Optional;
};
const TTool kTools[] = {{"adb", false}, {"aapt", false}, {"7z", false}, {"scrcpy", true}};

// Sizes of the application icon written into the icon theme (0: the SVG itself).
const int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

QString CleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// The path as the system would resolve it where it exists; its existing part
// resolved and the rest appended where it does not.
QString ResolvedPath(const QString& path)
{
    QString rest;
    QFileInfo info(CleanAbsolute(path));
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return CleanAbsolute(path);
        rest = QLatin1Char('/') + info.fileName() + rest;
        info = QFileInfo(parent);
    }
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? info.absoluteFilePath() : canonical) + rest);
}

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

} // namespace

int ExitCodeOf(TInstallStatus status)
{
    switch (status) {
    case TInstallStatus::Installed: return 0;
    case TInstallStatus::PayloadDamaged: return 2;
    case TInstallStatus::MissingPackages: return 3;
    case TInstallStatus::UnsafeFolder:
    case TInstallStatus::FolderInUse:
    case TInstallStatus::PathError: return 4;
    case TInstallStatus::Failed: return 5;
    case TInstallStatus::Stopped: return 6;
    }
    return 5;
}

bool HoldsInstallation(const QString& installDir)
{
    const QDir dir(installDir);
    return QFileInfo(dir.filePath(layout::KestroProgram())).isFile()
           || QFileInfo(dir.filePath(layout::UninstallProgram())).isFile();
}

TInstallStatus CheckInstallFolder(const QString& installDir)
{
    if (installDir.isEmpty() || !QDir::isAbsolutePath(installDir) || HasControlCharacter(installDir))
        return TInstallStatus::PathError;
    const QString target = ResolvedPath(installDir);
    const QString home = ResolvedPath(QDir::homePath());
    // The uninstaller removes the whole folder again: never "/", the home folder or
    // a folder the home folder lies in.
    if (target == QLatin1String("/") || target == home || home.startsWith(target + QLatin1Char('/')))
        return TInstallStatus::UnsafeFolder;
    const QFileInfo info(target);
    if (info.exists() && !info.isDir())
        return TInstallStatus::PathError;
    if (info.isDir()) {
        const bool empty = QDir(target).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        if (!empty && !HoldsInstallation(target))
            return TInstallStatus::FolderInUse;
    }
    return TInstallStatus::Installed;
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

bool TInstaller::CopyFromSource(const QString& name, const QString& dest, bool executable, QString* error)
{
    return CopyFileAtomically(m_Plan.SourceDir + name, m_Plan.InstallDir + dest, executable, error);
}

TInstallOutcome TInstaller::Run()
{
    TInstallOutcome out;
    const QString dir = m_Plan.InstallDir;
    out.Detail = dir;
    auto stopped = [&] {
        if (!m_bStop)
            return false;
        out.Status = TInstallStatus::Stopped;
        return true;
    };

    // Nothing is written before the folder and the machine have been checked.
    const TInstallStatus folder = CheckInstallFolder(dir);
    if (folder != TInstallStatus::Installed) {
        out.Status = folder;
        return out;
    }
    const TPrerequisites prerequisites = CheckPrerequisites(m_Plan.SourceDir + layout::KestroProgram());
    if (!prerequisites.IsComplete()) {
        out.Status = TInstallStatus::MissingPackages;
        out.Packages = prerequisites.Packages;
        out.Detail = (prerequisites.MissingPrograms + prerequisites.MissingLibraries + prerequisites.MissingPlugins)
                         .join(QLatin1String(", "));
        return out;
    }
    if (stopped())
        return out;

    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) {
        out.Status = TInstallStatus::PathError;
        return out;
    }

    // A Kestro still running from this folder would keep the old program and work on
    // the database the new one opens.
    EndProcessesRunning(dir + layout::KestroProgram(), kEndProgramTimeoutMs);

    QString error;
    auto failed = [&](const QString& why) {
        out.Status = TInstallStatus::Failed;
        out.Detail = why;
        return out;
    };
    // The operator's configuration stays; only the language chosen here is set in it.
    if (!QFileInfo::exists(dir + layout::ConfigFile())
        && !CopyFromSource(layout::ConfigFile(), layout::ConfigFile(), false, &error))
        return failed(error);
    if (!TConfig(dir).SetLanguage(m_Plan.Language))
        out.Warnings.append(QStringLiteral("cannot set the language in %1").arg(dir + layout::ConfigFile()));
    for (const QString& name : {layout::LanguageCnFile(), layout::LanguageEnFile(), layout::LicenseFile()}) {
        if (!CopyFromSource(name, name, false, &error))
            return failed(error);
    }
    if (stopped())
        return out;
    for (const QString& name : {layout::KestroProgram(), layout::UninstallProgram()}) {
        if (!CopyFromSource(name, name, true, &error))
            return failed(error);
    }
    // The library database holds the operator's apps, groups, numbers and password.
    if (!QFileInfo::exists(dir + layout::DatabaseFile())
        && !CopyFromSource(layout::PayloadDatabase(), layout::DatabaseFile(), false, &error))
        return failed(error);
    if (stopped())
        return out;

    out.Warnings += UnpackTools();
    if (stopped())
        return out;
    out.Warnings += LinkTools();
    if (stopped())
        return out;

    out.Warnings += WriteLaunchers();
    platform::TUninstallRecord record;
    record.DisplayName = m_Plan.Title;
    record.UninstallString = dir + layout::UninstallProgram();
    record.Publisher = layout::Publisher();
    record.InstallLocation = dir;
    record.DisplayVersion = m_Plan.Version;
    if (!platform::WriteUninstallRecord(record))
        out.Warnings.append(QStringLiteral("cannot write the uninstall record %1")
                                .arg(platform::UninstallRecordFile(m_Plan.Title)));
    if (stopped())
        return out;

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

QStringList TInstaller::UnpackTools()
{
    const QString archive = m_Plan.SourceDir + layout::PayloadToolsArchive();
    // Ownership as the archive says only matters to root, and there it would hand
    // the files to whoever built the archive.
    const QString output = RunCommand(m_strTar,
                                      {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), m_Plan.InstallDir,
                                       QStringLiteral("--no-same-owner")},
                                      kTarTimeoutMs)
                               .trimmed();
    if (!output.isEmpty() && !m_bStop)
        return {QStringLiteral("tar: %1").arg(output)};
    return {};
}

QStringList TInstaller::LinkTools()
{
    QStringList warnings;
    const QString toolsDir = m_Plan.InstallDir + layout::ToolsDir();
    QDir().mkpath(toolsDir);
    const QString ownTools = ResolvedPath(toolsDir);
    for (const TTool& tool : kTools) {
        const QString name = QString::fromLatin1(tool.Name);
        const QString entry = toolsDir + name;
        // The system's program, never one below this installation (PATH may name it).
        QString system;
        for (const QString& dir : qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            if (ResolvedPath(dir) == ownTools)
                continue;
            system = QStandardPaths::findExecutable(name, {dir});
            if (!system.isEmpty())
                break;
        }
        const QFileInfo current(entry);
        if (system.isEmpty()) {
            // Kestro uses the one on PATH when tools/ has none; a dangling link would hide that.
            if (current.isSymLink() || current.exists())
                QFile::remove(entry);
            if (!tool.Optional)
                warnings.append(QStringLiteral("%1 was not found").arg(name));
            continue;
        }
        if (current.isSymLink() && current.canonicalFilePath() == QFileInfo(system).canonicalFilePath())
            continue;
        if (current.isSymLink() || current.exists())
            QFile::remove(entry);
        if (QFile::link(system, entry))
            continue;
        // A file system without links (a FAT-formatted stick): a copy of the program.
        QString error;
        if (!CopyFileAtomically(QFileInfo(system).canonicalFilePath(), entry, true, &error))
            warnings.append(error);
    }
    return warnings;
}

QStringList TInstaller::WriteLaunchers()
{
    const QString dir = m_Plan.InstallDir;
    platform::TLauncherSet set;
    set.Title = m_Plan.Title;
    set.Icons = RenderAppIcons();
    set.Desktop = {m_Plan.Title, dir + layout::KestroProgram(), dir, QString()};
    set.MenuItems.append({m_Plan.Title, dir + layout::KestroProgram(), dir, QString()});
    const QString usbView = QStandardPaths::findExecutable(QStringLiteral("usbview"));
    if (!usbView.isEmpty())
        set.MenuItems.append({QStringLiteral("UsbView"), usbView, QString(), QStringLiteral("usbview")});
    set.MenuItems.append({m_Plan.UninstallName, dir + layout::UninstallProgram(), dir, QString()});
    QString error;
    if (!platform::InstallLaunchers(set, &error))
        return {error};
    return {};
}
