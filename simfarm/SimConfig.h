#pragma once
// Settings of a farm for the kestro-simfarm program: built-in variety for
// demos, or a JSON file:
//   {
//     "count": 12,
//     "timing": "realistic" | "fast" | {"default": 30, "commands": {"screencap": 450},
//                                        "transferBytesPerSec": 25000000, "rebootMs": 20000,
//                                        "screenChangeMs": 5000},
//     "defaults": {"model": "...", "maker": "...", "release": "9", "battery": 80,
//                  "storageTotalKb": 26139256, "storageUsedKb": 4015920,
//                  "packages": ["com.example.a"], "versionCodes": {"com.example.a": 3},
//                  "screen": [800, 1280],
//                  "screenshotBytes": 1000000 (0: the small quick picture),
//                  "features": ["cmd"], "authorized": true, "exec": true, "hub": "", "installMs": 0,
//                  "lineEnd": "crlf" | "crcrlf" | "lf",
//                  "failing": false, "failPattern": "", "hanging": false, "hangPattern": ""},
//     "tablets": [ {same keys as "defaults", for tablet 0}, {... tablet 1}, ... ]
//   }
#include <QList>
#include <QString>

#include "simfarm/SimTablet.h"

struct TSimTabletConfig
{
    TSimTabletProfile Profile;
    bool Failing = false;
    QString FailPattern;
    bool Hanging = false;
    QString HangPattern;
};

struct TSimFarmConfig
{
    int Count = 0;
    TSimTiming Timing = TSimTiming::Realistic();
    TSimTabletConfig Defaults;
    QList<TSimTabletConfig> Tablets;  // per index; missing entries use Defaults
    bool Varied = true;               // no file: give each tablet its own model and battery

    TSimTabletConfig ForTablet(int nIndex) const;
};

bool LoadSimFarmConfig(const QString& strFile, TSimFarmConfig* pConfig, QString* pError);
// Tablets that differ a little from each other, as a real room of tablets.
TSimTabletProfile VariedProfile(int nIndex);
