#include "device/DeviceAdb.h"

#include "device/AdbHost.h"
#include "device/DeviceParsers.h"
#include "device/DeviceShell.h"
#include "device/InstalledVersions.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/RunCommand.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace {

QString ToolsDir(const QString& programDir)
{
    return QDir(programDir).filePath(QStringLiteral("tools"));
}

void Trace(const char* format, const QString& serial)
{
    KestroTrace(QString::fromLatin1(format).arg(serial));
}

// A file name given by a caller, as a path below a folder: not empty, not absolute, no "..".
bool IsRelativeInside(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    const QString clean = QDir::cleanPath(name);
    return clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"));
}

void SetOutput(QString* pOutput, const QString& text)
{
    if (pOutput)
        *pOutput = text;
}

// The text of an answer: the output, or for a failed request an "error: " line as the
// adb client would print it.
QString AnswerText(const TAdbReply& reply)
{
    if (!reply.Ok())
        return QStringLiteral("error: ") + reply.ErrorText;
    return QString::fromUtf8(reply.Output);
}

}  // namespace

QString AdbProgramFor(const QString& programDir)
{
    if (!programDir.isEmpty()) {
        const QFileInfo tool(QDir(ToolsDir(programDir)).filePath(QStringLiteral("adb")));
        if (tool.isFile() && tool.isExecutable())
            return tool.absoluteFilePath();
    }
    return QStringLiteral("adb");
}

TAdbClient::TAdbClient(const QString& programDir, const QString& resPathName, std::shared_ptr<TAdbHost> host)
    : m_strAdb(AdbProgramFor(programDir)),
      m_strProgramDir(programDir),
      m_strResPathName(resPathName),
      m_Host(std::move(host))
{
}

std::shared_ptr<TAdbHost> TAdbClient::Host() const
{
    if (m_Host)
        return m_Host;
    std::shared_ptr<TAdbHost> host = TAdbHost::ForPort(AdbServerPort());
    if (host->AdbProgram() != m_strAdb)
        host->SetAdbProgram(m_strAdb);
    return host;
}

QString TAdbClient::ShellQuery(const QString& strDeviceId, const QString& command) const
{
    return AnswerText(Host()->Run(TAdbRequest::Shell(strDeviceId, command, kRunQueryTimeoutMs)));
}

QString TAdbClient::FileLibraryDir() const
{
    if (m_strProgramDir.isEmpty())
        return {};
    return QDir::cleanPath(QDir(m_strProgramDir).absoluteFilePath(m_strResPathName + QStringLiteral("/file")))
           + QLatin1Char('/');
}

