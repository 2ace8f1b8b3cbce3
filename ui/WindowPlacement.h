#pragma once
// Where a window reopens: wholly on the screen that holds most of it.
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

// The client rectangle a window stored at client (with frame around it) takes on the
// screens whose available areas are given (the primary first). The screen that shows
// the largest part of the framed window takes it: its size is kept where it fits and
// bounded to that screen where it does not (never below minimum), and it moves just
// enough for the whole framed window to lie on that screen. Equal parts: the earlier
// screen. An invalid rectangle when no screen shows any of it.
QRect FitOnScreens(const QRect& client, const QList<QRect>& areas, const QSize& minimum, const QMargins& frame = {});
