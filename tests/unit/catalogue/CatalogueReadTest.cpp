// Reading texts through TSrsLanguage: defaults without files, language switches,
// incomplete files, edits seen without restart, reads during switches.
#include "CatalogueTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

using namespace cattest;

namespace {

// Builds the "SECTION/KEY" id under which ParseLangFile stores values, so a table entry can be
// looked up in a parsed file.
QString Id(const TSrsLanguageEntry& e)
{
    return QString::fromLatin1(e.Section) + QLatin1Char('/') + QString::fromLatin1(e.Key);
}

// A temporary program folder holding copies of the shipped language files.
class CatalogueFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Dir.isValid());
        m_strPath = m_Dir.path() + QLatin1Char('/');
        // Copies both shipped files into the temporary folder, so tests can edit or delete them
        // without touching the source tree, and keeps each one's parse as the expected values.
        for (const char* code : {"CN", "EN"}) {
            const QString name = QStringLiteral("Language_%1.ini").arg(code);
            const QByteArray raw = testsupport::ReadAll(ResourceDir() + name);
            ASSERT_FALSE(raw.isEmpty()) << qPrintable(name);
            ASSERT_TRUE(testsupport::WriteAll(m_strPath + name, raw));
            m_Shipped.insert(code, ParseLangFile(raw));
        }
    }

    // Every entry read through its own method equals the file's text for its section and key.
    void ExpectAllFromFile(const TSrsLanguage& lang, const TParsedLangFile& file)
    {
        // Index i pairs an entry with its reading method only because Entries() and Getters()
        // share the table order; the size check guards that pairing.
        const auto& entries = TSrsLanguage::Entries();
        const auto& getters = Getters();
        ASSERT_EQ(entries.size(), getters.size());
        for (qsizetype i = 0; i < entries.size(); ++i)
            EXPECT_EQ((lang.*getters[i].Read)(), file.Values.value(Id(entries[i]))) << getters[i].Property;
    }

    QTemporaryDir m_Dir;
    QString m_strPath;
    QHash<QString, TParsedLangFile> m_Shipped;
};

void ExpectAllDefaults(const TSrsLanguage& lang)
{
    const auto& entries = TSrsLanguage::Entries();
    const auto& getters = Getters();
    for (qsizetype i = 0; i < entries.size(); ++i)
        EXPECT_EQ((lang.*getters[i].Read)(), QString::fromUtf16(entries[i].Default)) << getters[i].Property;
}

}  // namespace

TEST(CatalogueRead, WithoutLanguageFilesEveryTextIsItsDefault)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // The folder exists but holds no language file, so every read falls back to its table default.
    TSrsLanguage lang(empty.path() + QLatin1Char('/'));
    // MainTitle's default differs from the titles both shipped files give, so this value tells a
    // default apart from a file read.
    EXPECT_EQ(lang.MainTitle(), "Lumora");  // before any language is assigned
    EXPECT_TRUE(lang.LangFile().isEmpty());
    // Includes a code with no file and the empty code; each is still recorded as given by
    // SetLanguage.
    for (const char* code : {"CN", "EN", "FR", ""}) {
        SCOPED_TRACE(code);
        lang.SetLanguage(code);
        EXPECT_EQ(lang.Language(), code);
        EXPECT_EQ(lang.MainTitle(), "Lumora");
        ExpectAllDefaults(lang);
    }
}

TEST_F(CatalogueFolder, FileNameFollowsTheCode)
{
    TSrsLanguage lang(m_strPath);
    lang.SetLanguage("EN");
    EXPECT_EQ(lang.LangFile(), m_strPath + "Language_EN.ini");
    // A folder given without its closing separator names the same file.
    TSrsLanguage bare(m_Dir.path());
    bare.SetLanguage("EN");
    EXPECT_EQ(bare.LangFile(), m_strPath + "Language_EN.ini");
    // Reading the English title shows the file was actually found, not merely named.
    EXPECT_EQ(bare.MainTitle(), "Kestro");
}

TEST_F(CatalogueFolder, SwitchReadsTheNewFileEachTime)
{
    TSrsLanguage lang(m_strPath);
    const char* sequence[] = {"CN", "EN", "CN"};
    // Going back to CN after EN checks that the earlier file is read again rather than the last
    // values being kept.
    const char* titles[] = {"Velmora", "Kestro", "Velmora"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(sequence[i]);
        lang.SetLanguage(sequence[i]);
        EXPECT_EQ(lang.MainTitle(), titles[i]);
        ExpectAllFromFile(lang, m_Shipped.value(sequence[i]));
    }
    // A code without a file falls back to the Chinese defaults.
    lang.SetLanguage("FR");
    ExpectAllDefaults(lang);
}

