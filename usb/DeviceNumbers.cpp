/*
 * Keeps the entries in a list in insertion order and a hash from serial to list position; reads
 * take the shared lock and changes the exclusive one, so the list and the hash change together.
 */
#include "usb/DeviceNumbers.h"

TDeviceNumbers g_DeviceNumbers;

bool TDeviceNumbers::Contains(const QString& deviceId) const
{
    QReadLocker lock(&m_Lock);
    return m_Index.contains(deviceId);
}

std::optional<TDeviceNumberInfo> TDeviceNumbers::Find(const QString& deviceId) const
{
    QReadLocker lock(&m_Lock);
    const auto it = m_Index.constFind(deviceId);
    if (it == m_Index.constEnd())
        return std::nullopt;
    // The position is only valid while the lock is held, so the entry is taken before the lock is
    // released.
    return m_Entries.at(*it);
}

QString TDeviceNumbers::NumberText(const QString& deviceId) const
{
    QReadLocker lock(&m_Lock);
    const auto it = m_Index.constFind(deviceId);
    return it == m_Index.constEnd() ? QString() : m_Entries.at(*it).DeviceNo;
}

void TDeviceNumbers::Set(const TDeviceNumberInfo& info)
{
    QWriteLocker lock(&m_Lock);
    const auto it = m_Index.constFind(info.DeviceId);
    if (it != m_Index.constEnd()) {
        m_Entries[*it] = info;
        return;
    }
    // The new position is the size before appending: with 3 entries, the new one gets index 3.
    m_Index.insert(info.DeviceId, m_Entries.size());
    m_Entries.append(info);
}

void TDeviceNumbers::Remove(const QString& deviceId)
{
    QWriteLocker lock(&m_Lock);
    const auto it = m_Index.constFind(deviceId);
    if (it == m_Index.constEnd())
        return;
    m_Entries.removeAt(*it);
    // removeAt shifts every later entry down one place, so the index is rebuilt from the list
    // instead of patched.
    m_Index.clear();
    for (qsizetype i = 0; i < m_Entries.size(); ++i)
        m_Index.insert(m_Entries.at(i).DeviceId, i);
}

void TDeviceNumbers::Clear()
{
    QWriteLocker lock(&m_Lock);
    m_Entries.clear();
    m_Index.clear();
}

QList<TDeviceNumberInfo> TDeviceNumbers::Entries() const
{
    QReadLocker lock(&m_Lock);
    return m_Entries;
}

int TDeviceNumbers::Count() const
{
    QReadLocker lock(&m_Lock);
    return int(m_Entries.size());
}
