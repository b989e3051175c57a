#pragma once
// What a video output sink reports to its tile. Implemented by the GUI's
// camera connection; called on the GUI thread.

#include <QtGlobal>

class VideoOutputSinkListener
{
public:
    // A snapshot: 24-bit RGB rows and the picture's time in ms since the epoch (UTC).
    virtual void VideoOutputSink_OnSnapshot(const unsigned char* rgb, int width, int height, int bytesPerLine,
                                            qint64 timeMs) = 0;
    // A picture is being shown, with its time.
    virtual void VideoOutputSink_OnFrame(qint64 timeMs, bool live) = 0;
    // Whether frames were lost in the last period.
    virtual void VideoOutputSink_OnStreamLoss(bool lost) = 0;
    virtual void VideoOutputSink_OnStub(bool live, bool play) = 0;
    // No picture yet.
    virtual void VideoOutputSink_OnBuffering() = 0;
    virtual void VideoOutputSink_OnError() = 0;
    virtual void VideoOutputSink_OnDisconnect() = 0;
    // The zoom went back to the whole picture.
    virtual void VideoOutputSink_OnResetZoom() = 0;
    virtual ~VideoOutputSinkListener() = default;
};
