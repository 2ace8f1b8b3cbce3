// The file library's imports and deletes on a worker, against real files, a real
// SQLite file and real faults: a stop in the middle, a full disk, a database another
// program holds or that can only be read. After each, every file in the library has
// its row and every row its file.
#include "LibraryTestSupport.h"

#include "data/AppBusiness.h"
#include "data/DbMain.h"
#include "FileSystemFaults.h"
#include "foundation/Format.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

using testsupport::ReadAll;
using testsupport::WaitFor;
using testsupport::WriteAll;

namespace {

// Reduces results to their faults so a whole run can be compared, order included, against an
// expected list in one assertion.
QList<TLibraryFault> Faults(const QList<TLibraryStepResult>& results)
{
    QList<TLibraryFault> faults;
    for (const TLibraryStepResult& r : results)
        faults.append(r.Fault);
    return faults;
}

// Every row has its entry on disk and every entry on disk its row.
void ExpectRowsMatchFiles(const QStringList& onDisk, const QMap<QString, QString>& rows)
{
    // QMap keys come sorted, but onDisk is compared as given, so the caller must pass its names in
    // that same sorted order.
    QStringList rowNames = rows.keys();
    rowNames.sort();
    EXPECT_EQ(onDisk, rowNames);
}

}  // namespace

TEST_F(LibraryTest, ImportedFilesArriveWithTheirRowsAndTheCountsAddUp)
{
    // 3 << 20 is 3145728, so this file is 3145733 bytes; the 5 bytes past whole mebibytes leave a
    // short last chunk.
    const QString big = MakeSource("lesson 1.mp4", (3 << 20) + 5);  // more than one copy chunk
    const QString chinese = MakeSource("新建 文件.txt", 1536);
    const QString empty = MakeSource("empty.log", 0);

    // The three sources cover three cases: a large file, a name with non-ASCII characters and
    // spaces, and an empty file.
    TLibraryJob job(TLibraryJobKind::ImportFiles, Paths(), {{big}, {chinese}, {empty}});
    const QList<TLibraryStepResult> results = Run(job);
    EXPECT_EQ(Faults(results), QList<TLibraryFault>(3, TLibraryFault::None));

    EXPECT_EQ(ReadAll(FileDir() + "lesson 1.mp4"), ReadAll(big));
    EXPECT_EQ(ReadAll(FileDir() + "新建 文件.txt"), ReadAll(chinese));
    const QMap<QString, QString> rows = FileRows();
    // The size is stored formatted, not as a byte count: 1536 bytes is 1536 / 1024 = 1.5 K,
    // written "1.50K", and zero bytes is "0B".
    EXPECT_EQ(rows.value("lesson 1.mp4"), FormatFileSize((3 << 20) + 5));
    EXPECT_EQ(rows.value("新建 文件.txt"), "1.50K");
    EXPECT_EQ(rows.value("empty.log"), "0B");
    ExpectRowsMatchFiles(FilesOnDisk(), rows);

    const TLibraryProgress progress = job.Progress();
    EXPECT_EQ(progress.Phase, TLibraryProgress::Finished);
    EXPECT_EQ(progress.FilesDone, 3);
    EXPECT_EQ(progress.FilesTotal, 3);
    // Only the two non-empty files add bytes: 3145733 + 1536 = 3147269. The empty file adds
    // nothing but still counts among the three files done.
    EXPECT_EQ(progress.BytesTotal, (3 << 20) + 5 + 1536);
    EXPECT_EQ(progress.BytesDone, progress.BytesTotal);
    EXPECT_TRUE(NoWorkLeft());
}

