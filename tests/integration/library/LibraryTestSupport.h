#pragma once
// A program folder (its own copy of the database, connected through g_Db) with empty
// library folders, a scratch folder for the files to import, and a job runner that
// answers the replace questions as a test says.
#include "DatabaseLock.h"
#include "data/LibraryService.h"
#include "ProgramDirFixture.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Readable names of the faults in failure messages.
const char* FaultName(TLibraryFault fault);
inline void PrintTo(TLibraryFault fault, std::ostream* os)
{
    *os << FaultName(fault);
}

class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    TLibraryPaths Paths() const;
    QString AppDir() const { return m_Dir->AppLibraryDir(); }
    QString FileDir() const { return m_Dir->FileLibraryDir(); }
    QString IconDir() const { return m_Icons.path() + QLatin1Char('/'); }
    // A file of nBytes bytes (a repeating pattern) in the scratch folder; its path.
    QString MakeSource(const QString& relativePath, qint64 nBytes, char fill = 'k') const;
    QString Work() const { return m_Work.path() + QLatin1Char('/'); }

    // Runs a job to its end; conflicts are answered by answer (keep all without one).
    using TAnswer = std::function<QList<bool>(const QList<TLibraryConflict>&)>;
    QList<TLibraryStepResult> Run(TLibraryJob& job, const TAnswer& answer = {});
    QList<TLibraryStepResult> Run(TLibraryJobKind kind, const QList<TLibraryEntry>& entries,
                                  const TAnswer& answer = {});

    // What the file library holds on disk (names, work folder included when left) and
    // in its rows (name -> size text).
    QStringList FilesOnDisk() const;
    QMap<QString, QString> FileRows() const;
    QStringList AppFilesOnDisk() const;
    // The job's work folders are gone.
    bool NoWorkLeft() const;

    std::unique_ptr<TProgramDirFixture> m_Dir;
    QTemporaryDir m_Work;
    QTemporaryDir m_Icons;
};
