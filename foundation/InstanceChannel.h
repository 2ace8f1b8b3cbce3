#pragma once
// One Kestro per program folder and user. The running Kestro claims its folder
// with a lock file and listens on a local socket named after the folder and the
// user; a second start for the same folder asks it to come to the front and
// ends, and the installer and uninstaller ask it how many batch steps are running
// before they end it.
//
// The exchange is one line each way:
//   "raise\n"   -> "ok\n"          (the running window comes to the front)
//   "status\n"  -> "steps N\n"     (N batch steps are running now)
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

namespace instance {

// The channel's name for programDir (any spelling of the folder: it is resolved
// first) and the current user; the lock file and the socket in the user's runtime
// folder are named after it.
QString ChannelName(const QString& programDir);

// Client side, blocking (no event loop needed), bounded by timeoutMs.
// Asks the Kestro of programDir to come to the front; false when none answered.
bool AskToRaise(const QString& programDir, int timeoutMs = 2000);
// The number of batch steps the Kestro of programDir is running; nullopt when
// none answered (not running, or a Kestro too old to answer).
std::optional<int> AskRunningSteps(const QString& programDir, int timeoutMs = 2000);

}  // namespace instance

// Server side: held by the running Kestro for its whole life.
class TInstanceGuard : public QObject
{
    Q_OBJECT
public:
    explicit TInstanceGuard(const QString& programDir, QObject* parent = nullptr);
    ~TInstanceGuard() override;

    // Claims the folder for this process and starts answering. False when another
    // live process holds it (a lock left by a process that died is taken over).
    bool Claim();
    bool IsClaimed() const { return m_Claimed; }
    // After a claim that failed: the process that holds the folder (0 when unknown).
    qint64 HolderPid() const { return m_HolderPid; }

    // Where "status" takes its count from (called on this object's thread).
    void SetRunningSteps(std::function<int()> source) { m_RunningSteps = std::move(source); }

signals:
    // A second start asked this Kestro to come to the front.
    void RaiseRequested();

private:
    void OnConnection();

    const QString m_Name;
    std::unique_ptr<QLockFile> m_Lock;
    QLocalServer* m_Server = nullptr;
    std::function<int()> m_RunningSteps;
    bool m_Claimed = false;
    qint64 m_HolderPid = 0;
};
