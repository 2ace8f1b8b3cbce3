/*
 * Counts holds per tablet serial and keeps DeviceState in step across every record of that tablet.
 * Reserve and Track add records to the entry while it is held. Release drops the entry once its
 * count reaches zero, and all work happens under one mutex.
 */
#include "device/DeviceReservation.h"

#include <QMutexLocker>

TDeviceReservations& g_DeviceReservations = *new TDeviceReservations;

void TDeviceReservations::AddRecordLocked(THeld& held, const TDeviceInfoPtr& info)
{
    // Walks backwards so that removeAt leaves the entries still to be visited where they are. It
    // stops at an existing record, so no record is listed twice, and it drops expired records it
    // passes.
    for (qsizetype i = held.Records.size() - 1; i >= 0; --i) {
        const TDeviceInfoPtr known = held.Records.at(i).lock();
        if (known == info)
            return;
        if (!known)
            held.Records.removeAt(i);
    }
    held.Records.append(info);
}

void TDeviceReservations::Reserve(const TDeviceInfoPtr& info)
{
    if (!info)
        return;
    QMutexLocker lock(&m_Mutex);
    // operator[] creates the entry, with Count 0, on the tablet's first hold.
    THeld& held = m_Held[info->DeviceId];
    ++held.Count;
    AddRecordLocked(held, info);
    for (const std::weak_ptr<TDeviceInfo>& record : std::as_const(held.Records)) {
        if (const TDeviceInfoPtr live = record.lock())
            live->DeviceState = dsBusy;
    }
}

void TDeviceReservations::Reserve(const TDeviceList& list)
{
    for (const TDeviceInfoPtr& info : list)
        Reserve(info);
}

void TDeviceReservations::Release(const TDeviceInfoPtr& info)
{
    if (!info)
        return;
    QMutexLocker lock(&m_Mutex);
    const auto it = m_Held.find(info->DeviceId);
    if (it == m_Held.end()) {
        // A release without a hold creates no entry and makes only this record idle.
        info->DeviceState = dsIdle;
        return;
    }
    if (--it->Count > 0)
        return;
    for (const std::weak_ptr<TDeviceInfo>& record : std::as_const(it->Records)) {
        if (const TDeviceInfoPtr live = record.lock())
            live->DeviceState = dsIdle;
    }
    info->DeviceState = dsIdle;
    m_Held.erase(it);
}

void TDeviceReservations::Release(const TDeviceList& list)
{
    for (const TDeviceInfoPtr& info : list)
        Release(info);
}

int TDeviceReservations::Holds(const QString& deviceId) const
{
    QMutexLocker lock(&m_Mutex);
    // value() returns a default THeld for an unknown serial, so an unheld tablet gives 0.
    return m_Held.value(deviceId).Count;
}

void TDeviceReservations::Track(const TDeviceInfoPtr& info)
{
    if (!info)
        return;
    QMutexLocker lock(&m_Mutex);
    const auto it = m_Held.find(info->DeviceId);
    // A tablet that nobody holds is not recorded here, and its state is left as it is.
    if (it == m_Held.end())
        return;
    AddRecordLocked(*it, info);
    info->DeviceState = dsBusy;
}
