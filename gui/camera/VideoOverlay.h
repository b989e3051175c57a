#pragma once
// What a video widget paints over its picture in the picture's own paint pass:
// the tile's names and time. Painted there, they need no paint events of their
// own over each new picture, nor a pass of their own.

class QPainter;

class VideoOverlay
{
public:
    virtual ~VideoOverlay() = default;
    // GUI thread, in the video widget's paint event, after the picture (or the
    // black shown in its place); the painter is the widget's.
    virtual void paintOverPicture(QPainter& painter) = 0;
};