TEST_F(LibraryTest, ExistingFilesAreReplacedOnlyWhenTheOperatorSaysSo)
{
    // The same setup runs twice, once refusing every replacement and once accepting every one.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        // Each pass starts from an empty library folder and an empty srs_file table, so the first
        // pass cannot leak into the second.
        ASSERT_TRUE(QDir(FileDir()).removeRecursively() && QDir().mkpath(FileDir()));
        ASSERT_TRUE(g_Db.ExecSQL("DELETE FROM srs_file"));
        // One file with its row, one left without a row by an earlier run.
        ASSERT_TRUE(WriteAll(FileDir() + "a.txt", "old a"));
        ASSERT_TRUE(AddFileRecord("a.txt", "5B"));
        ASSERT_TRUE(WriteAll(FileDir() + "b.txt", "old b!"));
        // Sizes of 100, 200 and 300 bytes differ from the old contents, so the stored sizes show
        // which copy won.
        const QString a = MakeSource("src/a.txt", 100, 'a');
        const QString b = MakeSource("src/b.txt", 200, 'b');
        const QString c = MakeSource("src/c.txt", 300, 'c');

        QList<TLibraryConflict> asked;
        const QList<TLibraryStepResult> results =
            Run(TLibraryJobKind::ImportFiles, {{a}, {b}, {c}}, [&](const QList<TLibraryConflict>& conflicts) {
                asked = conflicts;
                return QList<bool>(conflicts.size(), replace);
            });
        // a.txt and b.txt already exist on disk, so both are asked about whether or not they have
        // a row; c.txt is new and is not.
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[0].Target, FileDir() + "a.txt");
        EXPECT_EQ(asked[0].Source, a);
        EXPECT_EQ(asked[1].Target, FileDir() + "b.txt");
        ASSERT_EQ(results.size(), 3);
        EXPECT_EQ(Faults(results), QList<TLibraryFault>(3, TLibraryFault::None));
        // Keeping a.txt marks its step as skipped, and replacing it does not; the new c.txt is
        // never skipped.
        EXPECT_EQ(results[0].Skipped, !replace);
        EXPECT_FALSE(results[2].Skipped);

        const QMap<QString, QString> rows = FileRows();
        if (replace) {
            EXPECT_EQ(ReadAll(FileDir() + "a.txt"), ReadAll(a));
            // "100B" and "200B" are the sizes of the new copies.
            EXPECT_EQ(rows.value("a.txt"), "100B");
            EXPECT_EQ(rows.value("b.txt"), "200B");
        } else {
            // "old a" is 5 bytes, matching its existing "5B" row.
            EXPECT_EQ(ReadAll(FileDir() + "a.txt"), "old a");
            EXPECT_EQ(rows.value("a.txt"), "5B");
            // The file that had no row is listed now, with its own size.
            EXPECT_EQ(ReadAll(FileDir() + "b.txt"), "old b!");
            // "old b!" is 6 bytes, so the row measured from the kept file reads "6B".
            EXPECT_EQ(rows.value("b.txt"), "6B");
        }
        EXPECT_EQ(rows.value("c.txt"), "300B");
        ExpectRowsMatchFiles(FilesOnDisk(), rows);
        EXPECT_TRUE(NoWorkLeft());
    }
}

// The progress dialog polls the job; between an answer and the worker waking up
// (long on a loaded machine) it must not find the same questions and ask again.
TEST_F(LibraryTest, QuestionsEndTheMomentTheyAreAnsweredOrTheJobIsCancelled)
{
    ASSERT_TRUE(WriteAll(FileDir() + "a.txt", "old a"));
    ASSERT_TRUE(AddFileRecord("a.txt", "5B"));
    const QString a = MakeSource("src/a.txt", 100, 'a');
    // One pass ends the question by answering it, the other by cancelling the job.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "answered");
        TLibraryJob job(TLibraryJobKind::ImportFiles, Paths(), {{a}});
        ASSERT_TRUE(job.Start());
        // Waits until the worker is asking about the existing a.txt.
        ASSERT_TRUE(WaitFor([&] { return !job.Conflicts().isEmpty(); }));
        if (cancel)
            job.Cancel();
        else
            job.Answer({false});
        // Checked at once, before the worker can have woken up.
        EXPECT_TRUE(job.Conflicts().isEmpty());
        if (!cancel) {
            EXPECT_NE(job.Progress().Phase, TLibraryProgress::Asking);
        }
        // Allows up to 30 s for the worker to finish either way.
        ASSERT_TRUE(job.Wait(30000));
        // Neither declining nor cancelling may overwrite the library's copy.
        EXPECT_EQ(ReadAll(FileDir() + "a.txt"), "old a");
    }
}

