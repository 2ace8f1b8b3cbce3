// Linux implementation of the desktop services an installer needs: XDG desktop
// entries (desktop-entry specification), a menu folder merged into the
// applications menu (menu specification 1.0), icons in the user's hicolor theme,
// and the uninstall record as a small INI file in the per-user data folder.
#include "platform/DesktopShell.h"

#include "platform/Platform.h"

#include "platform/linux/LoaderTrace.h"
#include "platform/linux/FolderPath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The per-user data folder (~/.local/share).
QString DataHome()
{
    return LocalAppDataDir();
}

// The XDG config home, normally ~/.config, with a trailing slash; the menu merge files go below
// it. Falls back to ~/.config when Qt reports no location.
QString ConfigHome()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (dir.isEmpty())
        dir = QDir::homePath() + QStringLiteral("/.config");
    return WithSlash(dir);
}

// ---- Desktop entry texts -----------------------------------------------------------

// A value of type string or localestring: the escapes freedesktop.org's desktop-entry format defines.
QString EscapeValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Only backslash, newline, tab and carriage return are escaped; every other character,
    // non-ASCII included, is copied as it is, so "a\b" becomes "a\\b".
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    // A leading blank would be dropped by readers.
    if (out.startsWith(QLatin1Char(' ')))
        out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

// One program path as the whole Exec value: always in double quotes, with the
// characters the desktop-entry format reserves inside quotes escaped, "%" doubled (field
// codes), and then the value's own escapes (a backslash is written twice again).
QString ExecValue(const QString& program)
{
    QString quoted = QStringLiteral("\"");
    // Example: /a$b%c becomes "/a\$b%%c" here, and EscapeValue then doubles the backslash, giving
    // "/a\\$b%%c" in the file.
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return EscapeValue(quoted);
}

QByteArray LauncherEntry(const TLauncher& launcher)
{
    // Without a WorkDir the entry starts in the program's folder: /opt/Kestro/bin/app gives
    // /opt/Kestro/bin.
    const QString workDir = launcher.WorkDir.isEmpty() ? QFileInfo(launcher.Program).absolutePath() : launcher.WorkDir;
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.0\n");
    text += QStringLiteral("Name=") + EscapeValue(launcher.Name) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + ExecValue(launcher.Program) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + EscapeValue(workDir) + QLatin1Char('\n');
    // InstallLaunchers fills Icon before calling this, so the entries it writes always carry one;
    // another caller with an empty icon gets no Icon line.
    if (!launcher.Icon.isEmpty())
        text += QStringLiteral("Icon=") + EscapeValue(launcher.Icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    return text.toUtf8();
}

// The .directory file that the menu file's <Directory> names, giving the submenu its shown title
// and icon; the Icon line is written even when icon is empty.
QByteArray DirectoryEntry(const QString& title, const QString& icon)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Directory\n"
                                  "Version=1.0\n");
    text += QStringLiteral("Name=") + EscapeValue(title) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + EscapeValue(icon) + QLatin1Char('\n');
    return text.toUtf8();
}

QString XmlEscaped(const QString& text)
{
    // Qt's HTML escaping turns &, <, > and the double quote into entities, which covers what XML
    // reserves in element text.
    return text.toHtmlEscaped();
}

// The menu folder: a submenu of the applications menu that takes exactly our entries.
QByteArray MenuFile(const QString& id, const QStringList& entryIds)
{
    // The outer menu is named Applications so that this file is merged into the applications menu.
    // The inner menu takes its title from <id>.directory, which matches DirectoryFile's name
    // because InstallLaunchers passes the stem as id, and it includes only the listed desktop-file
    // ids.
    QString text = QStringLiteral("<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                                  " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
                                  "<Menu>\n"
                                  "  <Name>Applications</Name>\n"
                                  "  <Menu>\n");
    text += QStringLiteral("    <Name>") + XmlEscaped(id) + QStringLiteral("</Name>\n");
    text += QStringLiteral("    <Directory>") + XmlEscaped(id) + QStringLiteral(".directory</Directory>\n");
    text += QStringLiteral("    <Include>\n");
    for (const QString& entry : entryIds)
        text += QStringLiteral("      <Filename>") + XmlEscaped(entry) + QStringLiteral("</Filename>\n");
    text += QStringLiteral("    </Include>\n  </Menu>\n</Menu>\n");
    return text.toUtf8();
}

// ---- Names of the files ------------------------------------------------------------

