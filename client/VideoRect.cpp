/*
 * Computes adjusted copies of a rectangle and never changes the original, so calls can be chained.
 * Apart from Ordered, the methods expect left not above right and top not above bottom.
 */
#include "VideoRect.h"

#include <algorithm>

VideoRect VideoRect::Ordered() const
{
    return VideoRect(std::min(left, right), std::max(left, right), std::min(top, bottom), std::max(top, bottom));
}

VideoRect VideoRect::Clamped() const
{
    // Edges are cut one by one, so the size may shrink, unlike in MovedInside.
    return VideoRect(std::max(left, 0.0), std::min(right, 1.0), std::max(top, 0.0), std::min(bottom, 1.0));
}

VideoRect VideoRect::MovedInside() const
{
    // Each test reads this rectangle's values, not the ones moved before it.
    VideoRect moved = *this;
    if (right > 1) {
        moved.right = 1;
        // The left edge moves by the same overshoot: 0.5 to 1.2 becomes 0.3 to 1.
        moved.left -= right - 1;
    }
    if (bottom > 1) {
        moved.bottom = 1;
        moved.top -= bottom - 1;
    }
    if (left < 0) {
        moved.left = 0;
        moved.right -= left;
    }
    if (top < 0) {
        moved.top = 0;
        moved.bottom -= top;
    }
    return moved;
}

VideoRect VideoRect::Squared() const
{
    VideoRect squared = *this;
    const double width = Width();
    const double height = Height();
    if (width > height) {
        const double centre = (top + bottom) / 2;
        // A width of 0.4 with top 0.4 and bottom 0.6 gives 0.3 to 0.7. Near a border the result
        // can leave [0, 1].
        squared.top = centre - width / 2;
        squared.bottom = centre + width / 2;
    } else {
        const double centre = (left + right) / 2;
        squared.left = centre - height / 2;
        squared.right = centre + height / 2;
    }
    return squared;
}

QString VideoRect::ToString() const
{
    return QString("{%1-%2 : %3-%4}").arg(left).arg(right).arg(top).arg(bottom);
}
