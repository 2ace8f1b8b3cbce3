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
// tablet hangs (SetHanging): then nothing ever comes.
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
    void SetAnswer(const QString& serial, const QString& command, const QByteArray& answer);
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