TEST_F(LibraryTest, AFolderArrivesWholeAndMergesFileByFileIntoTheLibrarysFolder)
{
    // The source tree holds a nested file, a hidden file and an empty folder, all of which must
    // arrive.
    MakeSource("Unit 3/reading/a.pdf", 100);
    MakeSource("Unit 3/reading/deep/b.txt", 5);
    MakeSource("Unit 3/.hidden", 7);
    ASSERT_TRUE(QDir().mkpath(Work() + "Unit 3/empty"));

    QList<TLibraryStepResult> results = Run(TLibraryJobKind::ImportFolder, {{Work() + "Unit 3/"}});
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].Fault, TLibraryFault::None);
    EXPECT_EQ(results[0].Name, "Unit 3");
    const QString tree = FileDir() + "Unit 3/";
    EXPECT_EQ(ReadAll(tree + "reading/deep/b.txt"), ReadAll(Work() + "Unit 3/reading/deep/b.txt"));
    EXPECT_TRUE(QFileInfo(tree + ".hidden").isFile());
    EXPECT_TRUE(QFileInfo(tree + "empty").isDir());
    // A folder gets a single row under its own name with size "0", not one row for each file
    // inside it.
    EXPECT_EQ(FileRows(), (QMap<QString, QString>{{"Unit 3", "0"}}));

    // Again, changed: one file replaced, one kept, one new; a file only the library
    // has stays.
    MakeSource("Unit 3/reading/a.pdf", 50, 'n');
    // a.pdf changes from 100 to 50 bytes and b.txt from 5 to 9, all filled with 'n', so a kept
    // file can be told apart from a replaced one.
    MakeSource("Unit 3/reading/deep/b.txt", 9, 'n');
    MakeSource("Unit 3/new.txt", 3, 'n');
    ASSERT_TRUE(WriteAll(tree + "library-only.txt", "mine"));
    QStringList asked;
    // The path has no trailing slash this time, and it still names the same "Unit 3" folder.
    results = Run(TLibraryJobKind::ImportFolder, {{Work() + "Unit 3"}}, [&](const QList<TLibraryConflict>& conflicts) {
        QList<bool> answers;
        for (const TLibraryConflict& c : conflicts) {
            // Targets are recorded relative to the library's copy of the folder.
            asked.append(c.Target.mid(tree.size()));
            // Only a.pdf is replaced; every other conflict is declined.
            answers.append(c.Target.endsWith("a.pdf"));
        }
        return answers;
    });
    asked.sort();
    // Every file present in both trees is asked about, even the unchanged .hidden. new.txt and
    // library-only.txt are not asked about.
    EXPECT_EQ(asked, QStringList({".hidden", "reading/a.pdf", "reading/deep/b.txt"}));
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].Fault, TLibraryFault::None);
    EXPECT_EQ(ReadAll(tree + "reading/a.pdf"), QByteArray(50, 'n'));
    // The declined b.txt keeps its content from the first import: 5 bytes of the fill MakeSource
    // uses when none is given, which the last test shows to be 'k'.
    EXPECT_EQ(ReadAll(tree + "reading/deep/b.txt"), QByteArray(5, 'k'));
    EXPECT_EQ(ReadAll(tree + "new.txt"), "nnn");
    // Merging never deletes what only the library holds.
    EXPECT_EQ(ReadAll(tree + "library-only.txt"), "mine");
    // The second import adds no row: the folder keeps its single one.
    EXPECT_EQ(FileRows().size(), 1);
    EXPECT_TRUE(NoWorkLeft());
}

