// The catalogue table and the two shipped language files: shape, encoding, keys,
// placeholders and the texts that must read exactly as given.
#include "CatalogueTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

using namespace cattest;

namespace {

// Same "SECTION/KEY" form as the keys of ParseLangFile's Values.
QString Id(const TSrsLanguageEntry& e)
{
    return QString::fromLatin1(e.Section) + QLatin1Char('/') + QString::fromLatin1(e.Key);
}

// The texts that must be exactly so: built-in default, shipped Chinese, shipped English.
struct TBinding
{
    const char* Property;
    // A null pointer in Default, Chinese or English means that column is not checked; e.g.
    // MainNotDetectedDevice has no English text to compare.
    const char16_t* Default;
    const char16_t* Chinese;
    const char16_t* English;
};

// Each Property must name a table entry, otherwise BindingDefaults and BindingTexts stop at that
// row. Rows whose Default and Chinese columns differ become the exemptions of
// ChineseTextsAreTheDefaultsExceptWhereTheyDiffer; e.g. SetupPromptPathError's Chinese text only
// adds a final mark.
const TBinding kBindings[] = {
    {"SystemTitle", u"Velmora", u"Velmora", u"Velmora"},
    {"SystemCompany", u"Corvane", u"Corvane", u"Corvane"},
    {"MainTitle", u"Lumora", u"Velmora", u"Kestro"},
    {"LoginTitle", u"Velmora", u"Velmora", u"Velmora"},
    {"SystemPromptDetectFileExists", u"检查本地文件是否存在：[%s]", u"检查本地文件是否存在：[%s]",
     u"Detecting the existence of local files: [%s]"},
    {"SystemPromptDetectApkExists", u"检查本地Apk文件是否存在：[%s]", u"检查本地Apk文件是否存在：[%s]",
     u"Detecting the existence of local apk: [%s]"},
    {"SystemPromptCreatePathToDevice", u"创建目录到设备：[%s]", u"创建目录到设备：[%s]",
     u"Create directories to devices: [%s]"},
    {"SystemPromptPushFileToDevice", u"推送文件：[%s] 到设备 [%s]", u"推送文件：[%s] 到设备：[%s]",
     u"Push files: [%s] to devices: [%s]"},
    {"SystemPromptPushPathToDevice", u"推送目录：[%s] 到设备 [%s]", u"推送目录：[%s] 到设备：[%s]",
     u"Push directory: [%s] to devices: [%s]"},
    {"SystemPromptInstallAppToDevice", u"安装App：[%s] 到设备 [%s]", u"安装App：[%s] 到设备：[%s]",
     u"Install App: [%s] to devices: [%s]"},
    {"SystemPromptUninstallAppFromDevice", u"App：[%s] 从设备 [%s]", u"卸载App：[%s] 从设备：[%s]",
     u"Uninstall App：[%s] from devices: [%s]"},
    {"SystemPromptShutdownDevice", u"关闭设备：[%s]", u"关闭设备：[%s]", u"shutdown the device: [%s]"},
    {"SystemPromptDeleteFileFromDevice", u"回收设备：[%s] 上的文件", u"回收设备：[%s] 上的文件",
     u"Recycling files on device: [%s]"},
    {"SetupTitle", u"%s安装程序", u"%s安装程序", u"%s Install"},
    {"SetupVersion", u"版本号 V%s", u"版本号 V%s", u"Version V%s"},
    {"SetupPromptPathError", u"目录不正确", u"目录不正确！", u"Incorrect directory！"},
    {"UninstallPromptUninstalling", u"正在卸载%s请勿关闭！", u"正在卸载，请勿关闭！", u"Uninstalling, do not close!"},
    {"DevDetailVendor", u"品牌：", u"品牌：%s", u"Brand: %s"},
    {"DevDetailRelease", u"版本：", u"版本：%s", u"Release: %s"},
    {"DevDetailBattery", u"电量：", u"电量：%s%%", u"Battery：%s%%"},
    {"DevDetailStorage", u"存储：", u"存储：%s", u"Storage：%s"},
    {"MainSelDeviceCount", u"已经选择%d个设备", u"共：%d个设备，已经选择：%d个设备", u"Total: %d, Selected: %d"},
    {"DevDetailSelAppCount", u"已选%d个", u"已选%d个", u"Selected %d"},
    {"InstallAppSelAppCount", u"已选%d个", u"已选%d个", u"Selected %d"},
    {"SendFileSelFileCount", u"已选%d个", u"已选%d个", u"Selected %d"},
    {"SysSetSelAppCount", u"已选%d个", u"已选%d个", u"Selected %d"},
    {"SysSetSelGroupAppCount", u"已选%d个", u"已选%d个", u"Selected %d"},
    {"SysSetSelFileCount", u"已选%d个", u"已选%d个", u"Selected %d"},
    {"UninstallAppSelGroupAppCount", u"已选%d个", u"已选%d个", u"Selected %d"},
    {"GroupEditTitle", u"建立分组：", u"建立分组", u"Create group"},
    {"LoginEnterPassword", u"请输入用户密码", u"请输入用户密码：", u"Enter the user password:"},
    // Texts the windows and task records quote.
    {"SystemTaskStateExecute", u"执行中", u"执行中", u"Executing"},
    {"SystemTaskStateFinished", u"已完成", u"已完成", u"Finished"},
    {"SystemTaskResultSuccessed", u"成功", u"成功", u"Successed"},
    {"SystemTaskResultFailed", u"失败", u"失败", u"Failed"},
    {"SystemPromptShutdown", u"关机", u"关机", u"Shutdown"},
    {"MainNotDetectedDevice", u"没检测到平板", u"没检测到平板", nullptr},
    {"MainTaskHint", nullptr, nullptr, u"See the details here."},
    {"TaskViewPromptConfirmDelTask", nullptr, nullptr, u"Are you sure you want to delete completed tasks?"},
    {"SysSetModifyPwd", nullptr, nullptr, u"OK"},
};

// Entries whose shipped texts take other placeholders than their built-in default
// (the callers pass the arguments of the shipped form; the defaults show less).
const QSet<QString> kPlaceholdersDiffer = {
    "DevDetailVendor",  "DevDetailRelease",   "DevDetailBattery",
    "DevDetailStorage", "MainSelDeviceCount", "UninstallPromptUninstalling",
};

// Linear search of the table by property name; nullptr when no entry has that name, which every
// caller asserts against.
const TSrsLanguageEntry* FindEntry(const char* property)
{
    for (const TSrsLanguageEntry& e : TSrsLanguage::Entries())
        if (qstrcmp(e.Property, property) == 0)
            return &e;
    return nullptr;
}

class ShippedFiles : public ::testing::Test
{
protected:
    // Reads and parses both files once for the whole suite; an unreadable file gives an empty
    // array, which AreGbkWithCrLfAndNoBom reports.
    static void SetUpTestSuite()
    {
        s_RawCN = testsupport::ReadAll(ResourceDir() + "Language_CN.ini");
        s_RawEN = testsupport::ReadAll(ResourceDir() + "Language_EN.ini");
        s_CN = ParseLangFile(s_RawCN);
        s_EN = ParseLangFile(s_RawEN);
    }
    static inline QByteArray s_RawCN, s_RawEN;
    static inline TParsedLangFile s_CN, s_EN;
};

}  // namespace