TEST_F(CatalogueFolder, AFileLackingOneKeyGivesThatDefaultOnly)
{
    // [MAIN] TITLE goes; TITLE of the eleven other sections stays.
    QString text = m_Shipped.value("EN").Text;
    // Anchoring the search at the [MAIN] header, and asserting the match lies after it, makes the
    // removed line MAIN's own TITLE.
    const qsizetype main = text.indexOf("[MAIN]\r\n");
    ASSERT_GE(main, 0);
    const qsizetype title = text.indexOf("TITLE=Kestro\r\n", main);
    ASSERT_GT(title, main);
    text.remove(title, qstrlen("TITLE=Kestro\r\n"));
    // Re-encoded as GBK with the same CRLF endings, so the removed line is the only difference
    // from the shipped file.
    ASSERT_TRUE(testsupport::WriteAll(m_strPath + "Language_EN.ini", ToGbk(text)));

    TSrsLanguage lang(m_strPath);
    lang.SetLanguage("EN");
    // The missing key reads as its default while other TITLE keys of the same file still come from
    // it.
    EXPECT_EQ(lang.MainTitle(), "Lumora");
    EXPECT_EQ(lang.LoginTitle(), "Velmora");
    EXPECT_EQ(lang.TaskViewTitle(), "Task Details");
    const auto& entries = TSrsLanguage::Entries();
    const auto& getters = Getters();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Skips only the removed entry; every other reading method must still return the shipped
        // English value.
        if (qstrcmp(getters[i].Property, "MainTitle") != 0) {
            EXPECT_EQ((lang.*getters[i].Read)(), m_Shipped.value("EN").Values.value(Id(entries[i])))
                << getters[i].Property;
        }
    }
}

TEST_F(CatalogueFolder, AnEditedFileIsSeenWithoutRestart)
{
    TSrsLanguage lang(m_strPath);
    lang.SetLanguage("EN");
    EXPECT_EQ(lang.MainBtnRefresh(), "Refresh");
    QString text = m_Shipped.value("EN").Text;
    text.replace("BTN_REFRESH=Refresh\r\n", "BTN_REFRESH=Reload\r\n");
    ASSERT_TRUE(testsupport::WriteAll(m_strPath + "Language_EN.ini", ToGbk(text)));
    // The same object, with no further SetLanguage call, sees the rewritten value, so texts are
    // not held from the time of the switch.
    EXPECT_EQ(lang.MainBtnRefresh(), "Reload");
    QFile::remove(m_strPath + "Language_EN.ini");
    // With the file gone, the read falls back to the built-in Chinese default.
    EXPECT_EQ(lang.MainBtnRefresh(), "刷新");
}

TEST_F(CatalogueFolder, TextByAnySectionAndKey)
{
    TSrsLanguage lang(m_strPath);
    lang.SetLanguage("EN");
    EXPECT_EQ(lang.Text("TASK_VIEW", "PROMPT_CONFIRM_DEL_TASK", u"x"),
              "Are you sure you want to delete completed tasks?");
    // Lower-case section and key find the same text, so this lookup ignores case.
    EXPECT_EQ(lang.Text("task_view", "prompt_confirm_del_task", u"x"),
              "Are you sure you want to delete completed tasks?");
    // An unknown key or section returns the fallback given as the third argument.
    EXPECT_EQ(lang.Text("TASK_VIEW", "NO_SUCH_KEY", u"默认"), "默认");
    EXPECT_EQ(lang.Text("NO_SUCH_SECTION", "TITLE", u"默认"), "默认");
}

TEST_F(CatalogueFolder, ReadsDuringLanguageSwitchesSeeOneOfTheTwoFiles)
{
    TSrsLanguage lang(m_strPath);
    lang.SetLanguage("CN");
    const auto& entries = TSrsLanguage::Entries();
    const auto& getters = Getters();
    const TParsedLangFile& cn = m_Shipped["CN"];
    const TParsedLangFile& en = m_Shipped["EN"];

    // Atomic because four reader threads update and poll these while the main thread switches
    // languages.
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            // Each reader starts at its own index and steps by 7 modulo the entry count, so the
            // threads spread over different entries; e.g. thread 2 reads 2, 9, 16 and so on,
            // wrapping past the end.
            for (qsizetype i = t; !done.load(); i = (i + 7) % entries.size()) {
                const QString value = (lang.*getters[i].Read)();
                const QString id = Id(entries[i]);
                // A read made during a switch may see either language, and counts as bad only when
                // it matches neither file.
                if (value != cn.Values.value(id) && value != en.Values.value(id))
                    ++bad;
                ++reads;
            }
        });
    }
    // Switch back and forth while the readers run, until they have read a good deal.
    for (int i = 0; i < 400 || reads.load() < 2000; ++i) {
        // At least 400 switches, and more until the readers have made 2000 reads, so slow thread
        // start-up still leaves plenty of overlap; Language and LangFile are also read here so
        // their accessors run alongside the readers.
        lang.SetLanguage(i % 2 ? "CN" : "EN");
        (void)lang.Language();
        (void)lang.LangFile();
        std::this_thread::yield();
    }
    // Joined before checking, since the threads capture locals by reference.
    done = true;
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
}