TEST_F(LibraryTest, EntriesThatCannotBeImportedSayWhyAndTouchNothing)
{
    MakeSource("inner/x.txt", 1);
    // A folder already named clash.txt in the library turns importing the file clash.txt into a
    // clash of kinds.
    ASSERT_TRUE(QDir().mkpath(FileDir() + "clash.txt"));  // a folder where a file would go
    const QString clash = MakeSource("clash.txt", 4);
    const struct
    {
        const char* Name;
        TLibraryJobKind Kind;
        QString Path;
        TLibraryFault Fault;
    } cases[] = {
        {"missing file", TLibraryJobKind::ImportFiles, Work() + "missing.txt", TLibraryFault::SourceMissing},
        {"folder where a file would go", TLibraryJobKind::ImportFiles, clash, TLibraryFault::KindClash},
        {"the file system's root", TLibraryJobKind::ImportFolder, "/", TLibraryFault::NameNotAllowed},
        {"the library itself", TLibraryJobKind::ImportFolder, FileDir(), TLibraryFault::InsideLibrary},
        {"a folder holding the library", TLibraryJobKind::ImportFolder, m_Dir->Dir(), TLibraryFault::InsideLibrary},
        {"missing folder", TLibraryJobKind::ImportFolder, Work() + "gone/", TLibraryFault::SourceMissing},
    };
    // Each case runs as its own job, so one failure cannot hide another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QList<TLibraryStepResult> results = Run(c.Kind, {{c.Path}});
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(results[0].Fault, c.Fault);
    }
    // The only entry left is the clash.txt folder made beforehand: no case copied anything or
    // added a row.
    EXPECT_EQ(FilesOnDisk(), QStringList({"clash.txt"}));
    EXPECT_TRUE(FileRows().isEmpty());
}

TEST_F(LibraryTest, StoppingAnImportLeavesNoFileWithoutItsRowAndNoRowWithoutItsFile)
{
    // Big enough that the stop lands while they are copied.
    const QString first = MakeSource("first.txt", 10);
    // 256 << 20 is 268435456 bytes, 256 MiB each.
    const QString big1 = MakeSource("big1.bin", 256 << 20);
    const QString big2 = MakeSource("big2.bin", 256 << 20);
    TLibraryJob job(TLibraryJobKind::ImportFiles, Paths(), {{first}, {big1}, {big2}});
    ASSERT_TRUE(job.Start());
    ASSERT_TRUE(WaitFor([&] {
        const TLibraryProgress p = job.Progress();
        // Cancels once more than 1 MiB past the 10-byte first.txt has been copied, so first.txt is
        // done and a big file is in flight. A job that finishes early also ends the wait.
        return job.IsFinished() || (p.Phase == TLibraryProgress::Working && p.BytesDone > 10 + (1 << 20));
    }));
    job.Cancel();
    // When Cancel returns, the job either reports that it is stopping or has already finished.
    EXPECT_TRUE(job.Progress().Cancelling || job.IsFinished());
    ASSERT_TRUE(WaitFor([&] { return job.IsFinished(); }));

    const QList<TLibraryStepResult> results = job.Results();
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].Fault, TLibraryFault::None);
    // Depending on timing, results[1] may have completed or been cancelled, so only the first and
    // last results are fixed.
    EXPECT_EQ(results[2].Fault, TLibraryFault::Cancelled);
    EXPECT_TRUE(job.WasCancelled());
    // Whatever results[1] became, files and rows agree.
    ExpectRowsMatchFiles(FilesOnDisk(), FileRows());
    EXPECT_TRUE(FileRows().contains("first.txt"));
    EXPECT_FALSE(FileRows().contains("big2.bin"));
    EXPECT_TRUE(NoWorkLeft());

    // A folder stopped half-way leaves neither folder nor row.
    for (int n = 0; n < 4; ++n)
        MakeSource(QStringLiteral("tree/part%1.bin").arg(n), 128 << 20);
    // Four parts of 128 MiB, 512 MiB in all, keep the folder copy running well past the 1 MiB
    // point where it is cancelled.
    TLibraryJob folder(TLibraryJobKind::ImportFolder, Paths(), {{Work() + "tree"}});
    ASSERT_TRUE(folder.Start());
    ASSERT_TRUE(WaitFor([&] { return folder.IsFinished() || folder.Progress().BytesDone > (1 << 20); }));
    folder.Cancel();
    ASSERT_TRUE(WaitFor([&] { return folder.IsFinished(); }));
    ASSERT_EQ(folder.Results().size(), 1);
    EXPECT_EQ(folder.Results()[0].Fault, TLibraryFault::Cancelled);
    // A cancelled folder is removed as a whole, not left partly copied.
    EXPECT_FALSE(QFileInfo::exists(FileDir() + "tree"));
    EXPECT_FALSE(FileRows().contains("tree"));
    EXPECT_TRUE(NoWorkLeft());
}

