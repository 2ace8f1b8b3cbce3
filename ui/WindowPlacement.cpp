#include "ui/WindowPlacement.h"

QRect FitOnScreens(const QRect& client, const QList<QRect>& areas, const QSize& minimum, const QMargins& frame)
{
    if (!client.isValid())
        return {};
    const QRect framed = client.marginsAdded(frame);
    const QRect* best = nullptr;
    qint64 bestSeen = 0;
    for (const QRect& area : areas) {
        const QRect seen = area.intersected(framed);
        const qint64 size = seen.isEmpty() ? 0 : qint64(seen.width()) * seen.height();
        if (size > bestSeen) {
            bestSeen = size;
            best = &area;
        }
    }
    if (!best)
        return {};
    const QRect room = best->marginsRemoved(frame);
    QRect fitted(client.topLeft(), client.size().boundedTo(room.size()).expandedTo(minimum));
    // The far edges first: a window kept larger than the screen by its minimum size
    // keeps its title and its left column in sight.
    if (fitted.right() > room.right())
        fitted.moveRight(room.right());
    if (fitted.bottom() > room.bottom())
        fitted.moveBottom(room.bottom());
    if (fitted.left() < room.left())
        fitted.moveLeft(room.left());
    if (fitted.top() < room.top())
        fitted.moveTop(room.top());
    return fitted;
}
