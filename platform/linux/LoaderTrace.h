#pragma once
// Reading what the dynamic loader prints when asked to list a program's shared
// libraries (LD_TRACE_LOADED_OBJECTS=1, as ldd does).
#include <QByteArray>
#include <QStringList>

namespace platform {

// The libraries the loader could not find ("libfoo.so.1 => not found"), each once,
// in the order of the trace.
QStringList ParseLoaderTrace(const QByteArray& trace);

}  // namespace platform
