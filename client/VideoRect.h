#pragma once
// A rectangle of four doubles: left, right, top, bottom. The default is the
// whole picture in normalized coordinates; the same record holds window pixels.

#include <QString>

struct VideoRect {
    VideoRect() = default;
    VideoRect(double l, double r, double t, double b)
        : left(l)
        , right(r)
        , top(t)
        , bottom(b)
    {
    }

    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
    // Left and right, top and bottom, each in ascending order.
    VideoRect Ordered() const;
    // Left and top at least 0, right and bottom at most 1.
    VideoRect Clamped() const;
    // Shifted back into [0, 1] keeping its size.
    VideoRect MovedInside() const;
    // The smaller extent widened to the larger one around the centre.
    VideoRect Squared() const;
    // "{left-right : top-bottom}"
    QString ToString() const;

    bool operator==(const VideoRect& other) const
    {
        return left == other.left && right == other.right && top == other.top && bottom == other.bottom;
    }
    bool operator!=(const VideoRect& other) const { return !(*this == other); }

    double left = 0;
    double right = 1;
    double top = 0;
    double bottom = 1;
};
