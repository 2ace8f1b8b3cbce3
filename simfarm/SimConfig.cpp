/*
 * Reads a farm's JSON settings into TSimFarmConfig and picks each tablet's settings by index.
 * ApplyTablet overlays only the keys an object has onto an existing tablet config, so "defaults"
 * is applied first and each entry of "tablets" then starts from a copy of those defaults. Timing
 * comes from a preset name or an object. ForTablet returns the listed entry when there is one,
 * else the defaults, varied per index through VariedProfile while Varied is set; loading a file
 * turns Varied off.
 */
#include "simfarm/SimConfig.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Non-string elements become empty strings; a value that is not an array gives an empty list.
QStringList ToStringList(const QJsonValue& v)
{
    QStringList out;
    for (const QJsonValue& e : v.toArray())
        out.append(e.toString());
    return out;
}

void ApplyTablet(const QJsonObject& o, TSimTabletConfig& c)
{
    TSimTabletProfile& s = c.Profile;
    if (o.contains(QLatin1String("model")))
        s.Model = o.value(QLatin1String("model")).toString();
    if (o.contains(QLatin1String("maker")))
        s.Maker = o.value(QLatin1String("maker")).toString();
    if (o.contains(QLatin1String("product")))
        s.Product = o.value(QLatin1String("product")).toString();
    if (o.contains(QLatin1String("device")))
        s.Device = o.value(QLatin1String("device")).toString();
    // Read through QVariant so that a number such as 9 gives the text "9", just as the string "9"
    // would.
    if (o.contains(QLatin1String("release")))
        s.Release = o.value(QLatin1String("release")).toVariant().toString();
    if (o.contains(QLatin1String("battery")))
        s.BatteryLevel = o.value(QLatin1String("battery")).toInt();
    // Read through QVariant as a 64-bit integer; QJsonValue::toInt would give 0 for values beyond
    // the int range.
    if (o.contains(QLatin1String("storageTotalKb")))
        s.StorageTotalKb = o.value(QLatin1String("storageTotalKb")).toVariant().toLongLong();
    if (o.contains(QLatin1String("storageUsedKb")))
        s.StorageUsedKb = o.value(QLatin1String("storageUsedKb")).toVariant().toLongLong();
    if (o.contains(QLatin1String("packages")))
        s.Packages = ToStringList(o.value(QLatin1String("packages")));
    if (o.contains(QLatin1String("versionCodes"))) {
        const QJsonObject codes = o.value(QLatin1String("versionCodes")).toObject();
        for (auto it = codes.begin(); it != codes.end(); ++it)
            s.VersionCodes.insert(it.key(), it.value().toVariant().toLongLong());
    }
    if (o.contains(QLatin1String("features")))
        s.Features = ToStringList(o.value(QLatin1String("features")));
    if (o.contains(QLatin1String("screen"))) {
        const QJsonArray a = o.value(QLatin1String("screen")).toArray();
        if (a.size() == 2)
            s.ScreenSize = QSize(a[0].toInt(), a[1].toInt());
    }
    if (o.contains(QLatin1String("screenshotBytes")))
        s.ScreenshotBytes = o.value(QLatin1String("screenshotBytes")).toVariant().toLongLong();
    if (o.contains(QLatin1String("authorized")))
        s.Authorized = o.value(QLatin1String("authorized")).toBool();
    if (o.contains(QLatin1String("exec")))
        s.Exec = o.value(QLatin1String("exec")).toBool();
    if (o.contains(QLatin1String("hub")))
        s.Hub = o.value(QLatin1String("hub")).toString();
    if (o.contains(QLatin1String("installMs")))
        s.InstallMs = o.value(QLatin1String("installMs")).toInt();
    if (o.contains(QLatin1String("lineEnd"))) {
        const QString lineEnd = o.value(QLatin1String("lineEnd")).toString().toLower();
        // Any other or empty text falls back to CR LF.
        s.PtyLineEnd = lineEnd == QLatin1String("crcrlf") ? TSimLineEnd::CrCrLf
                       : lineEnd == QLatin1String("lf")   ? TSimLineEnd::Lf
                                                          : TSimLineEnd::CrLf;
    }
    if (o.contains(QLatin1String("hanging")))
        c.Hanging = o.value(QLatin1String("hanging")).toBool();
    if (o.contains(QLatin1String("hangPattern")))
        c.HangPattern = o.value(QLatin1String("hangPattern")).toString();
    if (o.contains(QLatin1String("failing")))
        c.Failing = o.value(QLatin1String("failing")).toBool();
    if (o.contains(QLatin1String("failPattern")))
        c.FailPattern = o.value(QLatin1String("failPattern")).toString();
}