// Every file of one title shares this stem; blanks become '-' so that the names
// also serve as desktop-file ids and icon names.
QString Stem(const QString& title)
{
    // Example: "My App" gives "kestro-My-App"; SafeFileName has already replaced any slash and
    // control character.
    QString id = SafeFileName(title);
    id.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("kestro-") + id;
}

QString IconFile(const QString& title, int size)
{
    const QString base = DataHome() + QStringLiteral("icons/hicolor/");
    // Size 0 stands for the scalable SVG icon. Any other size, say 48, gives
    // icons/hicolor/48x48/apps/<stem>.png.
    if (size == 0)
        return base + QStringLiteral("scalable/apps/") + Stem(title) + QStringLiteral(".svg");
    return base + QStringLiteral("%1x%1/apps/").arg(size) + Stem(title) + QStringLiteral(".png");
}

QString DesktopLauncherFile(const QString& title)
{
    // Unlike the other files, the desktop launcher uses SafeFileName without the stem, so "My App"
    // gives "My App.desktop" in the desktop folder.
    return DesktopDir() + SafeFileName(title) + QStringLiteral(".desktop");
}

QString MenuEntryFile(const QString& title, int index)
{
    // Numbers start at 1: index 0 of "My App" gives applications/kestro-My-App-1.desktop.
    return DataHome() + QStringLiteral("applications/") + Stem(title) + QStringLiteral("-%1.desktop").arg(index + 1);
}

// Menu entries of a title already on disk (their number varies: the USB viewer
// entry exists only where the viewer is installed).
QStringList ExistingMenuEntryFiles(const QString& title)
{
    const QDir dir(DataHome() + QStringLiteral("applications"));
    QStringList files;
    const QString pattern = Stem(title) + QStringLiteral("-*.desktop");
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        // Only our own numbered names ("<stem>-<n>.desktop"), not another title's stem that
        // happens to start like ours.
        const QString middle = name.mid(Stem(title).size() + 1).chopped(8);
        bool ok = false;
        middle.toInt(&ok);
        if (ok)
            files.append(dir.filePath(name));
    }
    return files;
}

QString DirectoryFile(const QString& title)
{
    return DataHome() + QStringLiteral("desktop-directories/") + Stem(title) + QStringLiteral(".directory");
}

QString MenuMergeFile(const QString& title)
{
    return ConfigHome() + QStringLiteral("menus/applications-merged/") + Stem(title) + QStringLiteral(".menu");
}

bool WriteFile(const QString& path, const QByteArray& data, QFileDevice::Permissions permissions, QString* error)
{
    // Missing parent folders are created first, so a home without the theme or menu folders still
    // works.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    // QSaveFile writes beside the target, and commit() renames the result over the old file. A
    // failed open, a short write or a failed commit leaves the old file as it was, and the
    // temporary is discarded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // Rights are set after the rename; a failure to set them does not make the call fail.
    QFile::setPermissions(path, permissions);
    return true;
}

constexpr QFileDevice::Permissions kReadable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kRunnable =
    kReadable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

QString RecordDir()
{
    // One INI file per installation lives here. ReadUninstallRecords lists them, and
    // RemoveUninstallRecord drops the folder once it is empty.
    return DataHome() + QStringLiteral("Kestro/Uninstall/");
}

std::optional<TUninstallRecord> ReadRecordFile(const QString& file)
{
    // Nothing is returned for a missing or non-regular file, an unreadable INI, or a record
    // without DisplayName; any other missing key reads as empty text.
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return std::nullopt;
    ini.beginGroup(QStringLiteral("Uninstall"));
    TUninstallRecord record;
    record.DisplayName = ini.value(QStringLiteral("DisplayName")).toString();
    record.UninstallString = ini.value(QStringLiteral("UninstallString")).toString();
    record.Publisher = ini.value(QStringLiteral("Publisher")).toString();
    record.InstallLocation = ini.value(QStringLiteral("InstallLocation")).toString();
    record.DisplayVersion = ini.value(QStringLiteral("DisplayVersion")).toString();
    record.Launchers = ini.value(QStringLiteral("Launchers")).toString();
    // File remembers where the record came from, so WriteUninstallRecord rewrites this very file
    // and RemoveUninstallRecord deletes it.
    record.File = file;
    if (record.DisplayName.isEmpty())
        return std::nullopt;
    return record;
}

}  // namespace

