#pragma once
// The player stream of one live stream (main, sub or mobile) of one recorder
// channel: asks the recorder for the stream, feeds its frames to the player
// and can switch to another stream of the channel without being rebuilt.

#include "RSNet.h"
#include "RsNetStream.h"
#include "Types.h"

#include <boost/thread/mutex.hpp>

#include <atomic>
#include <cstdint>
#include <string>

class RsNetLiveStreamSource : public RsNetStream
{
public:
    // Player buffer depths in milliseconds, chosen by the buffer option.
    static constexpr int BUFFER_DEPTHS[] = {150, 200, 250, 300, 350, 400, 500};
    static constexpr int BUFFER_OPTION_COUNT = 7;
    static constexpr int DEFAULT_BUFFER_OPTION = 3;
    static constexpr int DEFAULT_SWITCH_MODE = 3;

    RsNetLiveStreamSource(const std::string& endpoint, RSNetConnHandle connection, int channel, int streamType,
                          bool audio);
    ~RsNetLiveStreamSource() override;

    std::string GetName() const override;
    void DoOpen() override;

    // Opens the stream but for its preview on the first call; true when a
    // preview is to be asked for with StartPreview: the first, or again one that
    // did not start. False while one runs. A refused stream smaller than smallest
    // (the smallest the channel has, as far as the client knows) is asked for again
    // as that one; while the recorder has not told (told false) which streams the
    // channel has, the next larger one is asked for instead of the refused one.
    bool PrepareOpen(int smallest = STREAM_MOBILE, bool told = true);
    // Waits for the recorder's answer: seconds on a slow link.
    void StartPreview();
    void StopPreview();
    bool IsPreviewing() const { return m_preview != 0; }
    int GetStreamIndex() const { return m_record.streamType; }
    void SetStreamIndex(int streamType);
    const RSNetPreviewRecord& GetPreviewRecord() const { return m_record; }

    // The network library's frame callback; user is the source as an RsNetStream.
    static int64_t OnLiveData(const uint8_t* frame, uint32_t length, void* user);

    // Process-wide view settings; values outside their range are refused (false).
    static bool SetBufferOption(int option);
    static int GetBufferOption();
    static int GetBufferDepth();
    static bool SetStreamSwitchMode(int mode);
    static int GetStreamSwitchMode();
    // "<prefix>:LIVE:TCP:CH05:Main"
    static std::string MakeName(const std::string& prefix, int channel, int streamType, int transport);

private:
    void RebuildName();

    const std::string m_prefix;
    std::atomic<RSNetPreviewHandle> m_preview{0};
    // The recorder refused the last preview asked for (it answered, and said no).
    std::atomic<bool> m_refused{false};
    RSNetPreviewRecord m_record;
    // The name is read on the library's threads (status codes, statistics)
    // while a stream switch may rebuild it.
    mutable boost::mutex m_nameMutex;
    std::string m_name;

    static std::atomic<int> m_bufferOption;
    static std::atomic<int> m_switchMode;
};
