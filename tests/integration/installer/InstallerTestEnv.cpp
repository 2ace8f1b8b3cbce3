/*
 * Builds a throwaway desktop user below one temporary folder and runs the installer programs
 * inside it. The constructor creates home, data, config, temp and runtime folders and points HOME,
 * XDG_DATA_HOME, XDG_CONFIG_HOME, TMPDIR and XDG_RUNTIME_DIR at them. It first records each
 * variable's old value, or that it was unset. Run copies the current process environment into each
 * child, so every program started through it sees the private folders. The destructor ends main
 * programs started from below the root, then puts the variables back. The static helpers snapshot
 * and compare folder trees, write scripts and start a replacement main program.
 */
#include "InstallerTestEnv.h"

#include "platform/DesktopShell.h"
#include "setup/Installations.h"
#include "foundation/InstanceChannel.h"
#include "platform/Platform.h"
#include "setup/RunningPrograms.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

// The constructor overrides these and the destructor restores them. Each name needs an entry in
// the constructor's values map, or it would be set to an empty path.
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR", "XDG_RUNTIME_DIR"};

}  // namespace

// QTemporaryDir replaces the trailing XXXXXX with a unique suffix. It deletes the folder with its
// contents when the member is destroyed, which happens after the destructor body has run.
TInstallerTestEnv::TInstallerTestEnv() : m_Root(QDir::tempPath() + QStringLiteral("/kestro-installer-test-XXXXXX"))
{
    // On failure nothing is created and no variable is touched. m_Saved and m_Unset stay empty, so
    // the destructor restores nothing, and Ok() reports false.
    if (!m_Root.isValid())
        return;
    // mkpath also makes missing parents, so home/.local/share/ and home/.config/ need no separate
    // step.
    for (const QString& dir : {Home(), DataHome(), ConfigHome(), TempDir(), RuntimeDir()})
        QDir().mkpath(dir);
    // Owner-only access (0700) on the runtime folder.
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A desktop folder of another name than ~/Desktop: the installer must ask where it is.
    testsupport::WriteAll(ConfigHome() + QStringLiteral("user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    // QDir::cleanPath below drops the trailing '/' that the getters add, so HOME becomes
    // ".../home" rather than ".../home/".
    const QMap<QByteArray, QString> values = {{"HOME", Home()},
                                              {"XDG_DATA_HOME", DataHome()},
                                              {"XDG_CONFIG_HOME", ConfigHome()},
                                              {"TMPDIR", TempDir()},
                                              {"XDG_RUNTIME_DIR", RuntimeDir()}};
    // Each old value is saved before it is overwritten. A variable that is set but empty counts as
    // set and comes back empty.
    for (const char* name : kVariables) {
        if (qEnvironmentVariableIsSet(name))
            m_Saved.insert(name, qgetenv(name));
        else
            m_Unset.append(name);
        // A name missing from values would get an empty string here rather than being left alone.
        qputenv(name, QFile::encodeName(QDir::cleanPath(values.value(name))));
    }
}

TInstallerTestEnv::~TInstallerTestEnv()
{
    // Runs while the private root still exists, so no program started from it keeps running after
    // its files are deleted by m_Root's destructor.
    EndOwnKestros();
    // Only what the constructor changed is restored: saved values are written back and formerly
    // unset names are removed again.
    for (auto it = m_Saved.cbegin(); it != m_Saved.cend(); ++it)
        qputenv(it.key().constData(), it.value());
    for (const QByteArray& name : m_Unset)
        qunsetenv(name.constData());
}

QString TInstallerTestEnv::SetupProgram()
{
    // An empty variable counts as absent, so the compiled-in package path is used.
    const QString other = qEnvironmentVariable("KESTRO_TEST_SETUP_PACKAGE");
    return other.isEmpty() ? QStringLiteral(KESTRO_SETUP_PACKAGE) : other;
}

QString TInstallerTestEnv::BuiltUninstall()
{
    return testsupport::BinDir() + QStringLiteral("/UnInstall");
}

TProgramRun TInstallerTestEnv::Install(const QString& dir) const
{
    return Run(SetupProgram(), {QStringLiteral("s"), dir});
}

// Runs the child with its output merged, because Output is meant to hold both stdout and stderr.
TProgramRun TInstallerTestEnv::Run(const QString& program, const QStringList& args,
                                   const QMap<QString, QString>& extraEnv, const QString& workDir) const
{
    QProcess process;
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    // Extras replace variables of the same name. An empty value sets the variable to empty rather
    // than removing it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    TProgramRun run;
    // The limit is 300000 ms (five minutes). A program that cannot start also lands here at once.
    // Either way ExitCode stays -1 and Output keeps whatever was printed.
    if (!process.waitForFinished(300000)) {
        process.kill();
        process.waitForFinished(5000);
        run.Output = QString::fromLocal8Bit(process.readAll());
        return run;
    }
    run.Output = QString::fromLocal8Bit(process.readAll());
    // A crash or a death by signal also leaves ExitCode at -1.
    if (process.exitStatus() == QProcess::NormalExit)
        run.ExitCode = process.exitCode();
    return run;
}

QList<qint64> TInstallerTestEnv::KestroRunningFrom(const QString& dir)
{
    // QDir::filePath gives the same path whether or not dir ends in '/'.
    return ProcessesRunning(QDir(dir).filePath(QStringLiteral("Kestro")));
}

bool TInstallerTestEnv::WaitKestroStarted(const QString& dir) const
{
    // The process alone is not enough: the per-user icon folder under the private data home shows
    // that start-up got that far. Both are polled for up to 60000 ms.
    const QString iconFolder = DataHome() + QStringLiteral("Kestro/app_icon");
    return testsupport::WaitFor([&] { return !KestroRunningFrom(dir).isEmpty() && QFileInfo(iconFolder).isDir(); },
                                60000);
}

void TInstallerTestEnv::EndOwnKestros() const
{
    // Without a root the prefix below would be just "/" and would match every process on the
    // machine.
    if (!m_Root.isValid())
        return;
    // The canonical path resolves links in the temporary path, so the prefix matches resolved
    // executable paths. The trailing '/' keeps a sibling folder whose name merely starts with the
    // same characters from matching.
    const QString root = QFileInfo(m_Root.path()).canonicalFilePath() + QLatin1Char('/');
    for (const platform::TProcessEntry& process : platform::ListProcesses()) {
        // Only processes whose file is named Kestro are killed, but the wait below lasts until no
        // process at all runs from below the root.
        if (process.ExePath.startsWith(root) && QFileInfo(process.ExePath).fileName() == QLatin1String("Kestro"))
            platform::KillProcess(process.Pid);
    }
    // The result is ignored: after 30000 ms the method returns even if something is still running.
    testsupport::WaitFor(
        [&] {
            const auto all = platform::ListProcesses();
            return std::none_of(all.begin(), all.end(),
                                [&](const platform::TProcessEntry& p) { return p.ExePath.startsWith(root); });
        },
        30000);
}

QStringList TInstallerTestEnv::TempEntries() const
{
    // Hidden and system entries count too, so no leftover escapes by its name or type.
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QStringList entries = QDir(TempDir()).entryList(filter);
    // The runtime folder's names get a "run/" prefix, so one list tells both folders apart.
    for (const QString& name : QDir(RuntimeDir()).entryList(filter))
        entries.append(QStringLiteral("run/") + name);
    return entries;
}

// The folder is Root() + name. It holds only links to the programs found on the current PATH;
// names not found are skipped without notice.
QString TInstallerTestEnv::PathWith(const QStringList& programs, const QString& name) const
{
    const QString dir = Root() + name + QLatin1Char('/');
    QDir().mkpath(dir);
    for (const QString& program : programs) {
        const QString system = QStandardPaths::findExecutable(program);
        if (!system.isEmpty())
            QFile::link(system, dir + program);
    }
    // Returned without a trailing '/', ready to be used as a PATH entry.
    return QDir::cleanPath(dir);
}

bool TInstallerTestEnv::WriteScript(const QString& file, const QByteArray& body)
{
    // The "#!/bin/sh" line is prepended, so body holds only commands.
    if (!testsupport::WriteAll(file, "#!/bin/sh\n" + body))
        return false;
    // Mode 0700. False when either writing or setting the mode fails.
    return QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList TInstallerTestEnv::LauncherFiles(const QString& name) const
{
    return platform::LauncherFiles(name);
}

std::optional<platform::TUninstallRecord> TInstallerTestEnv::RecordOf(const QString& dir)
{
    // When several records name dir, only the first is returned.
    const QList<platform::TUninstallRecord> records = RecordsNaming(dir);
    if (records.isEmpty())
        return std::nullopt;
    return records.first();
}

qint64 TInstallerTestEnv::StartStandIn(const QString& dir, const QString& markFile, int steps, int closeDelayMs,
                                       bool ignoreEnd)
{
    const QString program = QDir(dir).filePath(QStringLiteral("Kestro"));
    // QFile::copy does not overwrite an existing file, so the installed program is removed first.
    QFile::remove(program);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/kestro-fake-kestro"), program))
        return 0;
    QStringList args = {QStringLiteral("--mark"),        markFile,
                        QStringLiteral("--steps"),       QString::number(steps),
                        QStringLiteral("--close-delay"), QString::number(closeDelayMs)};
    if (ignoreEnd)
        args.append(QStringLiteral("--ignore-end"));
    qint64 pid = 0;
    // Started detached with dir as its working folder, so it outlives this call and any QProcess
    // object.
    if (!QProcess::startDetached(program, args, dir, &pid))
        return 0;
    // Ready means the instance channel reports exactly steps running steps. Each query waits up to
    // 1000 ms, and retries go on for 60000 ms; otherwise 0 is returned.
    const bool answers = testsupport::WaitFor([&] { return instance::AskRunningSteps(dir, 1000) == steps; }, 60000);
    return answers ? pid : 0;
}

// Example: before {a:1, b:2} and after {b:3, c:4} give "- a\n* b\n+ c". Gone and changed keys come
// first in key order, then added ones.
QString TInstallerTestEnv::Changes(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    QStringList lines;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            lines.append("- " + it.key());
        else if (after.value(it.key()) != it.value())
            lines.append("* " + it.key());
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            lines.append("+ " + it.key());
    }
    return lines.join('\n');
}

QMap<QString, QByteArray> TInstallerTestEnv::Snapshot(const QString& dir)
{
    QMap<QString, QByteArray> entries;
    // Without FollowSymlinks the iterator does not descend through links, so a link to a folder is
    // recorded once, by its target.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Only what lies inside a .cache folder is skipped; the ".cache" entry itself has no
        // trailing '/' in its path and is still recorded as a folder.
        if (path.contains("/.cache/"))
            continue;
        const QFileInfo info = it.fileInfo();
        // Links are tested before folders, so a link to a folder records its target rather than
        // "folder".
        if (info.isSymLink())
            entries.insert(path, "link:" + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            entries.insert(path, "folder");
        else
            entries.insert(path, testsupport::ReadAll(path));
    }
    // Keys are full paths built from dir, so only snapshots taken with the same dir string
    // compare. A folder that does not exist gives an empty map.
    return entries;
}

bool ValidDesktopFile(const QString& file, QString* problems)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("desktop-file-validate"), {file});
    // A missing tool also lands here, since waitForFinished fails at once when the program cannot
    // start.
    if (!process.waitForFinished(60000)) {
        if (problems)
            *problems = QStringLiteral("desktop-file-validate did not run");
        return false;
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (problems)
        *problems = output;
    // Hints are advice; errors and warnings are not accepted.
    return process.exitCode() == 0 && !output.contains(QLatin1String("warning:"))
           && !output.contains(QLatin1String("error:"));
}
