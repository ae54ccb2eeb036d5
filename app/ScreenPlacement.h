#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window whose frame (title bar and borders included) is frame goes
// so that it lies on a screen's available area: at designed, counted from
// the screen's top-left, when it fits; else moved in just far enough. Along
// a side longer than the area it starts at the area's start, so the title
// bar stays on the screen. All in the screen's logical pixels.
QPoint placeOnScreen(const QRect &screen, const QRect &available, QSize frame, QPoint designed);
