#pragma once
// Hand-given tablet numbers in memory: serial (exact comparison) -> number text.
// Kept equal to the srs_device_config table by the library functions
// (LoadDeviceNumbers, SaveDeviceNumber, DeleteDeviceNumber, ClearDeviceNumbers). Written on the UI
// thread, read by the refresh and thumbnail workers: every access takes the lock.
#include <QHash>
#include <QList>
#include <QReadWriteLock>
#include <QString>

#include <optional>

struct TDeviceNumberInfo
{
    QString DeviceId;
    QString DeviceNo;
};

class TDeviceNumbers
{
public:
    bool Contains(const QString& deviceId) const;
    std::optional<TDeviceNumberInfo> Find(const QString& deviceId) const;
    // The number text of a serial, empty when it has none.
    QString NumberText(const QString& deviceId) const;
    // Adds or replaces the entry of info.DeviceId (a replaced entry keeps its place).
    void Set(const TDeviceNumberInfo& info);
    // Drops the entry of a serial (the others keep their order).
    void Remove(const QString& deviceId);
    void Clear();
    // Every entry in the order it was first added.
    QList<TDeviceNumberInfo> Entries() const;
    int Count() const;

private:
    mutable QReadWriteLock m_Lock;
    QList<TDeviceNumberInfo> m_Entries;
    QHash<QString, qsizetype> m_Index;
};

extern TDeviceNumbers g_DeviceNumbers;