TEST(CatalogueTable, SectionsInOrderWithTheirEntryCounts)
{
    // Sections in table order with their entry counts; the counts add up to 190, the total checked
    // below.
    const QList<std::pair<QString, int>> expected = {
        {"SYSTEM", 17},        {"INSTALL", 13},     {"UNINSTALL", 3},    {"DEVICE_DETAILED", 14},
        {"GROUP_EDIT", 7},     {"GROUP_SELECT", 6}, {"INSTALL_APP", 11}, {"LOGIN", 7},
        {"MAIN", 23},          {"SEND_FILE", 7},    {"SYS_SETTING", 64}, {"TASK_VIEW", 7},
        {"UNINSTALL_APP", 11},
    };
    // Runs of consecutive entries of one section: each section forms exactly one run.
    QList<std::pair<QString, int>> runs;
    for (const TSrsLanguageEntry& e : TSrsLanguage::Entries()) {
        const QString section = QString::fromLatin1(e.Section);
        // A new run starts whenever the section changes, so a section split in two shows up twice
        // and fails the comparison; e.g. entries A, A, B, A give runs A 2, B 1, A 1.
        if (runs.isEmpty() || runs.last().first != section)
            runs.append({section, 0});
        ++runs.last().second;
    }
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(TSrsLanguage::Entries().size(), 190);
}

