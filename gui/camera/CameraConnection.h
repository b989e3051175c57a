#pragma once
// The link of one camera tile to the recorder client's video output: owns the
// tile's output sink, registers it with the stream service and plays the
// channel's live or playback address through it, keeps the zoom, the rubber
// band and the motion grid, maps tile pixels to the picture and the grid, and
// turns the sink's reports into signals for the tile.
//
// GUI thread only. The sink reports from PollState and from its snapshot, on
// this thread; only the drawing callback runs on the player's thread, and it
// reaches the tile through the draw handle, never through this object.

#include "CameraDrawHandle.h"
#include "RsVideoOutput.h"
#include "RsVideoOutputSink.h"
#include "Types.h"
#include "VideoOutputSinkListener.h"
#include "VideoRect.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QRect>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <string>

class CameraPanel;

class CameraConnection : public QObject,
                         public VideoOutputSinkListener,
                         public boost::enable_shared_from_this<CameraConnection>
{
    Q_OBJECT

public:
    typedef boost::shared_ptr<CameraConnection> Ptr;

    // The motion grid as prepared for display.
    struct GridOverlay {
        std::string grid;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t step = 0;
        uint32_t outlineColor = 0;
        uint32_t fillColor = 0;
    };

    // The sink draws through handle's callback; handle stays with the
    // connection until it goes, so a late callback never finds a freed tile.
    static Ptr create(CameraPanel* camera, const QRect& geometry, const boost::shared_ptr<RsVideoOutput>& output,
                      const boost::shared_ptr<CameraDrawHandle>& handle, const ChannelInfo& channel, bool active);
    ~CameraConnection() override;

    bool play(bool playback, int streamType, int cellsCount);
    void stop();
    bool setStreamUris(const std::string& liveUri, const std::string& playbackUri);
    bool isWaitingForUris() const { return m_liveUri.empty() && m_playbackUri.empty(); }
    std::string currentUri() const { return m_currentUri; }
    bool isPlayingLive() const { return !m_currentUri.empty() && m_currentUri == m_liveUri; }
    bool isPlayingPlayback() const { return !m_currentUri.empty() && m_currentUri == m_playbackUri; }

    void setStreamMode(int mode) { m_streamMode = mode; }
    void setActivated(bool active);
    bool isActivated() const { return m_activated; }
    void setStatisticsEnabled(bool enabled) { m_statisticsEnabled = enabled; }
    void setAudio(bool on);

    void pollState();
    bool isReceiving() const { return m_receiving; }
    bool lastFrameFlag() const { return m_lastFrameFlag; }
    // The picture time (UTC), invalid while there is none; the sink's four
    // flags and its number pair go to whichever pointers are given. ranOut: the
    // recorder has sent all of the record play (to the end of its day).
    QDateTime currentTime(bool* ranOut, bool* noData, bool* flag3, bool* noResources, int pair[2]);
    void makeSnapshot();
    QImage snapshot() const { return m_snapshot; }

    void setZoom(const VideoRect& zoom, const QString& dbgFrom);
    void resetZoom(const QString& dbgFrom);
    VideoRect zoom() const { return m_zoom; }
    bool isZoomed() const { return m_zoom.Width() != 1 || m_zoom.Height() != 1; }
    static bool isBeyondPicture(const VideoRect& rect) { return rect.Width() > 1 && rect.Height() > 1; }
    // The zoom with each edge on an even pixel of the picture shown (the nearest pixel,
    // its lowest bit cleared); the second form for a picture of the given size in pixels.
    VideoRect alignedZoom(const VideoRect& zoom) const;
    static VideoRect alignedZoom(const VideoRect& zoom, const VideoRect& picture);
    void reapplyZoom();
    void zoomPan(int dx, int dy);
    void zoomPoint(int x, int y, double scale);
    void zoomRect(int x, int y, int w, int h, bool zoomIn);
    void resize(const QRect& geometry);
    VideoRect outputRect() const { return m_outputRect; }

    void mapToPicture(int x, int y, int& px, int& py);
    void mapToGrid(int x, int y, int& gx, int& gy);

    void setHighlight(int x, int y, int w, int h, uint outlineColor, uint fillColor);
    VideoRect highlight() const { return m_highlight; }
    uint highlightOutline() const { return m_highlightOutline; }
    uint highlightFill() const { return m_highlightFill; }
    // The whole picture with both colours 0.
    void clearHighlight();

    std::string grid() const { return m_grid; }
    GridOverlay gridOverlay() const { return m_gridOverlay; }
    void reapplyGrid() { applyGrid(); }
    void clearGridOverlay() { m_gridOverlay = GridOverlay(); }

    boost::shared_ptr<RsVideoOutputSink> sink() const { return m_videoOutputSink; }
    void checkOutputSink() const;

    // VideoOutputSinkListener
    void VideoOutputSink_OnSnapshot(const unsigned char* rgb, int width, int height, int bytesPerLine,
                                    qint64 timeMs) override;
    void VideoOutputSink_OnFrame(qint64 timeMs, bool flag) override;
    void VideoOutputSink_OnStreamLoss(bool lost) override;
    void VideoOutputSink_OnStub(bool live, bool play) override;
    void VideoOutputSink_OnBuffering() override;
    void VideoOutputSink_OnError() override;
    void VideoOutputSink_OnDisconnect() override;
    void VideoOutputSink_OnResetZoom() override;

signals:
    void streamSnapshot(QImage snapshot, QDateTime timestamp);
    void streamLoss(bool lost);
    void streamBuffering();
    void streamDisconnect();
    void streamError();
    void streamStub(bool live, bool play);
    void pointZoomed(int x, int y, double scale);
    void panZoomed(int dx, int dy);
    void rectZoomed(int x, int y, int w, int h, bool zoomIn);
    void zoomChanged();
    void zoomCleared();
    void gridChanged();

public slots:
    void setGridMode(bool fill) { m_gridFill = fill; }
    void setGrid(size_t width, size_t height, std::string grid, size_t gridStep);
    void fillGrid(int x1, int y1, int x2, int y2);
    void fillGrid();
    void clearGrid();

private:
    CameraConnection(CameraPanel* camera, const QRect& geometry, const boost::shared_ptr<RsVideoOutput>& output,
                     const boost::shared_ptr<CameraDrawHandle>& handle, const ChannelInfo& channel);

    void updateVideoPlayer(const char* dbgFrom);
    void applyGrid();
    // Where the picture lies in the output and the picture's own rectangle;
    // the whole-picture rectangle for either without a sink.
    VideoRect destinationRect() const;
    VideoRect pictureRect() const;

    CameraPanel* m_camera;
    boost::weak_ptr<RsVideoOutput> m_videoOutput;
    boost::shared_ptr<CameraDrawHandle> m_drawHandle;
    boost::shared_ptr<RsVideoOutputSink> m_videoOutputSink;
    std::string m_currentUri;
    std::string m_endpoint;
    std::string m_playbackUri;
    std::string m_liveUri;
    VideoRect m_zoom;
    VideoRect m_highlight;
    uint m_highlightOutline = 0;
    uint m_highlightFill = 0;
    GridOverlay m_gridOverlay;
    VideoRect m_outputRect;
    bool m_statisticsEnabled = false;
    size_t m_gridWidth = 0;
    size_t m_gridHeight = 0;
    std::string m_grid;
    // A grid that was never set has no step: fillGrid then marks nothing.
    bool m_gridFill = true;
    size_t m_gridStep = 0;
    QImage m_snapshot;
    qint64 m_frameTime = 0;
    bool m_receiving = false;
    int m_streamMode = 2;
    bool m_activated = false;
    bool m_lastFrameFlag = true;
};
