#pragma once
// Readers of adb output: pure functions, tested on captured output of real and
// virtual tablets. A tablet's shell ends its lines in CR LF (its pseudo-terminal),
// CR CR LF (the terminal of some old releases adds a CR to a CR LF), LF alone (the
// shell protocol, newer tablets) or CR; every reader takes all of them, through
// NormalizeLineEnds.
//
// Whether an answer is complete and whether its command succeeded is the
// protocol's to say (TAdbReply: the end marker or the shell protocol's exit
// status), never words inside the answer: a package may be named "errorreporter".
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "device/DeviceInfo.h"

// Every line end (CR LF, CR CR LF, LF, a lone CR) as one LF; nothing else changes.
QString NormalizeLineEnds(const QString& output);

// The output cut into lines at any line end (see NormalizeLineEnds); a break at the
// very end adds no empty line, empty lines elsewhere are kept.
QStringList SplitOutputLines(const QString& output);

// True when a tool's output reports a failure: it contains "error" (exact case).
// For the outputs of adb's own client (a listing, "error: device offline"), never
// for a tablet's answer.
bool HasErrorText(const QString& output);

struct TDeviceListEntry
{
    QString Serial;
    QString State;  // trimmed and lower-cased: "device", "unauthorized", "offline", ...

    bool operator==(const TDeviceListEntry&) const = default;
};

// The listing of `adb devices`: every tablet line after the "List of devices
// attached" header, in listing order, whatever its state. The server's own status
// lines ("* daemon started successfully") are no tablets. nullopt when the output
// holds no header (adb could not be started or reached): such a listing says
// nothing about which tablets are there.
std::optional<QList<TDeviceListEntry>> ParseDeviceList(const QString& output);

// Serials of the entries in state "device", in listing order.
QStringList ReadySerials(const QList<TDeviceListEntry>& entries);

// The connection of a state as adb lists it (trimmed, lower-cased or not).
TDeviceConnection ConnectionOfAdbState(const QString& state);

// First line of a getprop answer, optionally trimmed of blanks and control characters.
QString ParseFirstLine(const QString& output, bool trim);

// Battery level of `dumpsys battery`: the rest of the line that carries "level:";
// without "level:" the whole first line, trimmed.
QString ParseBattery(const QString& output);

// "used / size" from `df`: the second and third column of the first row that
// mentions "/storage/" and has both; at worst " / ".
QString ParseStorage(const QString& output);

// Whether df's rows are read after this exit status: 0, and 1, with which toolbox
// and toybox end when a mount was refused to them after listing the others.
bool DfRowsUsable(int exitStatus);

// The stored "used / size" for people: toybox counts 1K blocks, so two plain
// numbers become sizes ("4.34G / 24.93G"); any other text (older tablets print
// "12.5G" themselves) is shown as it is.
QString StorageDisplayText(const QString& storage);

// Package names of `pm list packages -3`: the text after the first ':' of every
// line that holds "package" and ':'.
QStringList ParseAppList(const QString& output);

// A tablet's details asked in one shell round trip: the commands run one after the
// other, each answer followed by a marker line with the command's exit status
// ("@@kestro-details@@:0").
QString DetailsShellCommand();

struct TDeviceDetails
{
    bool Complete = false;  // every answer was there with its status (a broken round trip gives none)
    QString Model;          // empty where the command failed (exit status not 0)
    QString Vendor;
    QString AndroidVer;
    int Sdk = 0;      // API level; 0 when unknown
    QString Storage;  // as ParseStorage gives it
    QString Battery;  // as ParseBattery gives it
};

// The answer to DetailsShellCommand, each part read as the single command's answer
// is: a part whose command failed stays unknown, except df's rows, which are read
// whatever its status (toolbox df lists every mount it can read and exits 1 when one
// was refused to it).
TDeviceDetails ParseDetailsAnswer(const QString& output);

// The free bytes of a stored "used / size" (as ParseStorage gives it): size minus
// used, each a count of 1K blocks (toybox) or a size with a unit ("12.5G", "48.0K",
// toolbox on older tablets). nullopt when either part is no such value or used
// exceeds size.
std::optional<qint64> StorageFreeBytes(const QString& storage);
