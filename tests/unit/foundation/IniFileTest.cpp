/*
 * Tests the INI helpers IniReadValue, IniReadSection and IniWriteValue against real files in a
 * temporary folder. The readers look names up without regard to case, decode values from GBK and
 * fall back to a caller's default. The writer rewrites only the line it changes and keeps every
 * other byte and line end. It refuses entries that would break the file's structure, leaves a file
 * untouched when the stored value already matches, and replaces the file by renaming unless the
 * folder forbids that. Most tests write a file, call the helpers, then compare the raw bytes read
 * back.
 */
#include "foundation/IniFile.h"

#include "FileSystemFaults.h"
#include "TestSupport.h"
#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace {

// Each test gets its own fresh temporary folder, so files written by one test never reach another;
// the folder is removed with the fixture.
class IniFileTest : public ::testing::Test
{
protected:
    QString Path(const QString& name) const { return m_Dir.filePath(name); }
    // Fails the current test, but does not stop it, when the bytes cannot be written; the path is
    // returned either way.
    QString Write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = Path(name);
        EXPECT_TRUE(WriteAll(path, bytes));
        return path;
    }
    QTemporaryDir m_Dir;
};

// A file as people leave them: a comment, blank lines, mixed case, blanks around
// '=', a value holding '=', GBK text, one LF-only line and no break at the end.
const QByteArray kMixed = "; settings\r\n"
                          "[system]\r\n"
                          "Language = EN \r\n"
                          "PATH_NAME=\xB9\xDC\xC0\xED\xCE\xC4\xBC\xFE\r\n"
                          "URL=a=b=c\n"
                          "\r\n"
                          "[Usb]\r\n"
                          "USB1=3\r\n"
                          "usb2=\r\n"
                          "\r\n"
                          "[SYSTEM]\r\n"
                          "LANGUAGE=XX\r\n"
                          "[tail]\r\n"
                          "k=v";

// The "def" default tells a missing key apart from one present with an empty value. The [SYSTEM]
// section appears twice in kMixed, and "LANGUAGE" yields "EN" from the first copy, not "XX" from
// the second.
TEST_F(IniFileTest, ReadsValuesAsWindowsProfileFilesDo)
{
    const QString file = Write("mixed.ini", kMixed);
    struct
    {
        const char* Section;
        const char* Key;
        QString Expected;
    } const cases[] = {
        {"SYSTEM", "LANGUAGE", "EN"},         // names without case, value trimmed
        {"System", "path_name", "管理文件"},  // GBK decoded
        {"system", "URL", "a=b=c"},           // after the first '=' only, LF-only line
        {"USB", "usb1", "3"},
        {"USB", "USB2", ""},              // present but empty: not the default
        {"USB", "usb3", "def"},           // missing key
        {"NOPE", "usb1", "def"},          // missing section
        {"USB", "LANGUAGE", "def"},       // key of another section
        {"tail", "k", "v"},               // last line without a break
        {"system", "; settings", "def"},  // comments are no keys
    };
    for (const auto& c : cases) {
        // Labels any failure with section/key, so one failing row among many can be found.
        SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
        EXPECT_EQ(IniReadValue(file, c.Section, c.Key, "def"), c.Expected);
    }
    // A file that does not exist is no error: the reader just returns the default.
    EXPECT_EQ(IniReadValue(Path("missing.ini"), "SYSTEM", "LANGUAGE", "CN"), "CN");
}

// IniReadSection returns the keys spelled as in the file and in file order; an unknown section or
// missing file gives an empty list.
TEST_F(IniFileTest, ReadsASectionInFileOrder)
{
    const QString file = Write("mixed.ini", kMixed);
    const QList<std::pair<QString, QString>> expected{{"USB1", "3"}, {"usb2", ""}};
    EXPECT_EQ(IniReadSection(file, "usb"), expected);
    EXPECT_TRUE(IniReadSection(file, "none").isEmpty());
    EXPECT_TRUE(IniReadSection(Path("missing.ini"), "usb").isEmpty());
}

