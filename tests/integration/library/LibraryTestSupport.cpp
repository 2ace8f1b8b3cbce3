/*
 * Implements the LibraryTest fixture. SetUp builds a program folder with its own database and
 * empty app and file library folders, connects g_Db to it, and points the app library at it.
 * TearDown disconnects and puts back the tool folder, tool timeout and job database wait that
 * tests may change. MakeSource writes files to import into the scratch folder. Run starts a
 * TLibraryJob and polls it to its end, answering each batch of conflicts. The remaining helpers
 * read back the library folders and file rows so tests can compare them with the job's results.
 */
#include "LibraryTestSupport.h"

#include "data/AppBusiness.h"
#include "data/DbMain.h"
#include "usb/DeviceNumbers.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

const char* FaultName(TLibraryFault fault)
{
    switch (fault) {
    case TLibraryFault::None:
        return "None";
    case TLibraryFault::Cancelled:
        return "Cancelled";
    case TLibraryFault::NameNotAllowed:
        return "NameNotAllowed";
    case TLibraryFault::SourceMissing:
        return "SourceMissing";
    case TLibraryFault::AlreadyInLibrary:
        return "AlreadyInLibrary";
    case TLibraryFault::KindClash:
        return "KindClash";
    case TLibraryFault::InsideLibrary:
        return "InsideLibrary";
    case TLibraryFault::NotAnApk:
        return "NotAnApk";
    case TLibraryFault::DiskFull:
        return "DiskFull";
    case TLibraryFault::WriteFailed:
        return "WriteFailed";
    case TLibraryFault::ReadFailed:
        return "ReadFailed";
    case TLibraryFault::DatabaseBusy:
        return "DatabaseBusy";
    case TLibraryFault::DatabaseReadOnly:
        return "DatabaseReadOnly";
    case TLibraryFault::DatabaseFailed:
        return "DatabaseFailed";
    case TLibraryFault::MoveFailed:
        return "MoveFailed";
    }
    // Reached only for a value outside the listed enumerators, such as a cast integer, so a
    // failure message still prints something.
    return "?";
}

void LibraryTest::SetUp()
{
    m_Dir = std::make_unique<TProgramDirFixture>();
    ASSERT_TRUE(m_Dir->Ok()) << m_Dir->Error().toStdString();
    ASSERT_TRUE(m_Work.isValid());
    ASSERT_TRUE(m_Icons.isValid());
    ASSERT_TRUE(QDir().mkpath(AppDir()));
    ASSERT_TRUE(QDir().mkpath(FileDir()));
    // A fatal failure in SetUp keeps the test body from running, so no test runs without its
    // database.
    ASSERT_TRUE(g_Db.ConnectDb(m_Dir->DbFile()));
    SetAppLibraryDir(AppDir());
    // The device numbers are global and outlive a test, so they are cleared to keep one test's
    // numbers out of the next.
    g_DeviceNumbers.Clear();
}

void LibraryTest::TearDown()
{
    g_Db.DisconnectDb();
    // These setters change settings that outlive the fixture, so each is put back here, or one
    // test's values would carry into the next.
    SetToolsDir(QString());
    SetToolTimeoutMs(kRunQueryTimeoutMs);
    TLibraryJob::SetDatabaseWaitMs(30000);
}

TLibraryPaths LibraryTest::Paths() const
{
    return {AppDir(), FileDir(), IconDir()};
}

QString LibraryTest::MakeSource(const QString& relativePath, qint64 nBytes, char fill) const
{
    const QString path = Work() + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The chunk is at most 1 MiB. For 2.5 MiB the loop writes 1 MiB, 1 MiB, then 0.5 MiB. For zero
    // bytes the loop never runs and the file is left empty.
    const QByteArray chunk(qMin<qint64>(nBytes, 1 << 20), fill);
    for (qint64 left = nBytes; left > 0; left -= chunk.size())
        file.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
    return path;
}

QList<TLibraryStepResult> LibraryTest::Run(TLibraryJob& job, const TAnswer& answer)
{
    EXPECT_TRUE(job.Start());
    // On each poll, any pending conflicts are answered first. Without an answer function an empty
    // list is passed, which the header describes as keeping everything.
    const bool ended = testsupport::WaitFor([&] {
        const QList<TLibraryConflict> conflicts = job.Conflicts();
        if (!conflicts.isEmpty())
            job.Answer(answer ? answer(conflicts) : QList<bool>());
        return job.IsFinished();
    });
    EXPECT_TRUE(ended) << "the job did not end";
    // Results are returned even after a timeout, so a test sees the partial results next to the
    // failure.
    return job.Results();
}

QList<TLibraryStepResult> LibraryTest::Run(TLibraryJobKind kind, const QList<TLibraryEntry>& entries,
                                           const TAnswer& answer)
{
    TLibraryJob job(kind, Paths(), entries);
    return Run(job, answer);
}

QStringList LibraryTest::FilesOnDisk() const
{
    // Hidden and system entries are included so a leftover work folder or hidden file is counted.
    // Sorting makes the comparison independent of directory order.
    QStringList names =
        QDir(FileDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

QMap<QString, QString> LibraryTest::FileRows() const
{
    QMap<QString, QString> rows;
    // QMap::insert replaces, so two rows with the same name leave only the last size.
    for (const TFileInfo& file : GetFileList())
        rows.insert(file.FileName, file.FileSize);
    return rows;
}

QStringList LibraryTest::AppFilesOnDisk() const
{
    QStringList names = QDir(AppDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

bool LibraryTest::NoWorkLeft() const
{
    // Both library folders must lack the work folder.
    return !QFileInfo::exists(AppDir() + TLibraryJob::kWorkFolderName)
           && !QFileInfo::exists(FileDir() + TLibraryJob::kWorkFolderName);
}
