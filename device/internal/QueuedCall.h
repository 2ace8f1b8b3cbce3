#pragma once
// Queued calls to an object that may go away meanwhile (internal to the device module).
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>

#include <functional>

// Queues f for target's thread while target, read under mutex, still exists: its
// owner clears the pointer under the same mutex before destroying it, and Qt drops
// what was queued for an object that is gone. Calls queued from one thread run in
// the order they were queued.
template <typename T>
void PostTo(QMutex& mutex, T* const& target, std::function<void(T*)> f)
{
    QMutexLocker lock(&mutex);
    if (!target)
        return;
    T* object = target;
    QMetaObject::invokeMethod(
        object, [object, f = std::move(f)] { f(object); }, Qt::QueuedConnection);
}
