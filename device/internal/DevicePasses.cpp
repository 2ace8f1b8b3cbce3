/*
 * Blocking counterparts of the monitor's work, run on the caller's thread. The listing pass
 * applies adb's list and then asks each batch-ready tablet for its details or its battery; the
 * screenshot pass takes one picture of each tablet and shows it. Both spread the tablets over
 * ParallelFor with the registry's thread count, skip remaining tablets once closing starts, trace
 * any exception, and always report their end to the registry.
 */
#include "device/internal/DevicePasses.h"

#include "device/internal/DeviceHost.h"
#include "device/DeviceParsers.h"
#include "device/DeviceShell.h"
#include "foundation/Lifecycle.h"
#include "foundation/Log.h"
#include "foundation/ParallelFor.h"

#include <exception>

namespace {

TDeviceList ReadyRecords(const TDeviceHost& registry)
{
    const TDeviceList all = registry.Records();
    TDeviceList records;
    // Walks from the end, so the result is in reverse registration order; only records whose
    // CanTakeBatch is true are kept.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        if (all[i]->CanTakeBatch())
            records.append(all[i]);
    }
    return records;
}

}  // namespace

void RunListingPass(TDeviceHost& registry)
{
    // Only one listing runs at a time; a pass that could not begin ends nothing.
    if (!registry.BeginListing())
        return;
    try {
        const TDeviceRequestLimits limits = registry.Limits();
        const int limit = limits.QueryMs;
        const TAdbReply listing =
            g_bClosing ? TAdbReply()
                       : registry.CurrentAdb()->Run(TAdbRequest::Host(QStringLiteral("host:devices"), limit));
        if (!g_bClosing && listing.Ok()) {
            registry.ApplyListing(ParseTrackedDevices(listing.Output));
            const TDeviceList records = ReadyRecords(registry);
            ParallelFor(int(records.size()), limits.ThreadCount, [&](int k) {
                if (g_bClosing)
                    return;
                const TDeviceInfoPtr& record = records[k];
                const QString id = record->DeviceId;
                // Everything unknown is asked in one round trip; then only the battery.
                const std::shared_ptr<TAdbHost> adb = registry.CurrentAdb();
                if (!DetailsKnown(TDeviceInfo::CopyOf(record)))
                    registry.ApplyDetails(record, adb->Run(TAdbRequest::Shell(id, DetailsShellCommand(), limit)),
                                          nullptr);
                else
                    registry.ApplyBattery(record, adb->Run(TAdbRequest::Shell(id, shellcmd::Battery(), limit)));
            });
        } else if (!listing.Ok()) {
            KestroTrace(QStringLiteral("Refresh device work thread error: ") + listing.ErrorText);
        }
    } catch (const std::exception& e) {
        KestroTrace(QStringLiteral("Refresh device work thread error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        KestroTrace(QStringLiteral("Refresh device work thread error: unknown error"));
    }
    // Reached after success, an error or an exception, so every begun listing is ended.
    registry.EndListing();
}

void RunScreenshotPass(TDeviceHost& registry)
{
    try {
        const TDeviceRequestLimits limits = registry.Limits();
        const int limit = limits.ShotMs;
        const TDeviceList records = ReadyRecords(registry);
        ParallelFor(int(records.size()), limits.ThreadCount, [&](int k) {
            if (g_bClosing)
                return;
            const TDeviceInfoPtr& record = records[k];
            const QString id = record->DeviceId;
            const std::shared_ptr<TAdbHost> adb = registry.CurrentAdb();
            // The exec service streams the PNG bytes straight into memory.
            TAdbReply shot = adb->Run(TAdbRequest::Exec(id, shellcmd::ScreenshotStreamed(), limit));
            if (shot.Error == TAdbError::Refused && !g_bClosing) {
                // No exec service: to a file on the tablet, then read back.
                const TAdbReply toFile = adb->Run(TAdbRequest::Shell(id, shellcmd::ScreenshotToFile(id), limit));
                if (toFile.Succeeded()) {
                    shot = adb->Run(TAdbRequest::Pull(id, shellcmd::ScreenshotRemotePath(id), limit));
                } else {
                    // When screencap ran but failed, the reply is marked Failed, so the check
                    // below shows nothing.
                    shot = toFile;
                    // screencap failed: there is no picture to read back.
                    if (shot.Ok())
                        shot.Error = TAdbError::Failed;
                }
            }
            if (shot.Ok() && !g_bClosing)
                registry.ShowScreenshot(record, shot.Output);
        });
    } catch (const std::exception& e) {
        KestroTrace(QStringLiteral("Get device image work thread error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        KestroTrace(QStringLiteral("Get device image work thread error: unknown error"));
    }
    // The round is reported done even after an exception.
    registry.ScreenshotRoundDone();
}