TEST_F(LibraryTest, AFullDiskFailsTheEntryThatDoesNotFitAndKeepsTheRest)
{
    // An 8 MiB disk is placed under the library folder; where that cannot be done, the test is
    // skipped.
    testsupport::TSmallDisk disk(FileDir(), 8 << 20);
    if (!disk.Ok())
        GTEST_SKIP() << disk.Why().toStdString();
    const QString small = MakeSource("small.txt", 1000);
    // 20 MiB cannot fit in 8 MiB, while 1000 and 2000 bytes can.
    const QString huge = MakeSource("huge.bin", 20 << 20);
    const QString after = MakeSource("after.txt", 2000);

    const QList<TLibraryStepResult> results = Run(TLibraryJobKind::ImportFiles, {{small}, {huge}, {after}});
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].Fault, TLibraryFault::None);
    EXPECT_EQ(results[1].Fault, TLibraryFault::DiskFull);
    EXPECT_FALSE(results[1].Detail.isEmpty());
    // The failed copy gave its room back before the next entry.
    EXPECT_EQ(results[2].Fault, TLibraryFault::None);
    // Names come sorted, so after.txt precedes small.txt.
    EXPECT_EQ(FilesOnDisk(), QStringList({"after.txt", "small.txt"}));
    ExpectRowsMatchFiles(FilesOnDisk(), FileRows());
    EXPECT_TRUE(NoWorkLeft());
}

TEST_F(LibraryTest, AWriteThatFailsMidwayFailsItsEntryOnly)
{
    // Where no small disk can be mounted, the system refuses writes beyond a file size
    // limit instead (the signal it would send is ignored, so the write fails).
    const QString small = MakeSource("small.txt", 1000);
    const QString large = MakeSource("large.bin", 6 << 20);
    const QString folderFile = MakeSource("tree/inner/large.bin", 6 << 20);
    MakeSource("tree/ok.txt", 10);

    // Zero-initialised, then filled by getrlimit so the original limit can be restored.
    struct rlimit previous
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Ignoring SIGXFSZ turns writes past the limit into failed writes instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = previous;
    // 2 << 20 is 2 MiB: the 1000-byte file fits, while the 6 MiB files do not.
    limit.rlim_cur = 2 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const QList<TLibraryStepResult> files = Run(TLibraryJobKind::ImportFiles, {{small}, {large}});
    const QList<TLibraryStepResult> folder = Run(TLibraryJobKind::ImportFolder, {{Work() + "tree"}});
    // The limit and the handler are restored before any assertion on the results, so a failed
    // check cannot leave them in force.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].Fault, TLibraryFault::None);
    // Only the oversize file fails; the one before it stands.
    EXPECT_EQ(files[1].Fault, TLibraryFault::WriteFailed);
    ASSERT_EQ(folder.size(), 1);
    EXPECT_EQ(folder[0].Fault, TLibraryFault::WriteFailed);
    // A folder's failure names the file inside it that failed, relative to the folder.
    EXPECT_TRUE(folder[0].Detail.startsWith("inner/large.bin")) << folder[0].Detail.toStdString();
    // Neither the failed folder nor the partly written large.bin leaves anything behind.
    EXPECT_EQ(FilesOnDisk(), QStringList({"small.txt"}));
    ExpectRowsMatchFiles(FilesOnDisk(), FileRows());
    EXPECT_TRUE(NoWorkLeft());
    Q_UNUSED(folderFile);
}

