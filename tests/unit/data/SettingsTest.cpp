// The program's settings through one getter and setter: the database's keys in
// srs_config, Config.ini's through g_Config, and a signal after each store.
#include "DataTestSupport.h"

#include "data/AppBusiness.h"
#include "foundation/Config.h"
#include "data/DbMain.h"
#include "data/Settings.h"

#include <QFile>

namespace {

class SettingsTest : public DeliveredDbTest
{
protected:
    void TearDown() override
    {
        g_Config = nullptr;
        DeliveredDbTest::TearDown();
    }
};

}  // namespace

TEST_F(SettingsTest, TheThreadCountIsRowTwoOfSrsConfig)
{
    EXPECT_EQ(Settings().Number(TSettingKey::ThreadCount), 100);  // as delivered
    ASSERT_TRUE(Settings().Set(TSettingKey::ThreadCount, 7));
    EXPECT_EQ(RawValue("SELECT cfg_value FROM srs_config WHERE cfg_type = 2"), "7");
    EXPECT_EQ(Settings().Number(TSettingKey::ThreadCount), 7);
    // A value no window stores (edited into the file) reads as the window's bounds.
    ASSERT_TRUE(Settings().Set(TSettingKey::ThreadCount, QStringLiteral("many")));
    EXPECT_EQ(Settings().Number(TSettingKey::ThreadCount), 10);
    ASSERT_TRUE(Settings().Set(TSettingKey::ThreadCount, 1000));
    EXPECT_EQ(Settings().Number(TSettingKey::ThreadCount), 100);
    EXPECT_EQ(RawCount("srs_config"), 2);  // rows are updated, never added
}

TEST_F(SettingsTest, ThePasswordDigestIsRowOne)
{
    EXPECT_EQ(Settings().Text(TSettingKey::PasswordDigest), "9561dccd3b6d9ac7dce360c0a273f332");
    ASSERT_TRUE(ModifyPassword("416203", "new one"));
    EXPECT_EQ(RawValue("SELECT cfg_value FROM srs_config WHERE cfg_type = 1"),
              Settings().Text(TSettingKey::PasswordDigest));
    EXPECT_TRUE(CheckPassword("new one"));
    EXPECT_FALSE(CheckPassword("416203"));
}

TEST_F(SettingsTest, ConfigKeysGoToTheProgramsConfigIni)
{
    // Without the program's Config.ini: the defaults, and nothing stored.
    ASSERT_EQ(g_Config, nullptr);
    EXPECT_EQ(Settings().Text(TSettingKey::PathName), "syncfile");
    EXPECT_EQ(Settings().Number(TSettingKey::LowBatteryPercent), 15);
    EXPECT_FALSE(Settings().Set(TSettingKey::LowBatteryPercent, 20));

    TConfig config(m_TempDir.path() + "/");
    g_Config = &config;
    ASSERT_TRUE(Settings().Set(TSettingKey::LowBatteryPercent, 20));
    ASSERT_TRUE(Settings().Set(TSettingKey::PathName, QStringLiteral(" school ")));
    EXPECT_EQ(config.GetConfigValue("SYSTEM", "LOW_BATTERY_PERCENT", ""), "20");
    EXPECT_EQ(Settings().Number(TSettingKey::LowBatteryPercent), 20);
    EXPECT_EQ(Settings().Text(TSettingKey::PathName), "school");
    // A hand edit is seen at the next read.
    ASSERT_TRUE(config.SetConfigValue("SYSTEM", "LOW_BATTERY_PERCENT", "5"));
    EXPECT_EQ(Settings().Number(TSettingKey::LowBatteryPercent), 5);
}

TEST_F(SettingsTest, ChangedFollowsEachStoreThatWasTaken)
{
    QList<TSettingKey> changed;
    const QMetaObject::Connection connection =
        QObject::connect(&Settings(), &TSettings::Changed, [&changed](TSettingKey key) { changed.append(key); });
    TConfig config(m_TempDir.path() + "/");
    g_Config = &config;
    Settings().Set(TSettingKey::ThreadCount, 5);
    Settings().Set(TSettingKey::TileSize, 1);
    g_Config = nullptr;
    Settings().Set(TSettingKey::TileSize, 2);  // refused: no Config.ini
    g_Db.DisconnectDb();
    Settings().Set(TSettingKey::ThreadCount, 6);  // refused: no database
    QObject::disconnect(connection);
    EXPECT_EQ(changed, (QList<TSettingKey>{TSettingKey::ThreadCount, TSettingKey::TileSize}));
}
