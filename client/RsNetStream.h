#pragma once
// One player of the player library for one recorder stream: feeds it the
// frames that the network library delivers, lets any number of windows show
// the picture, and offers play modes, zoom, sound, fisheye, snapshots and the
// statistics overlay. Base of the live and the playback sources.

#include "IntervalMeter.h"
#include "RSNet.h"
#include "RSPlay.h"
#include "RateMeter.h"
#include "StreamSourceAbstract.h"

#include <QString>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

class RsNetStream : public StreamSourceAbstract
{
public:
    typedef RSPlayDrawCallback DrawCallback;

    static constexpr int FISHEYE_MODE_NONE = RSPLAY_FISH_MODE_NONE;
    static constexpr uint32_t PLAYER_NOT_TAKEN = RSPLAY_E_BUFFER_FULL;
    // The snapshot path buffer of the player library, terminator included.
    static constexpr size_t CAPTURE_PATH_SIZE = 260;
    static constexpr int OSD_LINES_DRAWN = 8;
    static constexpr int OSD_LINES_REMOVED = 36;

    // type: 1 playback, 2 live.
    RsNetStream(RSNetConnHandle session, bool audio, int type);
    ~RsNetStream() override;

    virtual std::string GetName() const;
    virtual bool IsWaiting() const;
    // The player's picture is not one of what was asked for: no time is told for it.
    virtual bool HidesPicture() const;
    virtual void DoOpen();
    virtual void Attach();

    using StreamSourceAbstract::AddSink;
    using StreamSourceAbstract::RemoveSink;
    void AddSink(RsWindow window, DrawCallback callback, void* user, const QString& dbgFrom);
    void RemoveSink(RsWindow window, const QString& dbgFrom);
    void SetZoom(RsWindow window, int left, int top, int right, int bottom);
    void ResetZoom();

    void Open();
    void StartPlay();
    void Stop(bool stopPlayer, bool setStopMode);
    void InternalSetPlayMode(int mode, int param, const QString& dbgFrom);
    void InternalStartPlay();
    void InternalStopPlay();
    int GetCurrentRsPlayMode() const;
    static bool IsSpeedMode(int mode);
    static const char* PlayModeText(int mode);
    static const char* FrameSkipText(int level);

    void SetStreamAudio(bool on);
    bool IsAudioEnabled() const;

    // Hands one frame (header first) to the player; false when the player did not take it.
    bool OnPacketReceived(const uint8_t* frame, uint32_t length);
    // Frames handed in so far, taken or not.
    uint64_t GetReceivedPacketCount() const { return m_receivedPackets; }
    // Pictures the player has taken into its queue so far. Read before
    // GetQueuedPictureCount, the two never count a queued picture as gone.
    uint64_t GetTakenPictureCount() const { return m_takenPictures; }
    // Pictures the player holds and has not shown yet.
    int GetQueuedPictureCount() const;
    // Not-a-date-time while the picture is hidden (see HidesPicture), else the shown picture's time.
    boost::posix_time::ptime GetTimestamp() const;
    // The time of the picture the player holds on show, waiting or not.
    boost::posix_time::ptime GetPlayedTime() const;
    std::pair<int, int> GetPictureSize() const;
    // False, and nothing captured, when the name does not fit the player's path buffer.
    bool CaptureImage(const std::string& filename);
    void SetBufferSize(int value);
    int ClearFrameBuffer(const QString& dbgFrom);
    void DoQueryRenderActualProportion(const QString& dbgFrom);

    int SetFisheyeMode(int mode);
    bool UpdateFisheyeMode();
    // True when the player took the command.
    bool FisheyeControl(int command, float value1, float value2, float value3);
    int GetFisheyeMode() const { return m_fisheyeMode; }
    bool HasFisheyeMode() const { return m_fisheyeMode != FISHEYE_MODE_NONE; }

    void ResetWaiting();
    bool IsWaitingFirstFrame() const { return m_waitingFirstFrame; }
    bool IsWaitingFirstPicture() const { return m_waitingFirstPicture; }
    void SetRequestPending(bool pending) { m_requestPending = pending; }
    bool IsRequestPending() const { return m_requestPending; }
    bool IsPlayback() const { return m_isPlayback; }
    bool IsStarted() const { return m_started; }
    RSPlayHandle GetPlayer() const { return m_rsPlayerInstance; }
    RSNetConnHandle GetSession() const { return m_session; }
    RsWindow GetCurrentWnd() const { return m_currentWnd; }
    int GetWindowCount() const { return m_wndCount; }
    int GetRenderActualProportion() const { return m_renderActualProportion; }
    // left, top, right, bottom in picture pixels.
    void GetZoomRect(int rect[4]) const;

