/*
 * Turns what adb or the package manager printed for a failed step into a TFailureReason, and
 * renders a reason as the sentence the operator reads, in the language of the moment of the call
 * (Tr). ClassifyFailure tests in a fixed order: the tool not starting, then the package manager's
 * bracketed code (mapped by FromFailureCode, an unknown code giving Refused), then the words of
 * the tablet's own tools. ReasonText renders a reason through the two tables, and
 * RecordedReasonText prefers what a record kept (its limit, its words) over the current setting.
 */
#include "tasks/TaskReason.h"

#include "tasks/BatchThread.h"
#include "foundation/Texts.h"

namespace {

// The platform's failure code of an install or uninstall answer: the word inside
// "Failure [" ... "]" up to its first ':' or blank ("INSTALL_FAILED_OLDER_SDK"), or
// empty. adb prints it after "adb: failed to install <apk>: ", pm on its own line.
QString FailureCode(const QString& output)
{
    // The search is case-sensitive and only the first "Failure [" in the output is read.
    const qsizetype at = output.indexOf(QLatin1String("Failure ["));
    if (at < 0)
        return QString();
    // 9 is the length of "Failure ["; in "Failure [INSTALL_FAILED_OLDER_SDK: Requires newer sdk]"
    // the scan starts at 'I' and stops at ':', giving INSTALL_FAILED_OLDER_SDK. Any character
    // other than a letter, digit or '_' ends it, so "Failure []" gives an empty code, which the
    // caller treats as no code at all.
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

// A case-insensitive substring test, so "NO SPACE LEFT ON DEVICE" matches too.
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
    // The first matching rule wins; a rule ending in '_' matches by prefix, so
    // INSTALL_PARSE_FAILED_NO_CERTIFICATES gives ApkInvalid, and every other rule needs the whole
    // code.
    for (const TRule& rule : rules) {
        const QLatin1String ruleCode(rule.Code);
        if (ruleCode.endsWith(QLatin1Char('_')) ? code.startsWith(ruleCode) : code == ruleCode)
            return rule.Reason;
    }
    // A code missing from the table; ClassifyFailure turns this into Refused.
    return TFailureReason::None;
}

struct TReasonText
{
    TFailureReason Reason;
    TTextId Text;
};

// ReasonText handles None, InstallTooLong and Refused before it reaches this table; any other
// reason missing here renders as an empty string.
const TReasonText kReasonTexts[] = {
    {TFailureReason::AlreadyInstalled, TTextId::SystemReasonAlreadyInstalled},
    {TFailureReason::CancelledBeforeStart, TTextId::SystemReasonCancelledBeforeStart},
    {TFailureReason::CancelledWhileRunning, TTextId::SystemReasonCancelledWhileRunning},
    {TFailureReason::NotResponding, TTextId::SystemReasonNotResponding},
    {TFailureReason::ConnectionLost, TTextId::SystemReasonConnectionLost},
    {TFailureReason::NotConnected, TTextId::SystemReasonNotConnected},
    {TFailureReason::EarlierStepFailed, TTextId::SystemReasonEarlierStepFailed},
    {TFailureReason::NotInLibrary, TTextId::SystemReasonNotInLibrary},
    {TFailureReason::ToolNotStarted, TTextId::SystemReasonToolNotStarted},
    {TFailureReason::NoStorage, TTextId::SystemReasonNoStorage},
    {TFailureReason::ApkIncompatible, TTextId::SystemReasonApkIncompatible},
    {TFailureReason::ApkInvalid, TTextId::SystemReasonApkInvalid},
    {TFailureReason::SignatureMismatch, TTextId::SystemReasonSignatureMismatch},
    {TFailureReason::Downgrade, TTextId::SystemReasonDowngrade},
    {TFailureReason::NotInstalled, TTextId::SystemReasonNotInstalled},
    {TFailureReason::RemovalForbidden, TTextId::SystemReasonRemovalForbidden},
    {TFailureReason::PermissionDenied, TTextId::SystemReasonPermissionDenied},
};

struct TRefusedText
{
    TStepKind Kind;
    TTextId Text;
};

// The Other entry must stay last: ReasonText falls back to the last entry for a kind with no row
// of its own.
const TRefusedText kRefusedTexts[] = {
    {TStepKind::Install, TTextId::SystemReasonInstallRefused},
    {TStepKind::Uninstall, TTextId::SystemReasonUninstallRefused},
    {TStepKind::CreateFolder, TTextId::SystemReasonCreateFolderRefused},
    {TStepKind::Push, TTextId::SystemReasonPushRefused},
    {TStepKind::Recycle, TTextId::SystemReasonRecycleRefused},
    {TStepKind::Shutdown, TTextId::SystemReasonShutdownRefused},
    {TStepKind::Other, TTextId::SystemReasonFailed},
};

}  // namespace

