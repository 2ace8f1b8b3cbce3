#pragma once
// Whether a child process is still getting somewhere: for telling a tool that waits
// for an answer that never comes from one that moves data without printing.
#include <QtGlobal>

namespace platform {

// Two figures that change while a process moves data and stay put while it waits.
struct TProcessActivity
{
    // Bytes read and written so far through files, pipes and sockets, the children
    // it has already waited for included.
    quint64 IoBytes = 0;
    // Bytes it has handed to its network sockets that are still queued there, and
    // bytes arrived there that it has not read yet. A transfer whose data the process
    // wrote at once drains from here at the pace the other side takes it.
    quint64 QueuedBytes = 0;
    // Of IoBytes, the bytes written: a sender whose data is all out has written at
    // least that much.
    quint64 WrittenBytes = 0;

    bool operator==(const TProcessActivity&) const = default;
};

// False when the system does not tell (the process has gone, or belongs to another user).
bool ReadProcessActivity(qint64 pid, TProcessActivity* pActivity);

}  // namespace platform