TEST(CatalogueTable, PropertiesAndSectionKeysAreUnique)
{
    QSet<QString> properties, ids;
    QHash<QString, QSet<QString>> sectionsOfKey;
    for (const TSrsLanguageEntry& e : TSrsLanguage::Entries()) {
        // Checked before inserting, so it is the second occurrence of a property or id that fails.
        EXPECT_FALSE(properties.contains(e.Property)) << e.Property;
        EXPECT_FALSE(ids.contains(Id(e))) << qPrintable(Id(e));
        properties.insert(e.Property);
        ids.insert(Id(e));
        // Collects, for each key, the sections that use it, for the sharing count below.
        sectionsOfKey[e.Key].insert(e.Section);
        // Every entry needs a non-empty default, since that is what a read returns when no file
        // supplies the text.
        EXPECT_NE(e.Default, nullptr) << e.Property;
        EXPECT_FALSE(QString::fromUtf16(e.Default).isEmpty()) << e.Property;
    }
    // Keys shared between sections each name a text of their own.
    int shared = 0;
    // A key counts once however many sections share it; TITLE alone appears in 12 sections.
    for (const QSet<QString>& sections : sectionsOfKey)
        shared += sections.size() > 1 ? 1 : 0;
    EXPECT_EQ(shared, 20);
    EXPECT_EQ(sectionsOfKey.value("TITLE").size(), 12);
}

TEST(CatalogueTable, BindingDefaults)
{
    for (const TBinding& b : kBindings) {
        const TSrsLanguageEntry* e = FindEntry(b.Property);
        ASSERT_NE(e, nullptr) << b.Property;
        // Rows with nullptr in the Default column are checked only against the files.
        if (b.Default) {
            EXPECT_EQ(QString::fromUtf16(e->Default), QString::fromUtf16(b.Default)) << b.Property;
        }
    }
}

TEST_F(ShippedFiles, AreGbkWithCrLfAndNoBom)
{
    // Both files go through the same checks, each tagged with its name for the trace.
    for (const auto& [name, raw, parsed] : {std::tuple{"CN", s_RawCN, s_CN}, std::tuple{"EN", s_RawEN, s_EN}}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(raw.isEmpty());
        EXPECT_FALSE(raw.startsWith("\xEF\xBB\xBF")) << "UTF-8 byte-order mark";
        EXPECT_FALSE(raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF")) << "UTF-16 byte-order mark";
        // DecodedCleanly also requires the decoded text to re-encode to identical bytes.
        EXPECT_TRUE(parsed.DecodedCleanly);
        EXPECT_TRUE(raw.endsWith("\r\n"));
        // Every LF must follow a CR and every CR must precede an LF; since ParseLangFile splits on
        // CRLF, a bare LF would leave two lines inside one.
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) == '\n') {
                ASSERT_TRUE(i > 0 && raw.at(i - 1) == '\r') << "bare LF at byte " << i;
            }
            if (raw.at(i) == '\r') {
                ASSERT_TRUE(i + 1 < raw.size() && raw.at(i + 1) == '\n') << "bare CR at byte " << i;
            }
        }
    }
}

