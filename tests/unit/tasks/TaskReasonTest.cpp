// Reasons of failed steps read from adb's answers (captured and written after real
// output, tests/fixtures/adb/README.md), and their words in both languages.
#include "tasks/TaskReason.h"
#include "tasks/BatchThread.h"

#include "foundation/SrsLanguage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QString Fixture(const char* name)
{
    QFile file(testsupport::SourceDir() + QStringLiteral("/tests/fixtures/adb/") + QString::fromUtf8(name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing fixture>");
    return QString::fromUtf8(file.readAll());
}

}  // namespace

TEST(TaskReason, AdbAnswersGiveTheReasonTheOperatorActsOn)
{
    struct TCase
    {
        const char* Fixture;
        TStepKind Kind;
        TFailureReason Expected;
    };
    const TCase cases[] = {
        {"fail_install_insufficient_storage.txt", TStepKind::Install, TFailureReason::NoStorage},
        {"fail_install_kitkat_insufficient_storage.txt", TStepKind::Install, TFailureReason::NoStorage},
        {"fail_push_no_space.txt", TStepKind::Push, TFailureReason::NoStorage},
        {"fail_install_older_sdk.txt", TStepKind::Install, TFailureReason::ApkIncompatible},
        {"fail_install_no_matching_abis.txt", TStepKind::Install, TFailureReason::ApkIncompatible},
        {"fail_install_update_incompatible.txt", TStepKind::Install, TFailureReason::SignatureMismatch},
        {"fail_install_version_downgrade.txt", TStepKind::Install, TFailureReason::Downgrade},
        {"sim_fail_install_not_apk.txt", TStepKind::Install, TFailureReason::ApkInvalid},
        {"sim_fail_uninstall_unknown.txt", TStepKind::Uninstall, TFailureReason::NotInstalled},
        {"fail_uninstall_device_policy.txt", TStepKind::Uninstall, TFailureReason::RemovalForbidden},
        {"sim_fail_push_read_only.txt", TStepKind::Push, TFailureReason::PermissionDenied},
        {"sim_fail_mkdir_read_only.txt", TStepKind::CreateFolder, TFailureReason::PermissionDenied},
        // Nothing more specific: refused, worded by the kind of step.
        {"error_device_offline.txt", TStepKind::Shutdown, TFailureReason::Refused},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        EXPECT_EQ(ClassifyFailure(c.Kind, Fixture(c.Fixture)), c.Expected);
    }
    // The runner's own line when adb could not be started at all.
    EXPECT_EQ(
        ClassifyFailure(TStepKind::Install, "Execute error: adb could not be started: No such file or directory\n"),
        TFailureReason::ToolNotStarted);
    // A code is read whole: a longer code that merely begins like a known one is not it.
    EXPECT_EQ(ClassifyFailure(TStepKind::Install, "Failure [INSTALL_FAILED_OLDER_SDK_X]"), TFailureReason::Refused);
    // The code is the verdict, whatever words the APK's name holds.
    EXPECT_EQ(
        ClassifyFailure(TStepKind::Install,
                        "adb: failed to install No space left on device.apk: Failure [INSTALL_FAILED_INTERNAL_ERROR]"),
        TFailureReason::Refused);
}

TEST(TaskReason, WordsInBothLanguagesAndRefusalsByKind)
{
    TSrsLanguage language(testsupport::SourceDir() + "/resources/");
    TSrsLanguage* const saved = g_SrsLanguage;
    g_SrsLanguage = &language;
    language.SetLanguage("EN");
    EXPECT_EQ(ReasonText(TFailureReason::NoStorage, TStepKind::Push), "not enough storage on the tablet");
    EXPECT_EQ(ReasonText(TFailureReason::Refused, TStepKind::Install), "installation failed");
    EXPECT_EQ(ReasonText(TFailureReason::Refused, TStepKind::Shutdown), "shutdown not carried out");
    EXPECT_EQ(ReasonText(TFailureReason::None, TStepKind::Install), "");
    language.SetLanguage("CN");
    EXPECT_EQ(ReasonText(TFailureReason::ApkIncompatible, TStepKind::Install), QString::fromUtf8("APK 与平板不兼容"));
    EXPECT_EQ(ReasonText(TFailureReason::NotResponding, TStepKind::Install), QString::fromUtf8("平板无响应"));
    // An install that outlasted its limit names the limit.
    EXPECT_EQ(InstallTooLongText(10 * 60 * 1000), QString::fromUtf8("安装未在 10 分钟内完成"));
    language.SetLanguage("EN");
    EXPECT_EQ(InstallTooLongText(3 * 60 * 1000), "install did not finish within 3 min");
    EXPECT_EQ(InstallTooLongText(2500), "install did not finish within 3 s");
    const int savedLimit = InstallPhaseLimitMs();
    SetInstallPhaseLimitMs(20 * 60 * 1000);
    EXPECT_EQ(ReasonText(TFailureReason::InstallTooLong, TStepKind::Install), "install did not finish within 20 min");
    SetInstallPhaseLimitMs(savedLimit);
    EXPECT_TRUE(MayHaveCompleted(TFailureReason::InstallTooLong));
    language.SetLanguage("CN");
    // Every reason has words in both languages.
    for (int n = int(TFailureReason::CancelledBeforeStart); n <= int(TFailureReason::Refused); ++n) {
        for (const char* code : {"CN", "EN"}) {
            language.SetLanguage(code);
            EXPECT_FALSE(ReasonText(TFailureReason(n), TStepKind::Other).isEmpty()) << n << " " << code;
        }
    }
    g_SrsLanguage = saved;
}
