#pragma once
// TDeviceHost: the registry as its monitor and the blocking passes see it (internal
// to the device module). They read the records and settings here and report what
// they learn here; they know nothing else of the registry (its tiles, its thread,
// its timers). The registry's core implements it (Device.cpp).
//
// Every operation may be called from any thread. Those that touch records take the
// registry lock for as long as they need (never while a request runs), write only
// records still registered, and hand what the tiles must show to the registry's own
// thread as queued calls, in the order the changes were made.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>

#include "device/AdbHost.h"
#include "device/DeviceInfo.h"
#include "device/DeviceParsers.h"
#include "device/TileView.h"

struct TDeviceRequestLimits
{
    int QueryMs = 10000;   // details, battery, listings
    int ShotMs = 20000;    // screenshots
    int ThreadCount = 10;  // tablets a blocking pass works on at once
};

// What paces the screenshots of every tablet, as the window and the batches last said.
struct TShotPaceInputs
{
    qint64 BudgetBytesPerSecond = 0;  // each link's share for screenshots
    QSet<QString> BusyLinks;          // links with transfers running (LinkOf's keys)
    QHash<QString, TTileView> Views;  // by serial; a tablet not named: a large tile in view
};

class TDeviceHost
{
public:
    virtual ~TDeviceHost() = default;

    // ---- What the registry holds ------------------------------------------------
    // The registered records, in registration order.
    virtual TDeviceList Records() const = 0;
    // Changes whenever a record is added or removed.
    virtual int ListGeneration() const = 0;
    virtual TDeviceRequestLimits Limits() const = 0;
    // Changes whenever anything of PaceInputs changed, or a tablet's link.
    virtual int PaceGeneration() const = 0;
    virtual TShotPaceInputs PaceInputs() const = 0;
    // The adb host of the port this process's adb uses now (ANDROID_ADB_SERVER_PORT,
    // else 5037).
    virtual std::shared_ptr<TAdbHost> CurrentAdb() = 0;

    // ---- What the monitor and the passes learned ---------------------------------
    // Makes the registry follow a listing of adb: records for new serials (any
    // state), records of serials no longer listed removed, the connection of the
    // others updated (a tablet the program found not responding stays so while adb
    // calls it "device"). Returns the records added.
    virtual TDeviceList ApplyListing(const QList<TDeviceListEntry>& entries) = 0;
    // A new connection for a registered record, with the tile to match.
    virtual void ChangeConnection(const TDeviceInfoPtr& record, TDeviceConnection connection) = 0;
    // Details (and battery) of the reply to DetailsShellCommand written into the
    // record: each field only while it is unknown, the battery whenever it is read.
    // False when the reply was no whole answer. sdk (when given) receives the API level.
    virtual bool ApplyDetails(const TDeviceInfoPtr& record, const TAdbReply& reply, int* sdk) = 0;
    // A battery level from the reply to `dumpsys battery`; false when none could be
    // read (the request failed, the answer was cut short or the command failed).
    virtual bool ApplyBattery(const TDeviceInfoPtr& record, const TAdbReply& reply) = 0;
    // Decodes a screenshot at tile size and shows it on the record's tile (if the
    // record is still registered and ready). Blocking; returns whether it was shown.
    virtual bool ShowScreenshot(const TDeviceInfoPtr& record, const QByteArray& png) = 0;
    // The same on the registry's decoding pool; done(shown) runs there afterwards.
    virtual void DecodeScreenshot(const TDeviceInfoPtr& record, const QByteArray& png,
                                  std::function<void(bool shown)> done) = 0;

    // ---- Told to the registry's thread ---------------------------------------------
    // A listing starts; false when one was running already.
    virtual bool BeginListing() = 0;
    // The listing is over (applied or found unusable): RefreshPassFinished.
    virtual void EndListing() = 0;
    // Every ready tablet has had a screenshot since the last time: ImagePassFinished.
    virtual void ScreenshotRoundDone() = 0;
    // The monitor follows the tablets (or no longer does).
    virtual void SetMonitorRunning(bool running) = 0;
};

// Whether every detail the monitor and the passes ask for is known.
inline bool DetailsKnown(const TDeviceInfo& info)
{
    return !info.Model.isEmpty() && !info.Vendor.isEmpty() && !info.AndroidVer.isEmpty() && !info.Storage.isEmpty();
}
