#pragma once
// TCommonThread: a worker that calls one work procedure RunCount times with
// Interval ms pauses. (Declared here; implemented with its tests by the device work.)