TEST_F(ShippedFiles, HoldExactlyTheTableKeysOncePerSection)
{
    QSet<QString> tableIds;
    QStringList tableSections;
    for (const TSrsLanguageEntry& e : TSrsLanguage::Entries()) {
        tableIds.insert(Id(e));
        if (!tableSections.contains(e.Section))
            tableSections << e.Section;
    }
    for (const auto& [name, parsed] : {std::pair{"CN", s_CN}, std::pair{"EN", s_EN}}) {
        SCOPED_TRACE(name);
        // Sections lists every header, so equality with the deduplicated table order means each
        // section appears once and in table order.
        EXPECT_EQ(parsed.Sections, tableSections);
        EXPECT_TRUE(parsed.DuplicateKeys.isEmpty()) << qPrintable(parsed.DuplicateKeys.join(' '));
        EXPECT_TRUE(parsed.KeysOutsideSections.isEmpty());
        // Set differences in both directions report each missing id and each extra id separately.
        const QSet<QString> fileIds(parsed.Values.keyBegin(), parsed.Values.keyEnd());
        for (const QString& id : tableIds - fileIds)
            ADD_FAILURE() << "missing " << qPrintable(id);
        for (const QString& id : fileIds - tableIds)
            ADD_FAILURE() << "not in the table " << qPrintable(id);
        for (auto it = parsed.Values.cbegin(); it != parsed.Values.cend(); ++it) {
            EXPECT_FALSE(it.value().isEmpty()) << "empty text " << qPrintable(it.key());
            // GBK's 0x80 and 0xFF decode to private-use characters: valid, but never a text.
            for (const QChar c : it.value())
                EXPECT_TRUE(c.isPrint() && c.category() != QChar::Other_PrivateUse) << qPrintable(it.key());
        }
    }
}

TEST_F(ShippedFiles, KeepThePlaceholdersOfTheirEntry)
{
    for (const TSrsLanguageEntry& e : TSrsLanguage::Entries()) {
        const QString id = Id(e);
        // A missing id yields an empty string and so no placeholders; missing ids are reported by
        // the previous test.
        const QStringList cn = Placeholders(s_CN.Values.value(id));
        const QStringList en = Placeholders(s_EN.Values.value(id));
        // Both languages always take the same arguments.
        EXPECT_EQ(cn, en) << qPrintable(id);
        // Outside the exempt set, the Chinese placeholders must also match the default's, so
        // callers' arguments fit whichever text is read; e.g. MainSelDeviceCount's default takes
        // one %d while both files take two.
        if (!kPlaceholdersDiffer.contains(e.Property)) {
            EXPECT_EQ(cn, Placeholders(QString::fromUtf16(e.Default))) << qPrintable(id);
        }
    }
}

TEST_F(ShippedFiles, BindingTexts)
{
    // Only the columns a row gives are compared, each against its own file.
    for (const TBinding& b : kBindings) {
        const TSrsLanguageEntry* e = FindEntry(b.Property);
        ASSERT_NE(e, nullptr) << b.Property;
        if (b.Chinese) {
            EXPECT_EQ(s_CN.Values.value(Id(*e)), QString::fromUtf16(b.Chinese)) << b.Property;
        }
        if (b.English) {
            EXPECT_EQ(s_EN.Values.value(Id(*e)), QString::fromUtf16(b.English)) << b.Property;
        }
    }
}

TEST_F(ShippedFiles, ChineseTextsAreTheDefaultsExceptWhereTheyDiffer)
{
    // Apart from the entries whose default reads differently on purpose, the Chinese
    // file shows what a missing file shows.
    QSet<QString> differ;
    // The exempt set is derived from kBindings: every row whose Default and Chinese columns both
    // exist and differ.
    for (const TBinding& b : kBindings)
        if (b.Default && b.Chinese && QString::fromUtf16(b.Default) != QString::fromUtf16(b.Chinese))
            differ.insert(b.Property);
    for (const TSrsLanguageEntry& e : TSrsLanguage::Entries()) {
        if (!differ.contains(e.Property)) {
            EXPECT_EQ(s_CN.Values.value(Id(e)), QString::fromUtf16(e.Default)) << e.Property;
        }
    }
}

TEST_F(ShippedFiles, EnglishFileHasNoChineseLeftOver)
{
    for (auto it = s_EN.Values.cbegin(); it != s_EN.Values.cend(); ++it) {
        for (const QChar c : it.value())
            EXPECT_FALSE(c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) << qPrintable(it.key());
    }
}
