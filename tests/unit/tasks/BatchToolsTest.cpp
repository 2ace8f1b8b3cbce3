// What the operator's commands around batches rest on: the checks before a batch
// (battery, storage), the plan of "retry failed", the CSV export and the time left.
#include "tasks/PreCheck.h"
#include "tasks/RetryPlan.h"
#include "tasks/TaskExport.h"

#include "foundation/SrsLanguage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Writes the bytes to a new file; a failed open is recorded as a test failure, and the ASSERT then
// returns from this helper only, so the test goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The battery and storage texts are given as raw strings, as a tablet reports them, so the
// pre-check's own parsing is what gets tested.
TDeviceInfo Tablet(const QString& serial, int no, const QString& battery, const QString& storage)
{
    TDeviceInfo info;
    info.DeviceId = serial;
    info.DeviceNo = no;
    info.DeviceName = "Simfarm-SimTab 10";
    info.Battery = battery;
    info.Storage = storage;
    return info;
}

// A finished row as a batch leaves it.
TTaskInfo Row(const QString& serial, TStepKind kind, const QString& file, bool failed, bool cancelled = false)
{
    TTaskInfo row;
    row.DeviceId = serial;
    row.Kind = kind;
    row.FileName = file;
    row.Finished = true;
    // A cancelled row is neither succeeded nor failed, so the retry plan can tell a cancelled
    // latest attempt from a failed one.
    row.Succeeded = !failed && !cancelled;
    row.Cancelled = cancelled;
    return row;
}

}  // namespace

TEST(PreCheck, LowBatteryAndTooLittleStorageAreListedUnknownValuesPass)
{
    const qint64 mb = 1024 * 1024;
    const QList<TDeviceInfo> devices = {
        Tablet("ok", 1, "80", "1000 / 2000000"),    // ~1.9 GB free
        Tablet("low", 2, "14", "1000 / 2000000"),   // below 15 %
        Tablet("edge", 3, "15", "1000 / 2000000"),  // 15 % is not below 15 %
        Tablet("full", 4, "90", "1.9G / 2.0G"),     // ~100 MB free
        Tablet("both", 0, "3", "1999000 / 2000000"), Tablet("unknown", 5, "", " / "),
    };
    // Threshold 15 % and 500 MB free. The issues come out in list order ("both", number 0, still
    // after "full"). "edge" at exactly 15 passes, and "unknown", with empty values, is not listed.
    const QList<TPreCheckIssue> issues = PreCheckDevices(devices, 15, 500 * mb);
    ASSERT_EQ(issues.size(), 3);
    EXPECT_EQ(issues[0].DeviceId, "low");
    EXPECT_TRUE(issues[0].LowBattery);
    EXPECT_FALSE(issues[0].LowStorage);
    EXPECT_EQ(issues[0].BatteryLevel, 14);
    EXPECT_EQ(issues[1].DeviceId, "full");
    EXPECT_TRUE(issues[1].LowStorage);
    // "1.9G / 2.0G" leaves 0.1 GB, that is 0.1 × 1024 MB ≈ 102 MB, checked to within 1 MB.
    EXPECT_NEAR(double(issues[1].FreeBytes), 0.1 * 1024 * mb, mb);
    EXPECT_EQ(issues[2].DeviceId, "both");
    EXPECT_TRUE(issues[2].LowBattery && issues[2].LowStorage);
    // Off: a zero setting, a batch that writes nothing.
    EXPECT_TRUE(PreCheckDevices(devices, 0, 0).isEmpty());
    // With the battery check off, only the two storage issues remain: "full" and "both".
    EXPECT_EQ(PreCheckDevices(devices, 0, 500 * mb).size(), 2);
}

TEST(PreCheck, LocalBytesCountFilesAndEverythingBelowFolders)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("docs/sub");
    WriteFile(dir.filePath("a.bin"), QByteArray(1000, 'a'));
    WriteFile(dir.filePath("docs/b.bin"), QByteArray(300, 'b'));
    WriteFile(dir.filePath("docs/sub/c.bin"), QByteArray(20, 'c'));
    // 1000 bytes for the file, plus 300 + 20 for everything under docs; the missing path adds
    // nothing.
    EXPECT_EQ(LocalBytes({dir.filePath("a.bin"), dir.filePath("docs"), dir.filePath("missing")}), 1320);
    // The library paths join root, library name and a "file" or "app" folder. An APK's base name
    // is put in brackets.
    EXPECT_EQ(FileLibraryPaths("/p/", "syncfile", {"docs"}), QStringList({"/p/syncfile/file/docs"}));
    EXPECT_EQ(AppLibraryPaths("/p/", "syncfile", {"Notes.apk"}), QStringList({"/p/syncfile/app/[Notes].apk"}));
}

