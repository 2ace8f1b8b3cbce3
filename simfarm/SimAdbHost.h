#pragma once
// Blocking client of the adb server's host services (what `adb connect`,
// `adb disconnect` and `adb devices` send), usable from any thread.
#include <QList>
#include <QString>

struct TSimHostDevice
{
    QString Serial;
    QString State;  // "device", "offline", "unauthorized", "authorizing", "connecting", ...
};

class TSimAdbHost
{
public:
    explicit TSimAdbHost(quint16 nServerPort, int nTimeoutMs = 10000);

    // Sends one host request; on OKAY returns true and the length-prefixed answer
    // (when the service sends one). On FAIL or a transport error returns false with the reason.
    bool Query(const QString& strRequest, QString* pAnswer, QString* pError = nullptr) const;

    // True when the server registered the tablet (also when it awaits authorization).
    bool Connect(const QString& strSerial, QString* pError = nullptr) const;
    bool Disconnect(const QString& strSerial, QString* pError = nullptr) const;
    // The server's device list; false when the server does not answer.
    bool Devices(QList<TSimHostDevice>* pDevices, QString* pError = nullptr) const;

    // Parses the body of a host:devices answer ("SERIAL\tSTATE" lines).
    static QList<TSimHostDevice> ParseDevices(const QString& strText);

    quint16 ServerPort() const { return m_nPort; }

private:
    quint16 m_nPort;
    int m_nTimeoutMs;
};