QString TAdbClient::RemoteControlProgram() const
{
    if (!m_strProgramDir.isEmpty()) {
        const QFileInfo tool(QDir(ToolsDir(m_strProgramDir)).filePath(QStringLiteral("scrcpy")));
        if (tool.isFile() && tool.isExecutable())
            return tool.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(QStringLiteral("scrcpy"));
}

QString TAdbClient::RunAdb(const QStringList& args, int timeoutMs) const
{
    return RunCommand(m_strAdb, args, timeoutMs);
}

bool TAdbClient::CreatePath(const QString& strDeviceId, const QString& strPath, QString* pOutput) const
{
    if (!IsSafeResPathName(strPath)) {
        SetOutput(pOutput, QStringLiteral("Not a usable folder name: ") + strPath);
        Trace("Device: %1 mkdir failed!", strDeviceId);
        return false;
    }
    const QString output = RunAdb(adbargs::CreatePath(strDeviceId, strPath), kRunQueryTimeoutMs);
    SetOutput(pOutput, output);
    if (output.isEmpty() || output.contains(QLatin1String("File exists")))
        return true;
    Trace("Device: %1 mkdir failed!", strDeviceId);
    return false;
}

bool TAdbClient::InstallApp(const QString& strDeviceId, const QString& strFileName, QString* pOutput) const
{
    // An absolute path can never be taken for one of adb's options.
    const QString apk = QFileInfo(strFileName).absoluteFilePath();
    const QString output = RunAdb(adbargs::InstallApp(strDeviceId, apk), kRunTransferTimeoutMs);
    SetOutput(pOutput, output);
    // Only adb's own verdict line: its failure lines repeat the APK's path, which may
    // hold the word ("adb: failed to install /x/SuccessFactors.apk: ...").
    const QStringList lines = SplitText(output, QString());
    return std::any_of(lines.cbegin(), lines.cend(),
                       [](const QString& line) { return line.trimmed() == QLatin1String("Success"); });
}

bool TAdbClient::UninstallApp(const QString& strDeviceId, const QString& strPackageName, QString* pOutput) const
{
    if (!IsValidPackageName(strPackageName)) {
        SetOutput(pOutput, QStringLiteral("Not a valid package name: ") + strPackageName);
        return false;
    }
    const QString output = RunAdb(adbargs::UninstallApp(strDeviceId, strPackageName), kRunQueryTimeoutMs);
    SetOutput(pOutput, output);
    return output.contains(QLatin1String("Success"));
}

bool TAdbClient::PushFile(const QString& strDeviceId, const QString& strFileName, QString* pOutput) const
{
    const QString library = FileLibraryDir();
    if (library.isEmpty() || !IsSafeResPathName(m_strResPathName)) {
        SetOutput(pOutput, QStringLiteral("No usable file library"));
        return false;
    }
    // Cleaned first, so "library/../elsewhere" is seen as lying outside the library.
    const QString file = QDir::cleanPath(QFileInfo(strFileName).absoluteFilePath());
    if (!file.startsWith(library) || file.size() == library.size()) {
        SetOutput(pOutput, QStringLiteral("Not in the file library: ") + strFileName);
        return false;
    }
    const QString relative = file.mid(library.size());
    const QString remote = QStringLiteral("/sdcard/") + m_strResPathName + QLatin1Char('/') + relative;
    SetOutput(pOutput, RunAdb(adbargs::Push(strDeviceId, file, remote), kRunTransferTimeoutMs));
    return true;
}

bool TAdbClient::DelFile(const QString& strDeviceId, const QString& strFileName, QString* pOutput, bool* ended) const
{
    if (ended)
        *ended = false;
    // An unusable folder name could make rm reach /sdcard itself: nothing runs then.
    if (!IsSafeResPathName(m_strResPathName) || !IsRelativeInside(strFileName)) {
        SetOutput(pOutput, QStringLiteral("Not a path inside the resource folder: ") + strFileName);
        return false;
    }
    // rm's exit status comes back as the end marker line, with the shell protocol or
    // without (where adb's own exit code is 0 whatever rm did).
    const QString token = endmarker::NewToken();
    QString output = RunAdb(adbargs::DelFile(strDeviceId, m_strResPathName, strFileName, token), kRunQueryTimeoutMs);
    const std::optional<int> status = endmarker::TakeLine(output, token);
    if (ended)
        *ended = status.has_value();
    if (status && *status != 0 && output.trimmed().isEmpty())
        output = QStringLiteral("rm exited with status %1").arg(*status);
    SetOutput(pOutput, output);
    return status == 0;
}

bool TAdbClient::Shutdown(const QString& strDeviceId, QString* pOutput) const
{
    SetOutput(pOutput, RunAdb(adbargs::Shutdown(strDeviceId), kRunQueryTimeoutMs));
    return true;
}

bool TAdbClient::LightScreen(const QString& strDeviceId) const
{
    ShellQuery(strDeviceId, shellcmd::LightScreen());
    return true;
}

bool TAdbClient::RemoteControl(const QString& strDeviceId) const
{
    const QString program = RemoteControlProgram();
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, adbargs::RemoteControl(strDeviceId), QFileInfo(program).absolutePath());
}

