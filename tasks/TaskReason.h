#pragma once
// Why a batch step failed, in the operator's words. adb's answers name failures in
// the platform's own terms ("Failure [INSTALL_FAILED_OLDER_SDK: ...]", "remote No
// space left on device"); the task list shows the reason the operator acts on
// ("APK not compatible with the tablet") and keeps adb's text as the detail.
#include <QString>

// What a step does; decides how adb's answer is read and what a failure is called.
enum class TStepKind {
    Other = 0,     // a step of the batch as a whole (an item missing from the library)
    Install,       // adb install of one APK
    Uninstall,     // adb uninstall of one package
    CreateFolder,  // the resource folder on the tablet, before a push
    Push,          // one file or folder of the file library
    Recycle,       // deleting what the resource folder holds
    Shutdown,
};

enum class TFailureReason {
    None = 0,
    // What happened to the step rather than what adb said.
    CancelledBeforeStart,   // its batch was cancelled before it began
    CancelledWhileRunning,  // its batch was cancelled while it ran: it may have completed
    NotResponding,          // its tool made no progress for the limit
    InstallTooLong,         // the APK was on the tablet, but its install there outlasted the install limit
    ConnectionLost,         // the link dropped while it ran: it may have completed
    NotConnected,           // no usable tablet when it began: nothing was done
    EarlierStepFailed,      // not begun: a step it depends on failed (the resource folder)
    NotInLibrary,           // the item is missing from the program's library
    ToolNotStarted,         // adb itself could not be started
    // What adb reported.
    NoStorage,          // not enough free storage on the tablet
    ApkIncompatible,    // Android release, processor or libraries do not fit
    ApkInvalid,         // the file is no valid APK
    SignatureMismatch,  // the installed app was signed by someone else
    Downgrade,          // a newer version is installed
    NotInstalled,       // uninstall: the tablet has no such app (or cannot remove it)
    RemovalForbidden,   // uninstall: a device policy or the system forbids it
    PermissionDenied,   // the tablet refused to write or delete there
    Refused,            // anything else the tablet or adb refused (by kind)
    // Not a failure: the note of a step that succeeded without acting.
    AlreadyInstalled,  // install: the tablet has the package at the same version code; nothing was sent
};

// The reason adb's output gives for a failed step of this kind. Reads the output
// only; what the runner knows (no progress, cancelled) is decided before this.
// Returns Refused when nothing more specific is said.
TFailureReason ClassifyFailure(TStepKind kind, const QString& output);

// The reason in the operator's words, in the catalogue's language ([SYSTEM]
// REASON_* keys, built-in Chinese and English texts when the catalogue lacks them).
// Refused is worded by kind ("installation refused by the tablet", ...). Empty for None.
QString ReasonText(TFailureReason reason, TStepKind kind);

// "install did not finish within N min": the words of InstallTooLong for a limit of
// limitMs (seconds when it is no whole number of minutes). ReasonText gives them for
// the limit in force.
QString InstallTooLongText(int limitMs);

// The words of a recorded reason in the current language: the code's (for a limit of
// limitMs when it is InstallTooLong and the limit is known), else the words given.
QString RecordedReasonText(TFailureReason reason, TStepKind kind, int limitMs, const QString& words);

// Whether a step that ended this way may nevertheless have acted on the tablet.
bool MayHaveCompleted(TFailureReason reason);
