#pragma once
// The program's settings, one getter and one setter for every key of SettingKeys.h
// whichever store keeps it: Config.ini through g_Config, srs_config through the
// database (GetSysConfig / UpdateSysConfig). Changed tells who reacts, for instance
// a window that shows a setting.
//
//     const int threads = Settings().Number(TSettingKey::ThreadCount);
//     Settings().Set(TSettingKey::LowBatteryPercent, 20);
//
// Reads go to the store every time (a hand edit of Config.ini is seen at once).
// Without g_Config or a connected database a read gives the key's default and a
// write fails. Safe on any thread; Changed is emitted on the writer's thread.
#include <QObject>
#include <QString>

#include "foundation/SettingKeys.h"

class TSettings : public QObject
{
    Q_OBJECT
public:
    QString Text(TSettingKey key) const;
    int Number(TSettingKey key) const;
    // True when the store took the value; Changed(key) follows then.
    bool Set(TSettingKey key, const QString& value);
    bool Set(TSettingKey key, int value);

signals:
    void Changed(TSettingKey key);
};

// The program's settings (created at first use, never destroyed before exit).
TSettings& Settings();