QList<TAppInfo> TAdbClient::GetAppList(const QString& strDeviceId, bool* pbRead) const
{
    const TAdbReply reply = Host()->Run(TAdbRequest::Shell(strDeviceId, shellcmd::AppList(), kRunQueryTimeoutMs));
    QList<TAppInfo> apps;
    // Read when pm answered to its end and succeeded; what the names say is no verdict.
    const bool bRead = reply.Succeeded();
    if (pbRead)
        *pbRead = bRead;
    if (!bRead) {
        Trace("Device: %1 get app failed!", strDeviceId);
        return apps;
    }
    for (const QString& package : ParseAppList(QString::fromUtf8(reply.Output))) {
        TAppInfo app;
        app.PackageName = package;
        apps.append(app);
    }
    return apps;
}

std::optional<QHash<QString, qint64>> TAdbClient::InstalledVersionCodes(const QString& serial,
                                                                        const QStringList& packages) const
{
    QHash<QString, qint64> codes;
    if (packages.isEmpty())
        return codes;
    const std::shared_ptr<TAdbHost> host = Host();
    // An older pm refuses the option with an exit status of its own: the answer still
    // counts, it only says that the list holds no codes.
    const TAdbReply list = host->Run(TAdbRequest::Shell(serial, shellcmd::VersionList(), kRunQueryTimeoutMs));
    if (!list.Ok()) {
        Trace("Device: %1 get version codes failed!", serial);
        return std::nullopt;
    }
    const TInstalledVersions versions = ParseVersionList(QString::fromUtf8(list.Output));
    if (versions.Listed) {
        for (const QString& package : packages) {
            const auto found = versions.Codes.constFind(package);
            if (found != versions.Codes.constEnd())
                codes.insert(package, *found);
        }
        return codes;
    }
    for (const QString& package : packages) {
        if (codes.contains(package) || !IsValidPackageName(package))
            continue;
        const TAdbReply dump =
            host->Run(TAdbRequest::Shell(serial, shellcmd::PackageDump(package), kRunQueryTimeoutMs));
        if (!dump.Ok()) {
            Trace("Device: %1 get version codes failed!", serial);
            return std::nullopt;
        }
        if (const std::optional<qint64> code = ParseDumpsysVersionCode(QString::fromUtf8(dump.Output), package))
            codes.insert(package, *code);
    }
    return codes;
}

namespace {

bool OnlyZero(int exitStatus)
{
    return exitStatus == 0;
}

// One detail of a tablet: what parse makes of the command's answer, or empty text
// (the failure traced) when the request failed, the answer was cut short or usable
// refuses the command's exit status.
QString QueryDetail(const TAdbClient& adb, const QString& command, const char* failure, const QString& serial,
                    QString (*parse)(const QString& output), bool (*usable)(int exitStatus) = OnlyZero)
{
    const TAdbReply reply = adb.Host()->Run(TAdbRequest::Shell(serial, command, kRunQueryTimeoutMs));
    if (!reply.Ok() || !usable(reply.ExitCode)) {
        Trace(failure, serial);
        return {};
    }
    return parse(QString::fromUtf8(reply.Output));
}

QString FirstLineTrimmed(const QString& output)
{
    return ParseFirstLine(output, true);
}

}  // namespace

QString TAdbClient::GetModel(const QString& Id) const
{
    return QueryDetail(*this, shellcmd::Model(), "Device: %1 get model failed!", Id, FirstLineTrimmed);
}

QString TAdbClient::GetVendor(const QString& Id) const
{
    return QueryDetail(*this, shellcmd::Vendor(), "Device: %1 get vendor failed!", Id, FirstLineTrimmed);
}

QString TAdbClient::GetAndroidVersion(const QString& Id) const
{
    return QueryDetail(*this, shellcmd::AndroidVersion(), "Device: %1 get android version failed!", Id,
                       [](const QString& output) { return ParseFirstLine(output, false); });
}

QString TAdbClient::GetBattery(const QString& Id) const
{
    return QueryDetail(*this, shellcmd::Battery(), "Device: %1 get battery failed!", Id, ParseBattery);
}

