#pragma once
// The blocking passes (internal to the device module): the refresh timer's listing
// when no monitor runs, and TDevice::RunRefreshPass / RunImagePass for tests and
// benchmarks. On the calling thread (never the user-interface thread), at most
// ThreadCount tablets at once, each request through TAdbHost::Run; what they learn
// goes to the registry as the monitor's does.
class TDeviceHost;

// One listing applied, then the details of every ready tablet whose details are not
// all known read in one round trip, or else its battery. Nothing when a listing runs
// already; the registry is told when it is over.
void RunListingPass(TDeviceHost& registry);
// One screenshot of every ready tablet (the file way for tablets without the exec
// service); the registry is told when the round is over.
void RunScreenshotPass(TDeviceHost& registry);
