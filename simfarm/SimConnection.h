#pragma once
// One adb transport connection to a virtual tablet: the handshake (with or
// without the RSA challenge), the stream multiplexing of OPEN/OKAY/WRTE/CLSE
// with adb's one-packet-in-flight flow control, and the services behind the
// streams (shell:, exec:, sync:, reboot:). Lives on the farm's network thread.
#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <map>
#include <memory>

#include "simfarm/SimProtocol.h"

class QTcpSocket;
class QThreadPool;
class TSimTablet;
class TSimStream;

class TSimConnection : public QObject
{
    Q_OBJECT
public:
    TSimConnection(TSimTablet& tablet, QTcpSocket* pSocket, QThreadPool& pool);
    ~TSimConnection() override;

    // Lets a connection that waits on the RSA challenge through.
    void Authorize();
    void Drop();

    // Used by the streams.
    void Send(quint32 nCommand, quint32 nArg0, quint32 nArg1, const QByteArray& data = {});
    quint32 MaxPayload() const { return m_nMaxPayload; }
    TSimTablet& Tablet() { return m_Tablet; }
    QThreadPool& Pool() { return m_Pool; }
    void StreamClosed(quint32 nLocalId);

private:
    void OnReadyRead();
    void OnDisconnected();
    void Handle(const simadb::TAdbMessage& msg);
    void HandleConnect(const simadb::TAdbMessage& msg);
    void HandleAuth(const simadb::TAdbMessage& msg);
    void HandleOpen(const simadb::TAdbMessage& msg);
    void SendToken();
    void SendConnect();

    TSimTablet& m_Tablet;
    QTcpSocket* m_pSocket;
    QThreadPool& m_Pool;
    QByteArray m_Buffer;
    bool m_bOnline = false;
    bool m_bAwaitingAuth = false;
    quint32 m_nVersion = simadb::A_VERSION_SKIP_CHECKSUM;
    quint32 m_nMaxPayload = 4096;
    quint32 m_nNextLocalId = 1;
    std::map<quint32, std::unique_ptr<TSimStream>> m_Streams;
};