// Makes one path component. '/' and control characters become '_', outer blanks and leading dots
// go ("../x" turns into "_x"), and the text is cut to 100 characters. Text that ends up empty or
// all '_', such as "///", gives fallback.
QString SafeFileName(const QString& name, const QString& fallback)
{
    QString out;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control || c.unicode() == 0)
            out += QLatin1Char('_');
        else
            out += c;
    }
    out = out.trimmed();
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    out = out.trimmed();
    if (out.size() > 100)
        out.truncate(100);
    if (out.isEmpty() || out.count(QLatin1Char('_')) == out.size())
        return fallback;
    return out;
}

QString SystemProgramsDir()
{
    return QStringLiteral("/opt/");
}

QString UserProgramsDir()
{
    return WithSlash(QDir::homePath()) + QStringLiteral(".local/opt/");
}

QString DesktopDir()
{
    // The desktop's own answer (it knows renamed and translated folders); Qt reads the
    // same user-dirs file when the tool is missing.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-user-dir"));
    if (!tool.isEmpty()) {
        QProcess process;
        process.start(tool, {QStringLiteral("DESKTOP")});
        // The tool gets up to 10 seconds. Only an absolute path in its output is taken; anything
        // else falls through to Qt's answer.
        if (process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
            const QString dir = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
            if (QDir::isAbsolutePath(dir))
                return WithSlash(QDir::cleanPath(dir));
        } else {
            // On timeout, crash or non-zero exit, the child is killed and reaped within a second,
            // so QProcess is not destroyed while the child still runs.
            process.kill();
            process.waitForFinished(1000);
        }
    }
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return WithSlash(dir.isEmpty() ? QDir::homePath() + QStringLiteral("/Desktop") : dir);
}

bool CanCreateIn(const QString& dir)
{
    // Walks up to the nearest folder that exists. For /opt/Kestro/App, when only /opt exists, the
    // rights on /opt decide, since that is where the first new folder would be made.
    QFileInfo info(QDir::cleanPath(QDir(dir).absolutePath()));
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        // The root's parent is the root itself; reaching it without finding anything that exists
        // gives false.
        if (parent == info.absoluteFilePath())
            return false;
        info = QFileInfo(parent);
    }
    if (!info.isDir())
        return false;
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    // access() checks for the real user id both write and search rights, which are needed to add
    // an entry to a folder.
    return ::access(path.constData(), W_OK | X_OK) == 0;
}

bool IsProcessOfCurrentUser(qint64 pid)
{
    struct stat st
    {
    };
    // /proc/<pid> belongs to the process's user. A process that has gone, or that stat cannot
    // reach, gives false.
    const QByteArray path = "/proc/" + QByteArray::number(pid);
    if (::stat(path.constData(), &st) != 0)
        return false;
    return st.st_uid == ::getuid();
}

std::optional<QStringList> MissingSharedLibraries(const QString& exe)
{
    // Nothing is returned when exe is not a file, or when it cannot be run or does not finish
    // within 30 seconds, in which case it is killed. An empty list means nothing is missing.
    if (!QFileInfo(exe).isFile())
        return std::nullopt;
    // The dynamic loader lists what it would load and stops before the program runs.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    // Both output streams are read as one trace.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(exe, {});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    const QByteArray trace = process.readAll();
    // The exit code is not checked; only a crash or a kill returns nothing.
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return ParseLoaderTrace(trace);
}

bool InstallLaunchers(const TLauncherSet& set, QString* error)
{
    bool ok = true;
    // fail keeps only the first reason and lets the remaining steps run, so one failing file does
    // not stop the others from being written.
    auto fail = [&](const QString& why) {
        if (ok && error)
            *error = why;
        ok = false;
    };
    // FileName, when set, names every file; Title still gives the menu folder its shown name.
    const QString name = set.FileName.isEmpty() ? set.Title : set.FileName;
    QString why;
    for (const TAppIcon& icon : set.Icons) {
        if (!WriteFile(IconFile(name, icon.Size), icon.Data, kReadable, &why))
            fail(why);
    }
    // The icon name is the stem, the same base name the icon files got, so the hicolor theme
    // lookup finds them.
    const QString iconName = Stem(name);

    // The desktop launcher: desktops start it only when it is executable.
    TLauncher desktop = set.Desktop;
    desktop.Icon = iconName;
    if (!WriteFile(DesktopLauncherFile(name), LauncherEntry(desktop), kRunnable, &why))
        fail(why);

    // Entries of a former installation under this name that this one does not have.
    for (const QString& old : ExistingMenuEntryFiles(name))
        QFile::remove(old);
    QStringList ids;
    for (int i = 0; i < set.MenuItems.size(); ++i) {
        TLauncher item = set.MenuItems[i];
        if (item.Icon.isEmpty())
            item.Icon = iconName;
        const QString file = MenuEntryFile(name, i);
        if (!WriteFile(file, LauncherEntry(item), kReadable, &why))
            fail(why);
        // The entries sit directly in applications/, so each file name is also its desktop-file
        // id, which the menu file's <Filename> needs.
        ids.append(QFileInfo(file).fileName());
    }
    if (!WriteFile(DirectoryFile(name), DirectoryEntry(set.Title, iconName), kReadable, &why))
        fail(why);
    if (!WriteFile(MenuMergeFile(name), MenuFile(Stem(name), ids), kReadable, &why))
        fail(why);
    return ok;
}