bool ParseTiming(const QJsonValue& v, TSimTiming* pTiming, QString* pError)
{
    if (v.isString()) {
        if (v.toString() == QLatin1String("fast"))
            *pTiming = TSimTiming::Fast();
        else if (v.toString() == QLatin1String("realistic"))
            *pTiming = TSimTiming::Realistic();
        else {
            *pError = QStringLiteral("timing must be \"fast\", \"realistic\" or an object");
            return false;
        }
        return true;
    }
    const QJsonObject o = v.toObject();
    TSimTiming t;
    // An object starts from a default-constructed TSimTiming: a missing default latency or
    // transfer rate becomes 0, while missing rebootMs and screenChangeMs keep the struct's own
    // values.
    t.DefaultLatencyMs = o.value(QLatin1String("default")).toInt(0);
    const QJsonObject cmds = o.value(QLatin1String("commands")).toObject();
    for (auto it = cmds.begin(); it != cmds.end(); ++it)
        t.CommandLatencyMs.insert(it.key(), it.value().toInt());
    t.TransferBytesPerSec = o.value(QLatin1String("transferBytesPerSec")).toVariant().toLongLong();
    t.RebootMs = o.value(QLatin1String("rebootMs")).toInt(t.RebootMs);
    t.ScreenChangeMs = o.value(QLatin1String("screenChangeMs")).toInt(t.ScreenChangeMs);
    *pTiming = t;
    return true;
}

}  // namespace

TSimTabletConfig TSimFarmConfig::ForTablet(int nIndex) const
{
    // An index with its own entry returns that entry unchanged, without variation.
    if (nIndex < Tablets.size())
        return Tablets[nIndex];
    TSimTabletConfig c = Defaults;
    // Only identity, release, battery and used storage vary; total storage, packages and
    // everything else come from the defaults.
    if (Varied) {
        const TSimTabletProfile v = VariedProfile(nIndex);
        c.Profile.Model = v.Model;
        c.Profile.Maker = v.Maker;
        c.Profile.Product = v.Product;
        c.Profile.Device = v.Device;
        c.Profile.Release = v.Release;
        c.Profile.BatteryLevel = v.BatteryLevel;
        c.Profile.StorageUsedKb = v.StorageUsedKb;
    }
    return c;
}

TSimTabletProfile VariedProfile(int nIndex)
{
    struct TModel
    {
        const char* Model;
        const char* Maker;
        const char* Product;
        const char* Release;
    };
    static const TModel models[] = {
        {"SimTab 10", "Simfarm", "simtab10", "9"},
        {"SimTab 8 Lite", "Simfarm", "simtab8", "10"},
        {"EduPad M2", "Nordwind", "edupad_m2", "11"},
        {"ClassTab S", "Nordwind", "classtab_s", "8.1.0"},
    };
    // Models repeat every four tablets: tablets 0 and 4 get the same model.
    const TModel& m = models[nIndex % 4];
    TSimTabletProfile s;
    s.Model = QString::fromLatin1(m.Model);
    s.Maker = QString::fromLatin1(m.Maker);
    s.Product = s.Device = QString::fromLatin1(m.Product);
    s.Release = QString::fromLatin1(m.Release);
    // Battery runs from 35 to 100: tablet 0 gets 35, tablet 1 gets 58, tablet 3 gets 35 + 69 % 66
    // = 38.
    s.BatteryLevel = 35 + (nIndex * 23) % 66;
    // Used storage runs from 3,000,000 to just under 12,000,000 KB; tablet 1 gets 3,777,777.
    s.StorageUsedKb = 3000000 + (nIndex * 777777) % 9000000;
    return s;
}

bool LoadSimFarmConfig(const QString& strFile, TSimFarmConfig* pConfig, QString* pError)
{
    QFile f(strFile);
    if (!f.open(QIODevice::ReadOnly)) {
        *pError = QStringLiteral("cannot read %1: %2").arg(strFile, f.errorString());
        return false;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    // Both a parse error and a valid document whose top level is not an object end here.
    if (!doc.isObject()) {
        *pError = QStringLiteral("%1: %2").arg(strFile, pe.errorString());
        return false;
    }
    const QJsonObject root = doc.object();
    // A loaded file turns variation off, so tablets beyond the list use the defaults exactly as
    // written.
    pConfig->Varied = false;
    if (root.contains(QLatin1String("count")))
        pConfig->Count = root.value(QLatin1String("count")).toInt();
    if (root.contains(QLatin1String("timing"))
        && !ParseTiming(root.value(QLatin1String("timing")), &pConfig->Timing, pError))
        return false;
    // A missing "defaults" gives an empty object, which leaves pConfig->Defaults as it was.
    ApplyTablet(root.value(QLatin1String("defaults")).toObject(), pConfig->Defaults);
    pConfig->Tablets.clear();
    // Each entry starts as a copy of the defaults just applied, so keys it leaves out inherit
    // them.
    for (const QJsonValue& v : root.value(QLatin1String("tablets")).toArray()) {
        TSimTabletConfig c = pConfig->Defaults;
        ApplyTablet(v.toObject(), c);
        pConfig->Tablets.append(c);
    }
    // If Count is still 0 here, the farm has one tablet per listed entry.
    if (pConfig->Count == 0)
        pConfig->Count = int(pConfig->Tablets.size());
    return true;
}
