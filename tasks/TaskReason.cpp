#include "TaskReason.h"

#include "BatchThread.h"
#include "SrsLanguage.h"


namespace {

// The platform's failure code of an install or uninstall answer: the word inside
// "Failure [" ... "]" up to its first ':' or blank ("INSTALL_FAILED_OLDER_SDK"), or
// empty. adb prints it after "adb: failed to install <apk>: ", pm on its own line.
QString FailureCode(const QString& output)
{
    const qsizetype at = output.indexOf(QLatin1String("Failure ["));
    if (at < 0)
        return QString();
    const qsizetype start = at + 9;
    qsizetype end = start;
    while (end < output.size()) {
        const QChar c = output.at(end);
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            break;
        ++end;
    }
    return output.mid(start, end - start);
}

bool Has(const QString& output, const char* text)
{
    return output.contains(QLatin1String(text), Qt::CaseInsensitive);
}

TFailureReason FromFailureCode(const QString& code)
{
    struct TRule
    {
        const char* Code;  // a code, or a prefix ending in '_'
        TFailureReason Reason;
    };
    // Codes of the platform's package manager (PackageManager INSTALL_* / DELETE_*).
    static const TRule rules[] = {
        {"INSTALL_FAILED_INSUFFICIENT_STORAGE", TFailureReason::NoStorage},
        {"INSTALL_FAILED_MEDIA_UNAVAILABLE", TFailureReason::NoStorage},
        {"INSTALL_FAILED_OLDER_SDK", TFailureReason::ApkIncompatible},
        {"INSTALL_FAILED_NEWER_SDK", TFailureReason::ApkIncompatible},
        {"INSTALL_FAILED_NO_MATCHING_ABIS", TFailureReason::ApkIncompatible},
        {"INSTALL_FAILED_CPU_ABI_INCOMPATIBLE", TFailureReason::ApkIncompatible},
        {"INSTALL_FAILED_MISSING_SHARED_LIBRARY", TFailureReason::ApkIncompatible},
        {"INSTALL_FAILED_MISSING_FEATURE", TFailureReason::ApkIncompatible},
        {"INSTALL_FAILED_TEST_ONLY", TFailureReason::ApkIncompatible},
        {"INSTALL_FAILED_DEPRECATED_SDK_VERSION", TFailureReason::ApkIncompatible},
        {"INSTALL_FAILED_UPDATE_INCOMPATIBLE", TFailureReason::SignatureMismatch},
        {"INSTALL_FAILED_INCONSISTENT_CERTIFICATES", TFailureReason::SignatureMismatch},
        {"INSTALL_FAILED_SHARED_USER_INCOMPATIBLE", TFailureReason::SignatureMismatch},
        {"INSTALL_FAILED_DUPLICATE_PERMISSION", TFailureReason::SignatureMismatch},
        {"INSTALL_FAILED_VERSION_DOWNGRADE", TFailureReason::Downgrade},
        {"INSTALL_FAILED_INVALID_APK", TFailureReason::ApkInvalid},
        {"INSTALL_FAILED_INVALID_URI", TFailureReason::ApkInvalid},
        {"INSTALL_PARSE_FAILED_", TFailureReason::ApkInvalid},
        {"DELETE_FAILED_INTERNAL_ERROR", TFailureReason::NotInstalled},
        {"DELETE_FAILED_DEVICE_POLICY_MANAGER", TFailureReason::RemovalForbidden},
        {"DELETE_FAILED_OWNER_BLOCKED", TFailureReason::RemovalForbidden},
        {"DELETE_FAILED_USER_RESTRICTED", TFailureReason::RemovalForbidden},
        {"DELETE_FAILED_ABORTED", TFailureReason::RemovalForbidden},
    };
    for (const TRule& rule : rules) {
        const QLatin1String ruleCode(rule.Code);
        if (ruleCode.endsWith(QLatin1Char('_')) ? code.startsWith(ruleCode) : code == ruleCode)
            return rule.Reason;
    }
    return TFailureReason::None;
}

struct TReasonText
{
    TFailureReason Reason;
    const char* Key;
    const char16_t* Chinese;
    const char* English;
};

const TReasonText kReasonTexts[] = {
    {TFailureReason::CancelledBeforeStart, "REASON_CANCELLED_BEFORE_START", u"批量任务已取消，该步骤未执行",
     "batch cancelled, the step was not carried out"},
    {TFailureReason::CancelledWhileRunning, "REASON_CANCELLED_WHILE_RUNNING", u"批量任务已取消，该步骤可能已在平板上完成",
     "batch cancelled while the step ran, it may have completed on the tablet"},
    {TFailureReason::NotResponding, "REASON_NOT_RESPONDING", u"平板无响应", "tablet not responding"},
    {TFailureReason::ConnectionLost, "REASON_CONNECTION_LOST", u"连接中断，该步骤可能已在平板上完成",
     "connection lost, the step may have completed on the tablet"},
    {TFailureReason::NotConnected, "REASON_NOT_CONNECTED", u"平板未连接，该步骤未执行",
     "tablet not connected, the step was not carried out"},
    {TFailureReason::EarlierStepFailed, "REASON_EARLIER_STEP_FAILED", u"前一步骤失败，该步骤未执行",
     "an earlier step failed, this one was not carried out"},
    {TFailureReason::NotInLibrary, "REASON_NOT_IN_LIBRARY", u"资源库中没有该项目", "not in the library"},
    {TFailureReason::ToolNotStarted, "REASON_TOOL_NOT_STARTED", u"无法启动 adb", "adb could not be started"},
    {TFailureReason::NoStorage, "REASON_NO_STORAGE", u"平板存储空间不足", "not enough storage on the tablet"},
    {TFailureReason::ApkIncompatible, "REASON_APK_INCOMPATIBLE", u"APK 与平板不兼容",
     "APK not compatible with the tablet"},
    {TFailureReason::ApkInvalid, "REASON_APK_INVALID", u"APK 文件无效或已损坏", "APK invalid or damaged"},
    {TFailureReason::SignatureMismatch, "REASON_SIGNATURE_MISMATCH", u"平板上已有签名不同的同名App",
     "the app on the tablet has a different signature"},
    {TFailureReason::Downgrade, "REASON_DOWNGRADE", u"平板上已安装更新的版本", "a newer version is installed"},
    {TFailureReason::NotInstalled, "REASON_NOT_INSTALLED", u"平板上没有该App或无法卸载",
     "app not installed on the tablet, or it cannot be removed"},
    {TFailureReason::RemovalForbidden, "REASON_REMOVAL_FORBIDDEN", u"平板的策略禁止卸载该App",
     "the tablet's policy forbids removing the app"},
    {TFailureReason::PermissionDenied, "REASON_PERMISSION_DENIED", u"平板拒绝访问", "the tablet denied access"},
};

struct TRefusedText
{
    TStepKind Kind;
    const char* Key;
    const char16_t* Chinese;
    const char* English;
};

const TRefusedText kRefusedTexts[] = {
    {TStepKind::Install, "REASON_INSTALL_REFUSED", u"安装失败", "installation failed"},
    {TStepKind::Uninstall, "REASON_UNINSTALL_REFUSED", u"卸载失败", "uninstall failed"},
    {TStepKind::CreateFolder, "REASON_CREATE_FOLDER_REFUSED", u"无法在平板上创建目录", "folder could not be created on the tablet"},
    {TStepKind::Push, "REASON_PUSH_REFUSED", u"文件未能发送", "not sent"},
    {TStepKind::Recycle, "REASON_RECYCLE_REFUSED", u"文件未能删除", "files not deleted"},
    {TStepKind::Shutdown, "REASON_SHUTDOWN_REFUSED", u"关机未执行", "shutdown not carried out"},
    {TStepKind::Other, "REASON_FAILED", u"执行失败", "failed"},
};

} // namespace

