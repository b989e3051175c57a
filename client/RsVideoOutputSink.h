#pragma once
// One use of a GUI window by one camera tile: holds the stream source the tile
// shows, registers the window with the source's player (which draws into it by
// itself), keeps the output, zoom and highlight rectangles, frames the
// highlight from the player's draw callback, answers the tile's polls and
// takes snapshots.
//
// Everything but the draw callback is called on the GUI thread. Once
// SetActive(false) or a detach (SetVideoSource with an empty source) has
// returned, no draw or listener callback of this sink runs or will start.
// A sink must be detached before it is destroyed.

#include "RSPlay.h"
#include "StreamSinkAbstract.h"
#include "VideoOutputSinkListener.h"
#include "VideoRect.h"
#include "VideoStreamSource.h"

#include <QString>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <mutex>
#include <utility>

class RsClientStreamSource;

// Two words; the second holds red in bits 24-31, green in 16-23, blue in 8-15.
struct VideoColor {
    uint32_t unused = 0;
    uint32_t value = 0;
    // 0x00RRGGBB
    uint32_t Rgb() const { return (value >> 8) & 0xFFFFFFu; }
};

class RsVideoOutputSink : public StreamSinkAbstract
{
public:
    typedef boost::shared_ptr<VideoStreamSource> SourcePtr;
    typedef boost::weak_ptr<VideoOutputSinkListener> ListenerPtr;
    typedef RSPlayDrawCallback DrawCallback;

    RsVideoOutputSink(const ListenerPtr& listener, RsWindow window, const VideoRect& outputRect,
                      DrawCallback chained, void* chainedUser);
    ~RsVideoOutputSink() override;
    RsVideoOutputSink(const RsVideoOutputSink&) = delete;
    RsVideoOutputSink& operator=(const RsVideoOutputSink&) = delete;

    void ProcessFrame(const AvFrame& frame) override;

    // Detaches the current source, attaches the new one; returns the previous.
    // Attaching over an attached source is a failed internal check.
    SourcePtr SetVideoSource(const SourcePtr& source);
    SourcePtr GetVideoSource() const { return m_pSource; }
    void ReattachVideoSource(const SourcePtr& source = SourcePtr());
    void SetActive(bool active, const QString& caller);
    bool IsActive() const { return m_active; }
    RsWindow GetWindow() const { return m_window; }

    void SetOutputRect(const VideoRect& rect);
    VideoRect GetPictureRect();
    VideoRect GetDestinationRect();
    void SetZoom(const VideoRect& zoom);
    VideoRect GetZoom() const { return m_zoomRect; }
    bool SetHighlight(const VideoRect& rect, const VideoColor& colour);
    void SetAudio(bool on);
    void Refresh();
    // The picture time in ms since the epoch, 0 when there is none. Without a
    // source the flags read false, true, false, false and the pair -1, -1.
    qint64 GetPlaybackState(bool& flag0, bool& flag1, bool& flag2, bool& flag3, std::pair<int, int>& value);
    void PollState();
    void MakeSnapshot();
    void NotifyResetZoom();

    // Fits the picture into the output keeping its proportions, centred with
    // whole-pixel margins. A picture or output without area gives the output.
    static VideoRect CalcDstRect(double kh, double kw, const VideoRect& picture, const VideoRect& output);
    // The picture pixels that a normalized zoom selects, kept inside the picture.
    static VideoRect CalcSrcRect(const VideoRect& zoom, const VideoRect& picture);
    // The player's draw callback; user is the sink.
    static int OnDraw(RsDrawContext* dc, int width, int height, void* user, int pictureWidth, int pictureHeight);

private:
    RsClientStreamSource* Source() const;
    void Register(const char* tag);
    void Unregister(const char* tag);

    ListenerPtr m_listener;
    SourcePtr m_pSource;
    bool m_active;
    const RsWindow m_window;
    const DrawCallback m_chained;
    void* const m_chainedUser;
    mutable std::mutex m_outputMutex;
    VideoRect m_outputRect;
    VideoRect m_destinationRect;
    VideoRect m_zoomRect;
    mutable std::mutex m_highlightMutex;
    VideoRect m_highlightRect;
    VideoColor m_highlightColour;
};
