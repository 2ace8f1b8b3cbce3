/*
 * Tests the file helpers: recursive listing by mask, well-known folders and trailing slashes, file
 * sizes and their formatting, last path names, resource kinds by extension, store names,
 * ShellDelete in its exact and pattern modes, and scaling an image into a 16-bit bitmap. The
 * fixture gives each test its own temporary root. Make writes each file with its relative path as
 * its content, and it expects WriteAll to create the parent folders of nested names such as
 * sub/b.apk. Entries lists hidden and system entries as well and sorts them, so the expected lists
 * do not depend on the order the file system returns.
 */
#include "foundation/FileDelete.h"
#include "foundation/Format.h"
#include "foundation/IconBitmap.h"
#include "foundation/LibraryNames.h"
#include "foundation/Paths.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QTemporaryDir>

using testsupport::WriteAll;

namespace {

class FileHelpersTest : public ::testing::Test
{
protected:
    QString Root() const { return m_Dir.path(); }
    void Make(const QStringList& files) const
    {
        for (const QString& f : files)
            ASSERT_TRUE(WriteAll(Root() + "/" + f, f.toUtf8()));
    }
    QStringList Entries(const QString& sub = QString()) const
    {
        QStringList e =
            QDir(Root() + "/" + sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        e.sort();
        return e;
    }
    QTemporaryDir m_Dir;
};

// ---- ListFilesRecursive ----------------------------------------------------

TEST_F(FileHelpersTest, ListsEveryFileOfTheTreeDepthFirst)
{
    // The tree holds a hidden file and a hidden folder (sub/.cfg), which must be listed. The empty
    // folders must add nothing.
    Make({"a.txt", "noext", ".hidden", "sub/b.apk", "sub/deeper/c.txt", "sub/.cfg/d", "z/e.txt"});
    ASSERT_TRUE(QDir(Root()).mkpath("empty/inner"));

    // Both masks must match names without an extension, such as "noext" and ".hidden".
    for (const QString mask : {"*", "*.*"}) {
        SCOPED_TRACE(mask.toStdString());
        // The list starts with an entry so the test can show that results are appended and nothing
        // already in it is removed.
        QStringList list{"kept"};
        ListFilesRecursive(Root(), mask, &list);
        ASSERT_EQ(list.takeFirst(), "kept") << "the list is appended to";
        QStringList sorted = list;
        sorted.sort();
        QStringList expected;
        for (const char* f : {".hidden", "a.txt", "noext", "sub/.cfg/d", "sub/b.apk", "sub/deeper/c.txt", "z/e.txt"})
            expected << Root() + "/" + f;
        EXPECT_EQ(sorted, expected);
        // A subfolder's files come where the listing met the subfolder: all of a
        // folder's files (its own subfolders included) form one unbroken run.
        for (const QString folder : {"/sub/", "/sub/deeper/", "/sub/.cfg/", "/z/"}) {
            // If a folder's files are indices 2, 3 and 4, then last - first + 1 is 4 - 2 + 1 = 3,
            // which equals the count. Any other entry between them would make the span larger than
            // the count.
            qsizetype first = -1, last = -1, count = 0;
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (list[i].startsWith(Root() + folder)) {
                    if (first < 0)
                        first = i;
                    last = i;
                    ++count;
                }
            }
            EXPECT_EQ(last - first + 1, count) << folder.toStdString();
        }
    }
}

TEST_F(FileHelpersTest, MaskAppliesToFilesAndFoldersAlike)
{
    Make({"a.txt", "b.apk", "sub.txt/c.txt", "sub.txt/d.apk", "other/e.txt"});
    QStringList list;
    // The mask is not case-sensitive, and it is matched against folders too. sub.txt is entered
    // but other/ is not, so other/e.txt is left out. The trailing slash on the root gives no
    // doubled slash in the results.
    ListFilesRecursive(Root() + "/", "*.TXT", &list);
    list.sort();
    EXPECT_EQ(list, (QStringList{Root() + "/a.txt", Root() + "/sub.txt/c.txt"}));
}

TEST_F(FileHelpersTest, MissingFolderOrListAddsNothingAndLinkLoopsEnd)
{
    QStringList list;
    ListFilesRecursive(Root() + "/missing", "*", &list);
    EXPECT_TRUE(list.isEmpty());
    // A null list must be accepted without a crash.
    ListFilesRecursive(Root(), "*", nullptr);

    // A link back to a parent folder must not recurse for ever.
    Make({"loop/f"});
    // loop/back points to its own parent folder. The expected result shows that the link is
    // neither followed again and again nor listed itself.
    ASSERT_TRUE(QFile::link(Root() + "/loop", Root() + "/loop/back"));
    ListFilesRecursive(Root() + "/loop", "*", &list);
    EXPECT_EQ(list, QStringList{Root() + "/loop/f"});
}

// ---- Folders and sizes -----------------------------------------------------

TEST_F(FileHelpersTest, WellKnownFoldersAndClosingSlashes)
{
    // The temporary folder must end in a slash and exist.
    EXPECT_TRUE(GetTempDir().endsWith('/'));
    EXPECT_TRUE(QFileInfo(GetTempDir()).isDir());
    EXPECT_TRUE(GetLocalAppDataDir().endsWith('/'));

    // WithSlash leaves existing slashes alone, even doubled ones. WithoutSlash strips every
    // trailing slash but keeps a lone "/".
    const struct
    {
        QString Path, With, Without;
    } cases[] = {
        {"/a/with blank", "/a/with blank/", "/a/with blank"},
        {"/a/b/", "/a/b/", "/a/b"},
        {"/a/b//", "/a/b//", "/a/b"},
        {"/", "/", "/"},
        {"", "", ""},  // no path never becomes the root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        EXPECT_EQ(WithSlash(c.Path), c.With);
        EXPECT_EQ(WithoutSlash(c.Path), c.Without);
    }
}

TEST_F(FileHelpersTest, FileSizes)
{
    ASSERT_TRUE(WriteAll(Root() + "/f", QByteArray(1536, 'x')));
    EXPECT_EQ(GetFileSizeOf(Root() + "/f"), 1536);
    // A missing file and a folder both give size 0.
    EXPECT_EQ(GetFileSizeOf(Root() + "/missing"), 0);
    EXPECT_EQ(GetFileSizeOf(Root()), 0);
    // 1536 / 1024 = 1.5, which is shown as "1.50K".
    EXPECT_EQ(FormatFileSize(GetFileSizeOf(Root() + "/f")), "1.50K");
}

TEST(FormatFileSize, UsesBinaryUnitsTwoDecimalsAndTheLocalesSeparator)
{
    const struct
    {
        qint64 Size;
        const char* Expected;
    } cases[] = {
        {0, "0B"},
        {-5, "-5B"},
        {1000, "1000B"},
        {1023, "1023B"},
        {1024, "1.00K"},
        {1536, "1.50K"},
        {1048575, "1024.00K"},  // rounds up, still below the next unit; no thousands separator
        {1048576, "1.00M"},
        {5 * 1048576 + 1048576 / 4, "5.25M"},
        {1073741824, "1.00G"},
        {2000LL * 1073741824, "2000.00G"},
    };
    // The default locale is saved here and set back at the end, so later tests keep their locale.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Sizes below 1024 print as whole bytes. 1048575 / 1024 = 1023.999, which rounds to "1024.00K"
    // but stays in K because the unit is chosen from the raw size. 5 * 1048576 + 262144 = 5505024,
    // which is 5.25M. G is the largest unit, so 2000 G stays in G.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.Size), c.Expected) << c.Size;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The German locale's decimal comma is used, and no thousands separator appears in 1024,00.
    EXPECT_EQ(FormatFileSize(1536), "1,50K");
    EXPECT_EQ(FormatFileSize(1048575), "1024,00K");
    QLocale::setDefault(previous);
}

TEST(GetLastPathName, LastPieceOfAPath)
{
    const struct
    {
        const char* Path;
        const char* Expected;
    } cases[] = {
        {"/home/op/photos/", "photos"},
        {"/home/op/photos", "photos"},
        {"photos", "photos"},
        {"/a/b//", "b"},
        {"/", ""},
        {"", ""},
        {"/home/op/新建文件夹/", "新建文件夹"},
    };
    // Trailing slashes are ignored, "/" and "" give an empty name, and non-ASCII names come
    // through whole.
    for (const auto& c : cases)
        EXPECT_EQ(GetLastPathName(QString::fromUtf8(c.Path)), QString::fromUtf8(c.Expected)) << c.Path;
}

TEST(GetResType, KindFromExtension)
{
    const struct
    {
        const char* Ext;
        TResType Expected;
    } cases[] = {
        {".avi", rtVideo},  {".MP4", rtVideo}, {".wmv", rtVideo}, {".mp3", rtAudio}, {".Mid", rtAudio},
        {".jpeg", rtImage}, {".psd", rtImage}, {".docx", rtWord}, {".rtf", rtWord},  {".xlsx", rtExcel},
        {".pptx", rtPpt},   {".zip", rtRar},   {".RAR", rtRar},   {".ini", rtTxt},   {".log", rtTxt},
        {".pdf", rtPdf},    {"", rtFolder},    {".exe", rtOther}, {"mp4", rtOther},  {".apk", rtOther},
    };
    // The extension is given with its dot and matched without regard to case. "" means a folder,
    // while "mp4" without a dot and ".apk" fall to rtOther.
    for (const auto& c : cases)
        EXPECT_EQ(GetResType(c.Ext), c.Expected) << c.Ext;
    // These pin the numeric values of three members, so reordering the enum fails here.
    EXPECT_EQ(int(rtVideo), 0);
    EXPECT_EQ(int(rtFolder), 9);
    EXPECT_EQ(int(rtPdf), 10);
}

TEST(MakeStoreFileName, BracketsTheNameBeforeTheFirstOccurrenceOfItsExtension)
{
    const struct
    {
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"game.apk", "[game].apk"},
        {"notes", "[notes]"},
        {"a.apk.apk", "[a].apk"},
        {"x.apkx.apk", "[x].apk"},
        {"My App 2.0.apk", "[My App 2.0].apk"},
        {"游戏.apk", "[游戏].apk"},
        {".apk", "[].apk"},
        {"GAME.APK", "[GAME].APK"},
    };
    // Cutting starts at the first ".apk", even one inside ".apkx", and the extension is then added
    // back once in its own case. Other dots in the name stay, and a name with no extension is
    // simply bracketed.
    for (const auto& c : cases)
        EXPECT_EQ(MakeStoreFileName(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Expected)) << c.Name;
}

