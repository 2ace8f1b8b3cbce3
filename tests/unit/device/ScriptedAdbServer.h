#pragma once
// A stand-in for the adb server, speaking its socket protocol on a loopback port,
// with tablets in any state adb knows (recovery, sideload, no permissions, ...) and
// answers given by the test. It runs on a thread of its own, so the code under test
// may block on it. While it lives, ANDROID_ADB_SERVER_PORT names its port (registries
// created then talk to it).
//
//   TScriptedAdbServer adb;
//   adb.SetListing("T1\tdevice\nT2\tunauthorized\n");
//   adb.SetAnswer("T1", "dumpsys battery", "  level: 40\r\n");
//
// Host services: host:version, host:devices, host:track-devices (a new list to every
// follower at each SetListing), host-serial:S:features. host:transport:S answers as
// the real server does for the listed state; then shell:, shell,v2,raw: and exec:
// give the answer set for the command (an empty one when none is set), unless the
// tablet hangs (SetHanging): then nothing ever comes. A shell,v2,raw: answer ends
// with the exit packet; a shell: command's end marker ("; echo TOKEN:$?") is answered
// as a tablet's shell does, with the marker line after the answer (and left out of
// the log). SetCut cuts an answer short: the stream closes after its first bytes,
// as when the tablet or the server goes mid-answer.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

class QTcpServer;

class TScriptedAdbServer
{
public:
    TScriptedAdbServer();
    ~TScriptedAdbServer();

    bool Ok() const { return m_nPort != 0; }
    quint16 Port() const { return m_nPort; }

    // The body of host:devices, "SERIAL\tSTATE\n" lines.
    void SetListing(const QByteArray& listing);
    void SetAnswer(const QString& serial, const QString& command, const QByteArray& answer, int exitStatus = 0);
    // The stream of the command's answer (marker line or exit packet included) closes
    // after keepBytes bytes; -1: whole again.
    void SetCut(const QString& serial, const QString& command, int keepBytes);
    void SetFeatures(const QString& serial, const QString& features);
    void SetHanging(const QString& serial, bool hanging);
    // Every request received ("host:devices", "T1 shell:dumpsys battery", ...).
    QStringList Log() const;
    void ClearLog();

    struct TState;

private:
    QThread m_Thread;
    QTcpServer* m_pServer = nullptr;  // lives on m_Thread
    std::shared_ptr<TState> m_State;
    quint16 m_nPort = 0;
    QByteArray m_OldPortEnv;
    bool m_bHadPortEnv = false;
};