TEST_F(LibraryTest, ADatabaseHeldByAnotherProgramIsWaitedForAndALongerHoldFailsCleanly)
{
    const QString a = MakeSource("a.txt", 10);
    {
        // Held for 5 s: the import waits, saying so, and then completes.
        testsupport::TDatabaseLock lock(m_Dir->DbFile());
        ASSERT_TRUE(lock.Ok());
        TLibraryJob job(TLibraryJobKind::ImportFiles, Paths(), {{a}});
        ASSERT_TRUE(job.Start());
        // Waits until the job says it is waiting for the database. The job must not have finished,
        // since the database is held.
        ASSERT_TRUE(WaitFor([&] { return job.Progress().WaitingForDatabase || job.IsFinished(); }));
        EXPECT_FALSE(job.IsFinished());
        // Keeps the lock for 5 s to show that the job waits that long without giving up.
        QDeadlineTimer held(5000);
        WaitFor([&] { return held.hasExpired(); });
        // Releasing the lock lets the waiting import go on to completion.
        lock.Release();
        ASSERT_TRUE(WaitFor([&] { return job.IsFinished(); }));
        ASSERT_EQ(job.Results().size(), 1);
        EXPECT_EQ(job.Results()[0].Fault, TLibraryFault::None);
        // Once finished, the job no longer claims to be waiting.
        EXPECT_FALSE(job.Progress().WaitingForDatabase);
    }
    EXPECT_EQ(FileRows().value("a.txt"), "10B");

    // Held past the wait: the import and the delete fail, each leaving things as they were.
    TLibraryJob::SetDatabaseWaitMs(500);
    const QString b = MakeSource("b.txt", 20);
    testsupport::TDatabaseLock lock(m_Dir->DbFile());
    ASSERT_TRUE(lock.Ok());
    const QList<TLibraryStepResult> import = Run(TLibraryJobKind::ImportFiles, {{b}});
    ASSERT_EQ(import.size(), 1);
    EXPECT_EQ(import[0].Fault, TLibraryFault::DatabaseBusy);
    // The delete targets a.txt, imported above, so its file must survive the failed delete.
    const QList<TLibraryStepResult> removal = Run(TLibraryJobKind::DeleteFiles, {{"1", "a.txt"}});
    ASSERT_EQ(removal.size(), 1);
    EXPECT_EQ(removal[0].Fault, TLibraryFault::DatabaseBusy);
    lock.Release();
    // Neither the refused import of b.txt nor the refused delete changed the disk.
    EXPECT_EQ(FilesOnDisk(), QStringList({"a.txt"}));
    EXPECT_EQ(ReadAll(FileDir() + "a.txt"), ReadAll(a));
    ExpectRowsMatchFiles(FilesOnDisk(), FileRows());
    EXPECT_TRUE(NoWorkLeft());
}

TEST_F(LibraryTest, ADatabaseThatCanOnlyBeReadFailsEveryChangeAndTheFilesStayAsTheyWere)
{
    const QString a = MakeSource("a.txt", 10);
    ASSERT_EQ(Faults(Run(TLibraryJobKind::ImportFiles, {{a}})), QList<TLibraryFault>{TLibraryFault::None});
    // The row id is read while the database is still connected and writable.
    const QString id = FileRecordId("a.txt");
    // The connection is closed before the file is made read-only and opened again, so the new
    // connection sees it as read-only. Where read-only cannot be enforced, the test is skipped.
    g_Db.DisconnectDb();
    testsupport::TReadOnlyPath lock(m_Dir->DbFile());
    if (!lock.Ok())
        GTEST_SKIP() << lock.Why().toStdString();
    ASSERT_TRUE(g_Db.ConnectDb(m_Dir->DbFile()));
    ASSERT_TRUE(g_Db.IsReadOnly());

    const QString b = MakeSource("b.txt", 20);
    // The import and the delete each fail as DatabaseReadOnly.
    EXPECT_EQ(Faults(Run(TLibraryJobKind::ImportFiles, {{b}})), QList<TLibraryFault>{TLibraryFault::DatabaseReadOnly});
    EXPECT_EQ(Faults(Run(TLibraryJobKind::DeleteFiles, {{id, "a.txt"}})),
              QList<TLibraryFault>{TLibraryFault::DatabaseReadOnly});
    // b.txt was never copied, and a.txt was not removed.
    EXPECT_EQ(FilesOnDisk(), QStringList({"a.txt"}));
    EXPECT_EQ(ReadAll(FileDir() + "a.txt"), ReadAll(a));
    EXPECT_TRUE(NoWorkLeft());
}