// Each expected file is kMixed with exactly one line swapped or added, so any other byte that
// changes fails the comparison.
TEST_F(IniFileTest, WritesChangeOnlyTheirLineAndKeepEveryOtherByte)
{
    struct
    {
        const char* Name;
        const char* Section;
        const char* Key;
        QString Value;
        QByteArray Expected;
    } const cases[] = {
        {"existing key keeps its spelling and break", "SYSTEM", "LANGUAGE", "CN",
         QByteArray(kMixed).replace("Language = EN \r\n", "Language=CN\r\n")},
        {"existing LF-only line keeps its LF", "SYSTEM", "url", "x",
         QByteArray(kMixed).replace("URL=a=b=c\n", "URL=x\n")},
        {"new key goes after the section's last line, before the blank one", "USB", "usb3", "5",
         QByteArray(kMixed).replace("usb2=\r\n", "usb2=\r\nusb3=5\r\n")},
        {"new section at the end completes the last line", "NEW", "K", "管",
         QByteArray(kMixed) + "\r\n[NEW]\r\nK=\xB9\xDC\r\n"},
        {"last line without a break is replaced as it is", "TAIL", "K", "w", QByteArray(kMixed).replace("k=v", "k=w")},
        {"value is stored trimmed", "USB", "USB2", "  7  ", QByteArray(kMixed).replace("usb2=\r\n", "usb2=7\r\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy is needed for every row, since the previous row changed the file.
        const QString file = Write("w.ini", kMixed);
        // The error text is preset, to prove that a successful write leaves the out-parameter
        // alone.
        QString error = "untouched";
        ASSERT_TRUE(IniWriteValue(file, c.Section, c.Key, c.Value, &error));
        EXPECT_EQ(error, "untouched");
        EXPECT_EQ(ReadAll(file), c.Expected);
        // The value is stored trimmed, so reading back "  7  " gives "7".
        EXPECT_EQ(IniReadValue(file, c.Section, c.Key, "def"), c.Value.trimmed());
    }
}

TEST_F(IniFileTest, WritesSeeTheLinesTheReadersSeeWhateverTheLineEnds)
{
    // Files saved by old editors end their lines with CR alone, or carry a stray CR
    // inside a line; the readers split at every CR, so the writer must as well or
    // its change lands where no reader looks.
    struct
    {
        const char* Name;
        QByteArray Before;
        const char* Key;
        QByteArray After;
    } const cases[] = {
        {"CR-only file, existing key", "[SYSTEM]\rLANGUAGE=CN\rPATH_NAME=lib\r", "LANGUAGE",
         "[SYSTEM]\rLANGUAGE=EN\rPATH_NAME=lib\r"},
        {"CR-only file, new key takes the file's line end", "[SYSTEM]\rPATH_NAME=lib\r", "LANGUAGE",
         "[SYSTEM]\rPATH_NAME=lib\rLANGUAGE=EN\r"},
        {"CR-only file without a last break", "[SYSTEM]\rLANGUAGE=CN", "LANGUAGE", "[SYSTEM]\rLANGUAGE=EN"},
        {"lone CR inside a CR LF file splits the line", "[SYSTEM]\r\nLANGUAGE=CN\rX=1\r\nPATH_NAME=lib\r\n", "LANGUAGE",
         "[SYSTEM]\r\nLANGUAGE=EN\rX=1\r\nPATH_NAME=lib\r\n"},
        {"LF-only file", "[SYSTEM]\nPATH_NAME=lib\n", "LANGUAGE", "[SYSTEM]\nPATH_NAME=lib\nLANGUAGE=EN\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Write("cr.ini", c.Before);
        // The neighbouring key is read before and after the write; if reader and writer split
        // lines differently, the write would merge or split PATH_NAME's line and this value would
        // change.
        const QString pathBefore = IniReadValue(file, "SYSTEM", "PATH_NAME", "def");
        ASSERT_TRUE(IniWriteValue(file, "SYSTEM", c.Key, "EN"));
        EXPECT_EQ(ReadAll(file), c.After);
        EXPECT_EQ(IniReadValue(file, "SYSTEM", c.Key, "def"), "EN");
        EXPECT_EQ(IniReadValue(file, "SYSTEM", "PATH_NAME", "def"), pathBefore);
    }
}

// With the folder read-only, no new file can be renamed over the old one, so the writer must
// change the file's own bytes in place.
TEST_F(IniFileTest, AFileInAFolderThatCannotBeWrittenIsChangedInPlace)
{
    const QString folder = Path("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/Config.ini";
    ASSERT_TRUE(WriteAll(file, "[SYSTEM]\r\nLANGUAGE=CN\r\nPATH_NAME=lib\r\n"));
    testsupport::TReadOnlyPath lock(folder);
    // TReadOnlyPath reports whether it managed to lock the folder; when it did not, the test is
    // skipped with its reason rather than failed.
    if (!lock.Ok())
        GTEST_SKIP() << lock.Why().toStdString();

    // Longer, then shorter than before: the file grows and is cut back.
    ASSERT_TRUE(IniWriteValue(file, "SYSTEM", "LANGUAGE", "ENGLISH"));
    EXPECT_EQ(ReadAll(file), QByteArray("[SYSTEM]\r\nLANGUAGE=ENGLISH\r\nPATH_NAME=lib\r\n"));
    ASSERT_TRUE(IniWriteValue(file, "SYSTEM", "LANGUAGE", "EN"));
    // Going from "ENGLISH" to "EN" shrinks the content by five bytes; the exact comparison shows
    // that the file was cut to the new length and holds no leftover tail.
    EXPECT_EQ(ReadAll(file), QByteArray("[SYSTEM]\r\nLANGUAGE=EN\r\nPATH_NAME=lib\r\n"));
    ASSERT_TRUE(IniWriteValue(file, "USB", "usb1", "3"));
    EXPECT_EQ(IniReadValue(file, "USB", "usb1", "def"), "3");
    // Only Config.ini remains, so an in-place write leaves no temporary file behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Config.ini"});

    // A new file still cannot be made there.
    QString error;
    // The error text is "Unable to write to " followed by the path as given.
    EXPECT_FALSE(IniWriteValue(folder + "/Other.ini", "S", "K", "V", &error));
    EXPECT_EQ(error, "Unable to write to " + folder + "/Other.ini");
}

TEST_F(IniFileTest, AValueStoredAsAskedLeavesTheFileUntouched)
{
    // Kestro writes its language at every start; rewriting unchanged text would undo an
    // edit another program made between the read and the rename.
    const QByteArray content = "[SYSTEM]\r\nLANGUAGE=CN\r\nPATH_NAME=lib\r\n";
    const QString file = Write("same.ini", content);
    // The modification time is set far in the past, so any rewrite, even one with identical bytes,
    // shows up as a newer time.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    {
        // The handle is closed at the end of this block, before any write.
        QFile handle(file);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        ASSERT_TRUE(handle.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Three no-op writes: the exact value, a key in other case with a padded value that trims to
    // "CN", and another key unchanged.
    for (const auto& [key, value] : {std::pair{"LANGUAGE", "CN"}, {"language", " CN "}, {"PATH_NAME", "lib"}})
        ASSERT_TRUE(IniWriteValue(file, "SYSTEM", key, value)) << key;
    EXPECT_EQ(QFileInfo(file).lastModified().toUTC(), old);
    EXPECT_EQ(ReadAll(file), content);

    ASSERT_TRUE(IniWriteValue(file, "SYSTEM", "LANGUAGE", "EN"));
    // A real change does rewrite the file and moves its time forward.
    EXPECT_NE(QFileInfo(file).lastModified().toUTC(), old);
    EXPECT_EQ(ReadAll(file), QByteArray(content).replace("=CN", "=EN"));
}

// Bytes that do not form GBK hide only the value they sit in; the keys around them still read
// normally.
TEST_F(IniFileTest, BytesThatAreNoGbkSpoilOnlyTheirOwnValue)
{
    // A truncated character at the end of one value, an invalid pair in another.
    const QByteArray content = "[SYSTEM]\r\nLANGUAGE=EN\r\nPATH_NAME=\xB9\r\nTITLE=a\x81=b\r\n[USB]\r\nusb1=2\r\n";
    const QString file = Write("bad.ini", content);
    // The captured trace is checked for the message naming the bad section and key.
    testsupport::TTraceCapture trace;
    EXPECT_EQ(IniReadValue(file, "SYSTEM", "LANGUAGE", "def"), "EN");
    EXPECT_EQ(IniReadValue(file, "SYSTEM", "PATH_NAME", "def"), "def");
    EXPECT_EQ(IniReadValue(file, "SYSTEM", "TITLE", "def"), "def");
    EXPECT_EQ(IniReadValue(file, "USB", "usb1", "def"), "2");
    EXPECT_TRUE(trace.Contains("[SYSTEM] PATH_NAME holds bytes that are no GBK"));
    const QList<std::pair<QString, QString>> system{{"LANGUAGE", "EN"}};
    // The section listing also drops the two damaged keys and stops at [USB].
    EXPECT_EQ(IniReadSection(file, "SYSTEM"), system);

    // Writing another key keeps the damaged lines as they are; writing the damaged
    // key repairs it.
    ASSERT_TRUE(IniWriteValue(file, "SYSTEM", "LANGUAGE", "CN"));
    // The damaged bytes survive a write to another key byte for byte.
    EXPECT_EQ(ReadAll(file), QByteArray(content).replace("LANGUAGE=EN", "LANGUAGE=CN"));
    ASSERT_TRUE(IniWriteValue(file, "SYSTEM", "PATH_NAME", "管理"));
    EXPECT_EQ(IniReadValue(file, "SYSTEM", "PATH_NAME", "def"), "管理");
}

// A missing file is created with CR LF line ends; a second write whose section is spelled "system"
// joins the existing [SYSTEM] section instead of adding a new one.
TEST_F(IniFileTest, WritingToAMissingFileCreatesJustThatSectionAndKey)
{
    const QString file = Path("Config.ini");
    ASSERT_TRUE(IniWriteValue(file, "SYSTEM", "PATH_NAME", "管理文件"));
    EXPECT_EQ(ReadAll(file), QByteArray("[SYSTEM]\r\nPATH_NAME=\xB9\xDC\xC0\xED\xCE\xC4\xBC\xFE\r\n"));
    ASSERT_TRUE(IniWriteValue(file, "system", "LANGUAGE", "EN"));
    EXPECT_EQ(ReadAll(file), QByteArray("[SYSTEM]\r\nPATH_NAME=\xB9\xDC\xC0\xED\xCE\xC4\xBC\xFE\r\nLANGUAGE=EN\r\n"));
}

TEST_F(IniFileTest, ReplacesTheFileAtomicallyAndLeavesNoTemporaryFile)
{
    const QString file = Write("a.ini", "[S]\r\nK=old\r\n");
    // A reader that opened the file before the write keeps seeing the complete old
    // content: the new content went to a new file that was renamed over the old one.
    QFile reader(file);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    ASSERT_TRUE(IniWriteValue(file, "S", "K", "new"));
    EXPECT_EQ(reader.readAll(), QByteArray("[S]\r\nK=old\r\n"));
    EXPECT_EQ(ReadAll(file), QByteArray("[S]\r\nK=new\r\n"));
    // Only a.ini is listed, hidden files included, so no temporary file is left behind.
    EXPECT_EQ(QDir(m_Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.ini"});
}

TEST_F(IniFileTest, KeepsTheFilesPermissions)
{
    const QString file = Write("p.ini", "[S]\r\nK=1\r\n");
    const auto perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(file, perms));
    ASSERT_TRUE(IniWriteValue(file, "S", "K", "2"));
    // Qt sets the User bits for the current user, so these are masked out and only owner, group
    // and other bits are compared.
    EXPECT_EQ(QFileInfo(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), perms);
}

// For each path, the write fails with the fixed error text, and whatever the path held before is
// still there afterwards.
TEST_F(IniFileTest, RefusedWritesReturnFalseAndLeaveTheFileAlone)
{
    const QString blocker = Write("blocker", "not a folder");
    // A folder named like an INI file, so the target path exists but is no file.
    ASSERT_TRUE(QDir(m_Dir.path()).mkdir("folder.ini"));
    struct
    {
        const char* Name;
        QString File;
    } const cases[] = {
        {"folder does not exist", Path("no/such/dir/Config.ini")},
        {"folder is a file", blocker + "/Config.ini"},
        {"file is a folder", Path("folder.ini")},
#ifdef Q_OS_LINUX
        // Read-only for everyone, root included.
        {"read-only folder", "/proc/kestro-test-Config.ini"},
        {"read-only file", "/proc/version"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QByteArray before = ReadAll(c.File);
        QString error;
        EXPECT_FALSE(IniWriteValue(c.File, "SYSTEM", "LANGUAGE", "EN", &error));
        EXPECT_EQ(error, "Unable to write to " + c.File);
        EXPECT_EQ(ReadAll(c.File), before);
    }
    // Writing below "blocker" must not turn the file into a folder or change it.
    EXPECT_EQ(ReadAll(blocker), QByteArray("not a folder"));
}

TEST_F(IniFileTest, ReadOnlyFileIsRefused)
{
    const QByteArray content = "[SYSTEM]\r\nLANGUAGE=CN\r\n";
    const QString file = Write("ro.ini", content);
    // Refused for root too, who could otherwise rename a new file over it.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    QString error;
    EXPECT_FALSE(IniWriteValue(file, "SYSTEM", "LANGUAGE", "EN", &error));
    EXPECT_EQ(error, "Unable to write to " + file);
    EXPECT_EQ(ReadAll(file), content);
}

// Each row would add a section or line the caller did not ask for, or could not be encoded. The
// write is refused with some error text and the file keeps its bytes.
TEST_F(IniFileTest, EntriesThatWouldChangeTheFilesStructureAreRefused)
{
    const QByteArray content = "[SYSTEM]\r\nLANGUAGE=CN\r\n";
    struct
    {
        const char* Name;
        const char* Section;
        const char* Key;
        QString Value;
    } const cases[] = {
        {"line break in value", "SYSTEM", "PATH_NAME", "x\r\n[USB]\r\nusb1=9"},
        {"LF in value", "SYSTEM", "PATH_NAME", "x\nLANGUAGE=EN"},
        {"'=' in key", "SYSTEM", "A=B", "1"},
        {"']' in section", "A]B", "K", "1"},
        {"empty key", "SYSTEM", " ", "1"},
        {"value without GBK form", "SYSTEM", "PATH_NAME", "한국"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = Write("s.ini", content);
        QString error;
        EXPECT_FALSE(IniWriteValue(file, c.Section, c.Key, c.Value, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(ReadAll(file), content);
    }
}

// Eight threads write ten distinct keys each to one file that does not exist yet. Every key
// survives only if each read, change and write is finished before the next one starts.
TEST_F(IniFileTest, ConcurrentWritersLoseNoKey)
{
    const QString file = Path("c.ini");
    constexpr int kThreads = 8;
    constexpr int kKeys = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value; the file path and constants are captured by reference and
        // outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k)
                IniWriteValue(file, "S", QStringLiteral("k%1_%2").arg(t).arg(k), QString::number(k));
        });
    }
    for (auto& th : threads)
        th.join();
    // 8 × 10 = 80 keys must all be listed; the writes' return values are not checked, so this
    // count is the only test of success.
    EXPECT_EQ(IniReadSection(file, "S").size(), kThreads * kKeys);
}

}  // namespace
