// The one way to a text: catalogue entries and optional texts in one table, read
// with Tr through the program's catalogue or with a catalogue object of one's own.
#include "CatalogueTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

using namespace cattest;

namespace {

QString Id(const TSrsLanguageEntry& e)
{
    return QString::fromLatin1(e.Section) + QLatin1Char('/') + QString::fromLatin1(e.Key);
}

// Makes catalogue the program's catalogue while it lives.
class TProgramCatalogue
{
public:
    explicit TProgramCatalogue(TSrsLanguage* catalogue) : m_Saved(g_SrsLanguage) { g_SrsLanguage = catalogue; }
    ~TProgramCatalogue() { g_SrsLanguage = m_Saved; }

private:
    TSrsLanguage* m_Saved;
};

}  // namespace

TEST(Texts, OptionalTextsAreDeclaredOnceApartFromTheCatalogue)
{
    QSet<QString> properties, ids;
    for (const TSrsLanguageEntry& e : TSrsLanguage::Entries()) {
        properties.insert(e.Property);
        ids.insert(Id(e));
        EXPECT_EQ(e.English, nullptr) << e.Property;
    }
    ASSERT_FALSE(TSrsLanguage::OptionalEntries().isEmpty());
    for (const TSrsLanguageEntry& e : TSrsLanguage::OptionalEntries()) {
        SCOPED_TRACE(e.Property);
        EXPECT_FALSE(properties.contains(e.Property));
        EXPECT_FALSE(ids.contains(Id(e))) << "a key the catalogue already has: " << qPrintable(Id(e));
        properties.insert(e.Property);
        ids.insert(Id(e));
        // Both built-in texts, taking the same arguments: the caller passes one set.
        const QString chinese = QString::fromUtf16(e.Default);
        const QString english = QString::fromUtf8(e.English);
        EXPECT_FALSE(chinese.isEmpty());
        EXPECT_FALSE(english.isEmpty());
        EXPECT_EQ(Placeholders(chinese), Placeholders(english)) << qPrintable(chinese) << " / " << qPrintable(english);
    }
    // Every id names its own entry.
    EXPECT_STREQ(TSrsLanguage::Entry(TTextId::MainTitle).Property, "MainTitle");
    EXPECT_STREQ(TSrsLanguage::Entry(TTextId::SystemTaskResultCancelled).Property, "SystemTaskResultCancelled");
}

TEST(Texts, TrReadsThroughTheProgramsCatalogue)
{
    // No catalogue yet: the built-in Chinese of both kinds.
    {
        TProgramCatalogue none(nullptr);
        EXPECT_EQ(Tr(TTextId::MainBtnRefresh), QString::fromUtf16(u"刷新"));
        EXPECT_EQ(Tr(TTextId::SystemTaskResultCancelled), QString::fromUtf16(u"已取消"));
    }
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ASSERT_TRUE(QFile::copy(ResourceDir() + "Language_EN.ini", folder + "Language_EN.ini"));
    TSrsLanguage catalogue(folder);
    TProgramCatalogue program(&catalogue);
    catalogue.SetLanguage("EN");
    EXPECT_EQ(Tr(TTextId::MainBtnRefresh), "Refresh");               // the file's text
    EXPECT_EQ(Tr(TTextId::SystemTaskResultCancelled), "Cancelled");  // not in the file: built-in English
    EXPECT_EQ(catalogue.SystemTaskResultCancelled(), "Cancelled");   // the same through the property
    // "en" names no file here: the catalogue's Chinese, but the optional texts' English.
    catalogue.SetLanguage("en");
    EXPECT_EQ(Tr(TTextId::MainBtnRefresh), QString::fromUtf16(u"刷新"));
    EXPECT_EQ(Tr(TTextId::SystemTaskResultCancelled), "Cancelled");
    // A file that has the optional key wins; in another language the Chinese stands in.
    ASSERT_TRUE(
        testsupport::WriteAll(folder + "Language_XX.ini", ToGbk("[SYSTEM]\r\nTASK_RESULT_CANCELLED=Abgebrochen\r\n")));
    catalogue.SetLanguage("XX");
    EXPECT_EQ(Tr(TTextId::SystemTaskResultCancelled), "Abgebrochen");
    EXPECT_EQ(Tr(TTextId::SystemTaskStateWaiting), QString::fromUtf16(u"等待中"));
    EXPECT_EQ(Tr(TTextId::MainBtnRefresh), QString::fromUtf16(u"刷新"));
}