TEST_F(LibraryTest, DeletingAnEntryWhoseNameHoldsWildcardsDeletesThatEntryOnly)
{
    // Folders and files whose own names read as patterns, beside the names they would match.
    for (const char* folder : {"a?", "ab", "ax"}) {
        // Each folder holds a file, so deleting a folder means removing a non-empty tree.
        ASSERT_TRUE(WriteAll(FileDir() + folder + "/inside.txt", "x"));
        ASSERT_TRUE(AddFileRecord(folder, "0"));
    }
    // Read as patterns, "a?" would match ab and ax, "*" every entry, and "[ab]" the entry b; taken
    // literally, each names only itself.
    for (const char* file : {"*", "[ab]", "b", "a.txt"}) {
        ASSERT_TRUE(WriteAll(FileDir() + file, "x"));
        ASSERT_TRUE(AddFileRecord(file, "1B"));
    }
    QList<TLibraryEntry> entries;
    for (const char* name : {"a?", "*", "[ab]"})
        entries.append({FileRecordId(name), name});
    const QList<TLibraryStepResult> results = Run(TLibraryJobKind::DeleteFiles, entries);
    EXPECT_EQ(Faults(results), QList<TLibraryFault>(3, TLibraryFault::None));

    // Exactly the three named entries went; ab, ax and b, which the patterns would have caught,
    // remain.
    EXPECT_EQ(FilesOnDisk(), QStringList({"a.txt", "ab", "ax", "b"}));
    ExpectRowsMatchFiles(FilesOnDisk(), FileRows());
    // The contents of a neighbouring folder are untouched as well.
    EXPECT_TRUE(QFileInfo(FileDir() + "ab/inside.txt").isFile());
    EXPECT_TRUE(NoWorkLeft());
}

TEST_F(LibraryTest, DeletingRemovesFilesAndTreesAndRowsWhoseFilesAreAlreadyGone)
{
    MakeSource("tree/a/b.txt", 2000);
    MakeSource("tree/c.txt", 1000);
    ASSERT_EQ(Faults(Run(TLibraryJobKind::ImportFolder, {{Work() + "tree"}})),
              QList<TLibraryFault>{TLibraryFault::None});
    const QString f = MakeSource("f.txt", 500);
    ASSERT_EQ(Faults(Run(TLibraryJobKind::ImportFiles, {{f}})), QList<TLibraryFault>{TLibraryFault::None});
    // A row with no file behind it; deleting it must still succeed and remove the row.
    ASSERT_TRUE(AddFileRecord("gone.txt", "1B"));
    // A link in the library is removed, never what it points to.
    const QString outside = MakeSource("outside/keep.txt", 4);
    // The link points at a folder outside the library that holds a 4-byte file.
    ASSERT_TRUE(QFile::link(Work() + "outside", FileDir() + "linked"));
    ASSERT_TRUE(AddFileRecord("linked", "0"));

    QList<TLibraryEntry> entries;
    for (const char* name : {"tree", "f.txt", "gone.txt", "linked"})
        entries.append({FileRecordId(name), name});
    TLibraryJob job(TLibraryJobKind::DeleteFiles, Paths(), entries);
    EXPECT_EQ(Faults(Run(job)), QList<TLibraryFault>(4, TLibraryFault::None));
    EXPECT_TRUE(FilesOnDisk().isEmpty());
    EXPECT_TRUE(FileRows().isEmpty());
    // The outside file still holds its four bytes of the default fill.
    EXPECT_EQ(ReadAll(outside), "kkkk");
    // Only bytes actually removed count: 2000 + 1000 for the tree plus 500 for f.txt make 3500.
    // The missing file and the link add none.
    EXPECT_EQ(job.Progress().BytesDone, 3500);
    EXPECT_TRUE(NoWorkLeft());
}