TFailureReason ClassifyFailure(TStepKind kind, const QString& output)
{
    if (output.contains(QLatin1String("Execute error:")) && output.contains(QLatin1String("could not be started")))
        return TFailureReason::ToolNotStarted;
    // The package manager's code is its verdict; the rest of the line may hold any
    // name (the APK's own).
    const QString code = FailureCode(output);
    if (!code.isEmpty()) {
        const TFailureReason coded = FromFailureCode(code);
        return coded != TFailureReason::None ? coded : TFailureReason::Refused;
    }
    // The words of the tablet's own tools (toybox, the sync service, pm on old releases).
    if (Has(output, "No space left on device") || Has(output, "not enough space")
        || Has(output, "Not enough storage"))
        return TFailureReason::NoStorage;
    if (Has(output, "Permission denied") || Has(output, "Read-only file system")
        || Has(output, "Operation not permitted"))
        return TFailureReason::PermissionDenied;
    if (kind == TStepKind::Uninstall && Has(output, "Unknown package"))
        return TFailureReason::NotInstalled;
    return TFailureReason::Refused;
}

QString InstallTooLongText(int limitMs)
{
    // The setting is in minutes; a limit of seconds (tests) is told in seconds.
    if (limitMs >= 60000 && limitMs % 60000 == 0)
        return FormatText(OptionalText("SYSTEM", "REASON_INSTALL_TOO_LONG", u"安装未在 %d 分钟内完成",
                                       "install did not finish within %d min"),
                          limitMs / 60000);
    return FormatText(OptionalText("SYSTEM", "REASON_INSTALL_TOO_LONG_SECONDS", u"安装未在 %d 秒内完成",
                                   "install did not finish within %d s"),
                      (qMax(0, limitMs) + 999) / 1000);
}

QString ReasonText(TFailureReason reason, TStepKind kind)
{
    if (reason == TFailureReason::None)
        return QString();
    if (reason == TFailureReason::InstallTooLong)
        return InstallTooLongText(InstallPhaseLimitMs());
    if (reason == TFailureReason::Refused) {
        for (const TRefusedText& t : kRefusedTexts) {
            if (t.Kind == kind)
                return OptionalText("SYSTEM", t.Key, t.Chinese, t.English);
        }
        const TRefusedText& other = kRefusedTexts[std::size(kRefusedTexts) - 1];
        return OptionalText("SYSTEM", other.Key, other.Chinese, other.English);
    }
    for (const TReasonText& t : kReasonTexts) {
        if (t.Reason == reason)
            return OptionalText("SYSTEM", t.Key, t.Chinese, t.English);
    }
    return QString();
}

bool MayHaveCompleted(TFailureReason reason)
{
    // An install cut off after its limit goes on on the tablet and may still succeed.
    return reason == TFailureReason::CancelledWhileRunning || reason == TFailureReason::ConnectionLost
           || reason == TFailureReason::InstallTooLong;
}
