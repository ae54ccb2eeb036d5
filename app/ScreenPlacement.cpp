/*
 * Clamps the designed position into the available area, one axis at a time.
 */
#include "app/ScreenPlacement.h"

#include <algorithm>

QPoint placeOnScreen(const QRect &screen, const QRect &available, QSize frame, QPoint designed)
{
    const auto along = [](int at, int size, int start, int length) {
        // The end limit is applied first and the start limit last, so the start wins when size
        // exceeds length: start 0, length 1000, size 1200, at 50 gives -200, then 0.
        at = std::min(at, start + length - size);
        return std::max(at, start);
    };
    const QPoint at = screen.topLeft() + designed;
    return {along(at.x(), frame.width(), available.x(), available.width()),
            along(at.y(), frame.height(), available.y(), available.height())};
}