TEST(RetryPlan, OnlyTheLatestAttemptCountsAndEachTabletGetsItsOwnItems)
{
    const QList<TTaskInfo> rows = {
        Row("A", TStepKind::Install, "one.apk", true), Row("A", TStepKind::Install, "two.apk", false),
        Row("B", TStepKind::Install, "two.apk", true), Row("C", TStepKind::Install, "one.apk", true),
        Row("C", TStepKind::Install, "one.apk", false),  // retried since, with success
        Row("D", TStepKind::Install, "one.apk", true),
        Row("D", TStepKind::Install, "one.apk", false, true),  // then cancelled: not failed now
        // A folder that could not be made brings back its push, items with it.
        Row("A", TStepKind::CreateFolder, "syncfile", true), Row("A", TStepKind::Push, "clips", true),
        Row("B", TStepKind::Uninstall, "com.example.notes", true), Row("B", TStepKind::Shutdown, "Shutdown", true),
        Row("", TStepKind::Other, "Missing.apk", true),  // no tablet: cannot be retried
    };
    // E is appended twice: a finished failure, then the same step unfinished. The later attempt is
    // the one that counts, so E gets no retry.
    TTaskInfo running = Row("E", TStepKind::Install, "one.apk", true);
    QList<TTaskInfo> withRunning = rows;
    withRunning.append(running);
    running.Finished = false;
    withRunning.append(running);  // a later attempt under way

    // Install, Push, Uninstall and Shutdown batches result. C's later success, D's later
    // cancellation, E's running attempt and the row without a tablet are all dropped.
    const QList<TRetryBatch> batches = PlanRetry(withRunning);
    ASSERT_EQ(batches.size(), 4);
    EXPECT_EQ(batches[0].Kind, TStepKind::Install);
    EXPECT_EQ(batches[0].DeviceIds, QStringList({"A", "B"}));
    EXPECT_EQ(batches[0].Items.value("A"), QStringList({"one.apk"}));
    EXPECT_EQ(batches[0].Items.value("B"), QStringList({"two.apk"}));
    EXPECT_EQ(batches[0].AllItems(), QStringList({"one.apk", "two.apk"}));
    // One step per tablet item: A's one.apk plus B's two.apk gives 2.
    EXPECT_EQ(batches[0].Steps, 2);
    EXPECT_EQ(batches[1].Kind, TStepKind::Push);
    EXPECT_EQ(batches[1].Items.value("A"), QStringList({"clips"}));
    // A's failed CreateFolder forms no batch of its own. It counts inside the push batch, so A has
    // 2 steps there: the folder and the push.
    EXPECT_EQ(batches[1].Steps, 2);
    EXPECT_EQ(batches[1].DeviceSteps.value("A"), 2);
    EXPECT_EQ(batches[2].Kind, TStepKind::Uninstall);
    EXPECT_EQ(batches[2].Items.value("B"), QStringList({"com.example.notes"}));
    EXPECT_EQ(batches[3].Kind, TStepKind::Shutdown);
    EXPECT_EQ(batches[3].DeviceIds, QStringList({"B"}));
    // A latest attempt that succeeded leaves nothing to retry.
    EXPECT_TRUE(PlanRetry({Row("A", TStepKind::Install, "one.apk", false)}).isEmpty());
}