// ---- ShellDelete -------------------------------------------------------------

TEST_F(FileHelpersTest, DeletesAFileAFolderTreeOrEveryEntryOfAFolder)
{
    Make({"one.txt", "keep.txt", "tree/a", "tree/sub/b", "thumbs/x.png", "thumbs/.hidden", "thumbs/noext",
          "thumbs/sub/y.png"});
    // In exact mode a file is removed, and a folder given with a trailing slash is removed with
    // its whole tree.
    EXPECT_TRUE(ShellDelete(Root() + "/one.txt", TDeleteMode::Exact));
    EXPECT_TRUE(ShellDelete(Root() + "/tree/", TDeleteMode::Exact));
    // "*.*" in pattern mode removes every entry of thumbs, including the hidden file, the file
    // with no extension and the subfolder, but keeps the thumbs folder itself.
    EXPECT_TRUE(ShellDelete(Root() + "/thumbs/*.*", TDeleteMode::Pattern));
    EXPECT_EQ(Entries(), (QStringList{"keep.txt", "thumbs"}));
    EXPECT_TRUE(Entries("thumbs").isEmpty());

    Make({"thumbs/a.png", "thumbs/b.bmp", "thumbs/c"});
    // A narrower pattern removes only the matching files, and "*" then empties the folder.
    EXPECT_TRUE(ShellDelete(Root() + "/thumbs/*.png", TDeleteMode::Pattern));
    EXPECT_EQ(Entries("thumbs"), (QStringList{"b.bmp", "c"}));
    EXPECT_TRUE(ShellDelete(Root() + "/thumbs/*", TDeleteMode::Pattern));
    EXPECT_TRUE(Entries("thumbs").isEmpty());
}