    void Create();
    void Free();
    void SetMessageCallback(bool on);
    void SetCurrentWnd(RsWindow window) { m_currentWnd = window; }
    void SetLastPictureSize(int width, int height);

    // Process-wide switches of the view settings.
    static void SetHardwareStretch(bool on);
    static bool IsHardwareStretch();
    static void SetKeepAspectRatio(bool on);
    static bool IsKeepAspectRatio();

    // Statistics overlay.
    void SetStats(bool on);
    bool IsStatsEnabled() const { return m_statsEnabled; }
    double GetBitrate() const { return m_bitrate; }
    double GetLossRatio() const { return m_lossRatio; }
    void ResetStats();
    // The player's decode callback; the player stream does not register it.
    void OnDecodedFrame(uint64_t frameTimeUs);

protected:
    // The header fields of a delivered frame that the stream reads.
    struct FrameInfo {
        uint8_t kind = 0;
        uint8_t coding = 0;
        uint32_t sequence = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        uint8_t fps = 0;
    };
    // False when the frame is too short to hold them.
    static bool ReadFrameInfo(const uint8_t* frame, uint32_t length, FrameInfo& info);

    void RegisterSink(RsWindow window, DrawCallback callback, void* user, const QString& dbgFrom);
    void DoQuerySetPlayWnd(RsWindow window);
    void DoQueryDelPlayWnd(RsWindow window);
    void DoReRegisterAllSinks(RsWindow window);
    void DoAdjustViewArea(int left, int top, int right, int bottom);
    void DoEnableAudio(bool on);
    void DoProcessStats(const FrameInfo& info);
    void DrawStats(const FrameInfo& info, char lossMark);
    std::pair<int, int> CurrentPictureSize() const;
    static int OnPlayerMessage(uint32_t message, void* user);

    boost::recursive_mutex m_startMutex;
    RSPlayHandle m_rsPlayerInstance = 0;
    std::atomic<bool> m_started{false};
    int m_playMode = RSPLAY_MODE_NORMAL;
    int m_playModeParam = 0;
    bool m_isPlayback = false;
    RSNetConnHandle m_session = 0;
    bool m_opened = false;

    // Statistics: counted on the network library's data thread, reset from
    // others, so the counters are kept under their own lock.
    std::atomic<bool> m_statsEnabled{false};
    boost::mutex m_statsMutex;
    uint32_t m_lastSeq = 0;
    uint32_t m_lastKeySeq = 0;
    uint32_t m_lossEvents = 0;
    uint32_t m_totalLossEvents = 0;
    uint32_t m_gopLength = 0;
    std::atomic<double> m_lossRatio{0};
    double m_maxLossRatio = 0;
    std::atomic<double> m_bitrate{0};
    double m_speed = 0;
    double m_avgInterval = 0;
    double m_maxInterval = 0;
    std::atomic<uint32_t> m_maxFrameSize{0};
    RateMeter m_byteMeter;
    RateMeter m_speedMeter;
    IntervalMeter m_intervalMeter;
    uint64_t m_lastDecodedUs = 0;
    RsPlayOsdString m_osd;

    std::atomic<bool> m_audio{false};
    std::atomic<bool> m_waitingFirstFrame{false};
    std::atomic<bool> m_waitingFirstPicture{false};
    std::atomic<int> m_lastWidth{0};
    std::atomic<int> m_lastHeight{0};
    int m_zoomRect[4] = {0, 0, 0, 0};
    std::atomic<bool> m_requestPending{false};
    std::atomic<uint64_t> m_receivedPackets{0};
    std::atomic<uint64_t> m_takenPictures{0};
    int m_renderActualProportion = -1;
    int m_fisheyeMode = FISHEYE_MODE_NONE;
    std::map<RsWindow, std::pair<DrawCallback, void*>> m_wndSet;
    // The size of m_wndSet, for the statistics on the data thread.
    std::atomic<int> m_wndCount{0};
    RsWindow m_currentWnd = 0;

    static std::atomic<bool> m_hardwareStretch;
    static std::atomic<bool> m_keepAspectRatio;
};
