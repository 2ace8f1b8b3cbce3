#include "data/Settings.h"

#include "data/AppBusiness.h"
#include "foundation/Config.h"

#include <QCoreApplication>

namespace {

// The stored text of a key (null when the store has no such entry or cannot be read).
QString Stored(TSettingKey key)
{
    const TSettingDef& setting = SettingDef(key);
    if (setting.Store == TSettingStore::Database)
        return GetSysConfig(QString::fromLatin1(setting.Name));
    const TConfig* config = g_Config;
    return config ? config->GetConfigValue(QString::fromLatin1(setting.Section), SettingName(key), QString())
                  : QString();
}

}  // namespace

QString TSettings::Text(TSettingKey key) const
{
    if (SettingDef(key).Store == TSettingStore::ConfigFile) {
        const TConfig* config = g_Config;
        return config ? config->Text(key) : SettingText(key, QString());
    }
    return SettingText(key, Stored(key));
}

int TSettings::Number(TSettingKey key) const
{
    return SettingNumber(key, Stored(key));
}

bool TSettings::Set(TSettingKey key, const QString& value)
{
    const TSettingDef& setting = SettingDef(key);
    bool stored = false;
    if (setting.Store == TSettingStore::Database) {
        stored = UpdateSysConfig(QString::fromLatin1(setting.Name), value);
    } else if (TConfig* config = g_Config) {
        stored = config->Set(key, value);
    }
    if (stored)
        emit Changed(key);
    return stored;
}

bool TSettings::Set(TSettingKey key, int value)
{
    return Set(key, QString::number(value));
}

TSettings& Settings()
{
    static TSettings* const settings = [] {
        auto* object = new TSettings;
        // Queued receivers need the object on a thread that lives as long as it does.
        if (QCoreApplication* app = QCoreApplication::instance())
            object->moveToThread(app->thread());
        return object;
    }();
    return *settings;
}