TEST_F(FileHelpersTest, AnExactNameWithWildcardCharactersDeletesThatEntryOnly)
{
    // Library entries may be named with any character; a name is never a pattern
    // unless the caller asks for one.
    const struct
    {
        const char* Target;
        QStringList Left;
    } cases[] = {
        {"a?", {"*", "[ab]", "a.txt", "ab", "ax", "b"}},
        {"*", {"[ab]", "a.txt", "a?", "ab", "ax", "b"}},
        {"[ab]", {"*", "a.txt", "a?", "ab", "ax", "b"}},
        {"a*", {"*", "[ab]", "a.txt", "a?", "ab", "ax", "b"}},  // no such entry: nothing goes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        // The root is rebuilt for each case, so each target starts from the same seven entries.
        ASSERT_TRUE(QDir(Root()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(Root()));
        Make({"a?/inside", "*/inside", "[ab]", "ab/inside", "ax", "a.txt", "b"});
        // In exact mode, "?", "*" and "[ab]" are literal characters. Removing "a?" leaves "ab" and
        // "ax", and removing "a*" matches no entry but still reports success.
        EXPECT_TRUE(ShellDelete(Root() + "/" + c.Target, TDeleteMode::Exact));
        EXPECT_EQ(Entries(), c.Left);
    }
}

TEST_F(FileHelpersTest, DeleteOfWhatIsAlreadyGoneSucceeds)
{
    // Deleting what does not exist counts as success, in either mode.
    EXPECT_TRUE(ShellDelete(Root() + "/missing.txt", TDeleteMode::Exact));
    EXPECT_TRUE(ShellDelete(Root() + "/missing/*.*", TDeleteMode::Pattern));
    EXPECT_TRUE(ShellDelete(Root() + "/*.*", TDeleteMode::Pattern)) << "an empty folder";
    // An empty path is the one failure case here.
    EXPECT_FALSE(ShellDelete("", TDeleteMode::Exact));
}

TEST_F(FileHelpersTest, DeleteRemovesLinksNotWhatTheyPointTo)
{
    Make({"outside/precious", "lib/file"});
    ASSERT_TRUE(QFile::link(Root() + "/outside", Root() + "/lib/linkdir"));
    ASSERT_TRUE(QFile::link(Root() + "/outside/precious", Root() + "/lib/linkfile"));
    ASSERT_TRUE(QFile::link(Root() + "/nowhere", Root() + "/lib/dangling"));
    // Links to a folder and to a file, and a link to nothing, are removed as entries themselves.
    // The file they point to is kept.
    EXPECT_TRUE(ShellDelete(Root() + "/lib/*.*", TDeleteMode::Pattern));
    EXPECT_TRUE(Entries("lib").isEmpty());
    EXPECT_EQ(Entries("outside"), QStringList{"precious"});

    ASSERT_TRUE(QFile::link(Root() + "/outside", Root() + "/linkdir"));
    // An exact delete of a link to a folder removes only the link.
    EXPECT_TRUE(ShellDelete(Root() + "/linkdir", TDeleteMode::Exact));
    EXPECT_EQ(Entries("outside"), QStringList{"precious"});
}

// ---- ResizeImageToBitmap -----------------------------------------------------

TEST_F(FileHelpersTest, ScalesAnImageIntoA16BitBitmapByItsAspectRatio)
{
    const struct
    {
        // ExpectedH is H * Width / W rounded to the nearest whole number. For example, 2 * 32 / 3
        // = 21.33 gives 21, and 35 * 32 / 96 = 11.67 gives 12. A tall image keeps the given width,
        // so its height can exceed the width: 100 * 32 / 50 = 64.
        int W, H, Width, ExpectedH;
    } cases[] = {
        {64, 64, 32, 32},                   // square stays square
        {100, 50, 32, 16}, {3, 2, 32, 21},  // 21.33 rounds down
        {3, 2, 35, 23},                     // 23.33
        {200, 75, 32, 12},                  // 12.0
        {160, 70, 32, 14},                  // 14.0
        {96, 31, 32, 10},                   // 10.33
        {96, 34, 32, 11},                   // 11.33
        {96, 35, 32, 12},                   // 11.67 rounds up
        {50, 100, 32, 64},                  // taller than wide: kept undistorted
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 -> %3").arg(c.W).arg(c.H).arg(c.Width).toStdString());
        QImage source(c.W, c.H, QImage::Format_ARGB32);
        source.fill(QColor(255, 0, 0));
        const QString png = Root() + "/icon.png";
        const QString bmp = Root() + "/icon.bmp";
        ASSERT_TRUE(source.save(png));
        // The bitmap from the case before is removed, so the reader below can only see what this
        // case wrote.
        QFile::remove(bmp);
        const QImage result = ResizeImageToBitmap(png, bmp, c.Width);
        EXPECT_EQ(result.size(), QSize(c.Width, c.ExpectedH));
        EXPECT_EQ(result.depth(), 16);
        // The centre pixel must still be pure red after the change to a 16-bit format.
        EXPECT_EQ(result.pixelColor(c.Width / 2, c.ExpectedH / 2), QColor(255, 0, 0));
        // The written file is checked as well as the returned image: it must be a BMP of the same
        // size.
        QImageReader reader(bmp);
        EXPECT_EQ(reader.format(), "bmp");
        EXPECT_EQ(reader.size(), QSize(c.Width, c.ExpectedH));
    }
}

TEST_F(FileHelpersTest, TransparentPartsBecomeWhite)
{
    QImage source(8, 8, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    ASSERT_TRUE(source.save(Root() + "/t.png"));
    const QImage result = ResizeImageToBitmap(Root() + "/t.png", Root() + "/t.bmp", 32);
    // An 8x8 image scaled to width 32 comes out 32x32, so (16, 16) is inside it and must be white.
    EXPECT_EQ(result.pixelColor(16, 16), QColor(Qt::white));
}

TEST_F(FileHelpersTest, UnreadableImageGivesANullBitmapAndWritesNothing)
{
    Make({"not-an-image.png"});
    const struct
    {
        const char* Name;
        QString File;
    } cases[] = {
        {"no picture", Root() + "/not-an-image.png"},
        {"missing file", Root() + "/missing.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both a file that holds no picture and a missing file must give a null image and write no
        // output.
        EXPECT_TRUE(ResizeImageToBitmap(c.File, Root() + "/out.bmp", 32).isNull());
        EXPECT_FALSE(QFileInfo::exists(Root() + "/out.bmp"));
    }
}

}  // namespace