QStringList LauncherFiles(const QString& fileName)
{
    QStringList files;
    // Icons of any size folder of the theme, under exactly this name.
    const QDir theme(DataHome() + QStringLiteral("icons/hicolor"));
    for (const QString& size : theme.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString& extension : {QStringLiteral(".png"), QStringLiteral(".svg")}) {
            const QString icon = theme.filePath(size + QStringLiteral("/apps/") + Stem(fileName) + extension);
            if (QFileInfo::exists(icon))
                files.append(icon);
        }
    }
    files.append(ExistingMenuEntryFiles(fileName));
    for (const QString& file : {DesktopLauncherFile(fileName), DirectoryFile(fileName), MenuMergeFile(fileName)}) {
        const QFileInfo info(file);
        // exists() is false for a link whose target is gone; isSymLink still lists such a link so
        // that it can be removed.
        if (info.exists() || info.isSymLink())
            files.append(file);
    }
    return files;
}

QStringList RemoveLaunchers(const QString& fileName)
{
    // Returns the files that could not be removed; an empty list means all are gone. The folders
    // that held them are left in place.
    QStringList left;
    for (const QString& file : LauncherFiles(fileName)) {
        if (!QFile::remove(file))
            left.append(file);
    }
    return left;
}

QString UninstallRecordFile(const QString& title, const QString& installLocation)
{
    // The folder as written, without its final slash: the installer names it in one form.
    QString folder = QDir::cleanPath(installLocation);
    // The key is the first 12 hex digits of the SHA-256 of the cleaned folder. "/opt/Kestro/" and
    // "/opt/Kestro" therefore share one file, while one title installed in two folders gets two
    // files.
    const QByteArray key = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return RecordDir() + SafeFileName(title) + QLatin1Char('-') + QString::fromLatin1(key) + QStringLiteral(".ini");
}

bool WriteUninstallRecord(const TUninstallRecord& record)
{
    // A record read from disk keeps its own file, even when its name or location has changed
    // since.
    const QString file =
        record.File.isEmpty() ? UninstallRecordFile(record.DisplayName, record.InstallLocation) : record.File;
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    // QSettings writes the whole file beside it and renames it over the old one.
    QSettings ini(file, QSettings::IniFormat);
    ini.setAtomicSyncRequired(true);
    // Clearing first drops every key of the old file, so only the six written now remain.
    ini.clear();
    ini.beginGroup(QStringLiteral("Uninstall"));
    ini.setValue(QStringLiteral("DisplayName"), record.DisplayName);
    ini.setValue(QStringLiteral("UninstallString"), record.UninstallString);
    ini.setValue(QStringLiteral("Publisher"), record.Publisher);
    ini.setValue(QStringLiteral("InstallLocation"), record.InstallLocation);
    ini.setValue(QStringLiteral("DisplayVersion"), record.DisplayVersion);
    ini.setValue(QStringLiteral("Launchers"), record.Launchers);
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError && QFileInfo(file).isFile();
}

QList<TUninstallRecord> ReadUninstallRecords()
{
    QList<TUninstallRecord> records;
    const QDir dir(RecordDir());
    for (const QString& name : dir.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
        if (auto record = ReadRecordFile(dir.filePath(name)))
            records.append(*record);
    }
    return records;
}

bool RemoveUninstallRecord(const TUninstallRecord& record)
{
    if (record.File.isEmpty())
        return true;
    const QFileInfo info(record.File);
    // A dangling link is removed as well; only a failed removal returns false.
    if ((info.exists() || info.isSymLink()) && !QFile::remove(record.File))
        return false;
    // Its failure is ignored: the folder stays while other records remain.
    QDir().rmdir(RecordDir());  // only when empty
    return true;
}

}  // namespace platform