QString TAdbClient::GetStorage(const QString& Id) const
{
    return QueryDetail(*this, shellcmd::Storage(), "Device: %1 get storage info failed!", Id, ParseStorage,
                       DfRowsUsable);
}

namespace {

// kill-server waits for the server's answer; a hung server never gives one, and a hung
// server is what the operator's refresh command is for.
constexpr int kKillServerTimeoutMs = 5000;
// How long an adb server may take to close its port after kill-server, and how long a
// killed one may take to vanish.
constexpr int kServerExitWaitMs = 2000;
constexpr int kServerExitPollMs = 20;

// The file names an adb server's executable may have: "adb", and the name of the real
// file of this client's adb (the system names the real file of a running program, so a
// link tools/adb shows as the file it points to).
QStringList AdbExecutableNames(const QString& adbProgram)
{
    QStringList names{QStringLiteral("adb")};
    const QString path =
        adbProgram.contains(QLatin1Char('/')) ? adbProgram : QStandardPaths::findExecutable(adbProgram);
    const QString canonical = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty() && !names.contains(QFileInfo(canonical).fileName()))
        names.append(QFileInfo(canonical).fileName());
    return names;
}

// The adb processes listening on the server port, this process excepted; with only
// given, just those among them.
QList<platform::TProcessEntry> AdbListeners(quint16 port, const QStringList& adbNames,
                                            const QList<platform::TProcessEntry>* only = nullptr)
{
    QList<platform::TProcessEntry> listeners;
    const qint64 self = QCoreApplication::applicationPid();
    for (const platform::TProcessEntry& process : platform::ListProcessesListeningOnLoopbackPort(port)) {
        if (process.Pid == self || !adbNames.contains(QFileInfo(process.ExePath).fileName()))
            continue;
        if (only && std::none_of(only->cbegin(), only->cend(), [&](const platform::TProcessEntry& p) {
                return p.Pid == process.Pid;
            }))
            continue;
        listeners.append(process);
    }
    return listeners;
}

// Waits until none of servers listens on port any more, or the time is up; returns
// those still listening.
QList<platform::TProcessEntry> WaitForServersToEnd(quint16 port, const QStringList& adbNames,
                                                   const QList<platform::TProcessEntry>& servers, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QList<platform::TProcessEntry> listeners = AdbListeners(port, adbNames, &servers);
        if (listeners.isEmpty() || deadline.hasExpired())
            return listeners;
        QThread::msleep(kServerExitPollMs);
    }
}

}  // namespace

quint16 AdbServerPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("ANDROID_ADB_SERVER_PORT", &ok);
    return ok && port > 0 && port <= 65535 ? quint16(port) : quint16(5037);
}

QString TAdbClient::KillServer() const
{
    const quint16 port = AdbServerPort();
    const QStringList adbNames = AdbExecutableNames(m_strAdb);
    // The servers asked to end; a server that another adb command of this program starts
    // meanwhile is a fresh one and is left alone.
    const QList<platform::TProcessEntry> servers = AdbListeners(port, adbNames);
    const QString output = RunAdb(adbargs::KillServer(), kKillServerTimeoutMs);
    if (servers.isEmpty())
        return output;
    const QList<platform::TProcessEntry> lingering = WaitForServersToEnd(port, adbNames, servers, kServerExitWaitMs);
    if (lingering.isEmpty())
        return output;
    for (const platform::TProcessEntry& process : lingering) {
        KestroTrace(QStringLiteral("adb server %1 on port %2 did not end: killed").arg(process.Pid).arg(port));
        platform::KillProcess(process.Pid);
    }
    // The next adb starts a server of its own, which needs the port free.
    WaitForServersToEnd(port, adbNames, lingering, kServerExitWaitMs);
    return output;
}

void TAdbClient::RestartAdb() const
{
    // The running commands first: one that waits for a tablet would otherwise start a
    // new server as soon as it loses the old one.
    const int ended = KillRunningChildren(m_strAdb);
    if (ended > 0)
        KestroTrace(QStringLiteral("Restart of adb: %1 running adb commands ended").arg(ended));
    KillServer();
}