TFailureReason ClassifyFailure(TStepKind kind, const QString& output)
{
    // Both phrases must appear, case-sensitive; this is tested first, so a tool that never ran is
    // not read as the tablet refusing.
    if (output.contains(QLatin1String("Execute error:")) && output.contains(QLatin1String("could not be started")))
        return TFailureReason::ToolNotStarted;
    // The package manager's code is its verdict; the rest of the line may hold any
    // name (the APK's own).
    const QString code = FailureCode(output);
    // Once a code is present it decides alone, so words such as "space" elsewhere in the output
    // (an APK's name, say) cannot change the verdict.
    if (!code.isEmpty()) {
        const TFailureReason coded = FromFailureCode(code);
        return coded != TFailureReason::None ? coded : TFailureReason::Refused;
    }
    // The words of the tablet's own tools (toybox, the sync service, pm on old releases).
    if (Has(output, "No space left on device") || Has(output, "not enough space") || Has(output, "Not enough storage"))
        return TFailureReason::NoStorage;
    if (Has(output, "Permission denied") || Has(output, "Read-only file system")
        || Has(output, "Operation not permitted"))
        return TFailureReason::PermissionDenied;
    // "Unknown package" counts as NotInstalled only for an uninstall; for other kinds it falls
    // through to Refused.
    if (kind == TStepKind::Uninstall && Has(output, "Unknown package"))
        return TFailureReason::NotInstalled;
    return TFailureReason::Refused;
}

QString InstallTooLongText(int limitMs)
{
    // The setting is in minutes; a limit of seconds (tests) is told in seconds.
    if (limitMs >= 60000 && limitMs % 60000 == 0)
        return FormatText(Tr(TTextId::SystemReasonInstallTooLong), limitMs / 60000);
    return FormatText(Tr(TTextId::SystemReasonInstallTooLongSeconds), (qMax(0, limitMs) + 999) / 1000);
}

QString ReasonText(TFailureReason reason, TStepKind kind)
{
    if (reason == TFailureReason::None)
        return QString();
    // This reads the current setting, not the limit the step ran under; RecordedReasonText passes
    // the recorded limit when it has one.
    if (reason == TFailureReason::InstallTooLong)
        return InstallTooLongText(InstallPhaseLimitMs());
    if (reason == TFailureReason::Refused) {
        for (const TRefusedText& t : kRefusedTexts) {
            if (t.Kind == kind)
                return Tr(t.Text);
        }
        // Reached for a kind with no row of its own; it uses the last entry, the generic failure
        // text.
        const TRefusedText& other = kRefusedTexts[std::size(kRefusedTexts) - 1];
        return Tr(other.Text);
    }
    for (const TReasonText& t : kReasonTexts) {
        if (t.Reason == reason)
            return Tr(t.Text);
    }
    return QString();
}

QString RecordedReasonText(TFailureReason reason, TStepKind kind, int limitMs, const QString& words)
{
    // Checked in order: a recorded limit, then the batch's own words for InstallTooLong, then the
    // code, and only without a code the words. InstallTooLong with limit 0 and no words falls to
    // ReasonText and so to the current setting.
    if (reason == TFailureReason::InstallTooLong && limitMs > 0)
        return InstallTooLongText(limitMs);
    // Words a batch gave for a limit it does not name keep that limit.
    if (reason == TFailureReason::InstallTooLong && !words.isEmpty())
        return words;
    // For any code other than InstallTooLong, words the batch gave are ignored here.
    if (reason != TFailureReason::None)
        return ReasonText(reason, kind);
    return words;
}

bool MayHaveCompleted(TFailureReason reason)
{
    // An install cut off after its limit goes on on the tablet and may still succeed.
    return reason == TFailureReason::CancelledWhileRunning || reason == TFailureReason::ConnectionLost
           || reason == TFailureReason::InstallTooLong;
}
