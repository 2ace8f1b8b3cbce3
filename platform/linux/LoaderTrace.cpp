/*
 * Scans the loader's trace line by line for "name => not found" and collects each missing
 * library's name once, in the order the trace lists them.
 */
#include "platform/linux/LoaderTrace.h"

#include <QString>

namespace platform {

QStringList ParseLoaderTrace(const QByteArray& trace)
{
    QStringList missing;
    for (const QByteArray& rawLine : trace.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const int arrow = line.indexOf("=>");
        // No arrow, or one at the very start of the line, means there is no library name to
        // report.
        if (arrow <= 0)
            continue;
        if (line.mid(arrow + 2).trimmed() != "not found")
            continue;
        const QString name = QString::fromLocal8Bit(line.left(arrow).trimmed());
        if (!name.isEmpty() && !missing.contains(name))
            missing.append(name);
    }
    return missing;
}

}  // namespace platform