TEST(TaskExport, EveryColumnQuotedWhereNeededIsoTimesAndNoFormulas)
{
    // The texts in English, rendered from the rows' data.
    TSrsLanguage language(testsupport::SourceDir() + "/resources/");
    // The global language is swapped for one read from the source resources, so rendered texts are
    // English, and it is put back at the end.
    TSrsLanguage* const saved = g_SrsLanguage;
    g_SrsLanguage = &language;
    language.SetLanguage("EN");
    TTaskInfo row = Row("127.0.0.1:40001", TStepKind::Install, "课本, 第二册.apk", true);
    row.DeviceNo = 0;
    row.DeviceName = "Tab \"7\"";
    row.BatchId = 7;
    row.StepNo = 2;
    row.StepCount = 5;
    // A fixed +08:00 offset, so the exported time must carry that offset rather than be shifted to
    // UTC.
    row.StartTime = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 1), Qt::OffsetFromUTC, 8 * 3600);
    row.EndTime = row.StartTime.addSecs(75);
    row.ReasonCode = TFailureReason::NoStorage;
    row.FailureDetail =
        "Performing Streamed Install\nadb: failed to install x.apk: Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]";
    TTaskInfo formula = Row("B", TStepKind::Other, "=HYPERLINK(\"http://x\")", false);
    formula.DeviceNo = 12;
    formula.FailureDetail = "- waiting for device -";

    QStringList captions;
    // The header line below shows twelve columns, c0 to c11.
    for (int n = 0; n < csvColumnCount; ++n)
        captions << QString("c%1").arg(n);
    const QString csv = TaskRowsCsv({row, formula}, captions);
    const QStringList lines = csv.split("\r\n");
    // Rows end in CR LF, so splitting leaves an empty piece after the last row.
    ASSERT_EQ(lines.size(), 4);  // header, two rows, the empty rest after the last CR LF
    EXPECT_EQ(lines[0], "c0,c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11");
    // Times in ISO 8601 with the offset from UTC: the same instant, read back.
    const QStringList fields = lines[1].split(',');
    const QRegularExpression iso("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$");
    // Quoted fields hold commas, so splitting on ',' shifts the field positions. The start time is
    // found as the field right after the "Failed" result instead.
    const int startedAt = int(fields.indexOf("Failed")) + 1;
    ASSERT_GT(startedAt, 0) << lines[1].toStdString();
    EXPECT_TRUE(iso.match(fields[startedAt]).hasMatch()) << fields[startedAt].toStdString();
    EXPECT_EQ(QDateTime::fromString(fields[startedAt], Qt::ISODate), row.StartTime);
    EXPECT_EQ(QDateTime::fromString(fields[startedAt + 1], Qt::ISODate), row.EndTime);
    // Device number 0 falls back to the serial as the label. The file name is quoted for its
    // comma, and the quotes inside the sentence are doubled.
    EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8(
        "127.0.0.1:40001,127.0.0.1:40001,7,2/5,\"课本, 第二册.apk\",\"[127.0.0.1:40001] Install App: [课本, 第二册.apk] "
        "to devices: [Tab \"\"7\"\"]\",Finished,Failed,")))
        << lines[1].toStdString();
    // The reason text, then the detail, with its line break turned into " | ".
    EXPECT_TRUE(lines[1].endsWith(
        ",not enough storage on the tablet,Performing Streamed Install | adb: failed to install x.apk: "
        "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]"))
        << lines[1].toStdString();
    // Text starting with '=' or '-' gets a leading apostrophe, so a spreadsheet does not read it
    // as a formula. Batch, step and time fields stay empty here.
    EXPECT_EQ(lines[2], "12,B,,,\"'=HYPERLINK(\"\"http://x\"\")\",,Finished,Successed,,,,'- waiting for device -");

    // The file: a byte-order mark, then the UTF-8 text.
    QTemporaryDir dir;
    const QString file = dir.filePath("tasks.csv");
    ASSERT_TRUE(ExportTaskRowsCsv(file, {row}, captions));
    const QByteArray bytes = testsupport::ReadAll(file);
    // The three bytes are the UTF-8 byte-order mark, written before the text.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(QString::fromUtf8(bytes.mid(3)).contains(QString::fromUtf8("课本, 第二册.apk")));
    QString error;
    // An unwritable path returns false and fills the error text.
    EXPECT_FALSE(ExportTaskRowsCsv(dir.filePath("no/such/folder/tasks.csv"), {row}, captions, &error));
    EXPECT_FALSE(error.isEmpty());
    g_SrsLanguage = saved;
}

TEST(TaskProgress, TimeLeftAtThePaceSoFar)
{
    const QDateTime start = QDateTime::currentDateTime();
    TBatchesProgress p{.Steps = 10, .Done = 0, .Failed = 0, .Started = start};
    // With Done at 0 there is no pace, so the result is -1.
    EXPECT_EQ(p.RemainingMs(start.addSecs(30)), -1);  // nothing done: no pace yet
    p.Done = 4;
    // 4 steps in 40 s is 10 s a step; the 6 steps left give 60000 ms.
    EXPECT_EQ(p.RemainingMs(start.addSecs(40)), 60000);
    p.Done = 10;
    // All steps done leaves 0.
    EXPECT_EQ(p.RemainingMs(start.addSecs(90)), 0);
}
