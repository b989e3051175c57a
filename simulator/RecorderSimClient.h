#pragma once
// One connection to a simulated recorder: a reader thread that answers the
// requests, and, once logged in, a sender thread that paces the live streams,
// sends record play frames and download pictures, and keeps a quiet
// connection alive. The sender sleeps until its next frame or keep-alive is
// due or it is woken; a connection without a login has no sender.

#include "RecorderRecordDatabase.h"
#include "RecorderSimConfig.h"

#include "RSNet.h"
#include "RsNetSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace recsim {

class RecorderSimulator;

class RecorderSimClient : public std::enable_shared_from_this<RecorderSimClient> {
public:
    RecorderSimClient(RecorderSimulator& simulator, int fd);
    ~RecorderSimClient();

    // Starts the reader; throws std::system_error when no thread can be started.
    void Start();
    void Shutdown();  // closes the connection; the threads end by themselves
    void Wake();      // the sender looks again at what it has to do
    void Join();
    bool Finished() const { return m_finished.load(); }
    bool LoggedIn() const { return m_loggedIn.load(); }
    // The port the peer connects from: tells the programs on one machine apart.
    uint16_t PeerPort() const { return m_peerPort; }
    void SendAlarm(uint32_t type, const std::vector<uint8_t>& data);
    // To every open preview of the channel; 204 also ends the preview.
    void SendPreviewCode(int channel, uint32_t code);
    // To every open record play of the channel; 305 also ends its frames.
    void SendRecordPlayCode(int channel, uint32_t code);

    // The library's date-time fields (UTC) from seconds since 1970 and back; a year
    // read is taken within the years a recorder holds anything of.
    static RSNetDateTime ToSdkTime(int64_t seconds);
    static int64_t FromSdkTime(const RSNetDateTime& t);

private:
    struct Live {
        int channel = 0;
        int stream = 0;
        uint32_t frameIndex = 0;
        uint32_t sequence = 0;
        std::chrono::steady_clock::time_point due;
    };
    struct Play {
        int channel = 0;
        int stream = 0;
        int64_t timeUs = 0;     // next frame's picture time
        int64_t endSecond = 0;  // last second asked for
        RecordSpan span;
        bool inSpan = false;
        uint32_t credit = 0;
        uint32_t frameIndex = 0;
        uint32_t sequence = 0;
        // Sends nothing more: its range is over, it has no record at all, or it failed.
        bool finished = false;
        // "No data" went out when it caught up with the recording; not said again
        // while it follows the recording, only when it ends.
        bool toldNoData = false;
    };
    struct Download {
        int channel = 0;
        int64_t begin = 0;
        int64_t end = 0;
        int64_t next = 0;
        uint32_t failCode = 0;
        uint32_t trickleMs = 0;  // one picture per this many ms, when set
        RsNetSocket::Clock::time_point due{};  // the next picture of a trickle
    };

    // Sends a status code to every stream of the channel in `streams`; `after`
    // (id, stream) runs under the lock for each and says whether the stream ends.
    template <class Stream, class After>
    void SendStatusCode(std::map<uint32_t, Stream>& streams, uint16_t type, int channel, uint32_t code, After after);
    void ReadLoop();
    void SendLoop();
    bool StartSender();
    void Handle(uint16_t type, const std::vector<uint8_t>& body);
    // Whether the logged-in account may do this on the channel; a refusal is noted.
    bool Permitted(AccountRight right, int channel);
    void ReplyUserRights(uint32_t request);
    struct DownloadStart {
        uint32_t request = 0;
        uint32_t id = 0;
        int channel = 0;
        RSNetRecordItem item{};
        bool permitted = false;  // decided when it came, by the reader
    };
    void StartDownload(const DownloadStart& start, const Faults& faults);
    struct PreviewStart {
        uint32_t request = 0;
        uint32_t id = 0;
        int channel = 0;
        int stream = 0;
        bool ok = false;  // decided when it came, by the reader
    };
    void StartPreview(const PreviewStart& start);
    struct PlayStart {
        uint32_t request = 0;
        uint32_t id = 0;
        int channel = 0;
        int stream = 0;
        RSNetDateTime begin{};
        RSNetDateTime end{};
        bool ok = false;  // decided when it came, by the reader
    };
    void StartRecordPlay(const PlayStart& start, const Config& config);
    // The starts held back while their fault was set, begun in the order they came once
    // it is cleared, each counted out as it goes.
    template <typename HeldStart, typename Begin>
    void BeginHeldStarts(std::vector<HeldStart>& heldStarts, std::atomic<uint64_t>& heldCount, Begin begin);
    void Reply(uint32_t request, bool ok, const std::vector<uint8_t>& result = {}, uint32_t entrySize = 0,
               const std::vector<uint8_t>& entries = {});
    bool Send(std::vector<uint8_t>& message);
    // Pieces that together make one or more whole messages.
    bool SendPieces(const RsNetSocket::Piece* pieces, size_t count);
    // Through the slow link, when there is one or it still carries bytes:
    // false when they must go out directly.
    bool SendThroughLink(const RsNetSocket::Piece* pieces, size_t count);
    void LinkLoop();
    void WakeLink();
    // recorded: the picture comes from the recorder's disk, not the camera.
    std::vector<uint8_t> Frame(const Config& config, int channel, int stream, uint8_t kind, uint32_t sequence,
                               int64_t timeUs, bool recorded);
    // Positions a record play on the first recorded second at or after its time;
    // without one it has ended, unless the recorder is still to record in its range.
    void Seek(Play& play, int64_t now);

    RecorderSimulator& m_sim;
    RsNetSocket m_socket;
    const RsNetSocket::Clock::time_point m_acceptedAt;
    uint16_t m_peerPort = 0;
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_loggedIn{false};
    Account m_account;  // the logged-in account; the reader's alone
    std::atomic<bool> m_closing{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_changed = false;  // a stream, play or download was added or given more credit
    std::map<uint32_t, Live> m_live;
    std::map<uint32_t, Play> m_plays;
    // Record plays whose "no data" is held back (the late-no-data fault).
    std::vector<uint32_t> m_heldNoData;
    // A channel report asked for while the hold-channel-reports fault was set.
    std::atomic<bool> m_channelReportHeld{false};
    // A channel status asked for while the hold-channel-status fault was set.
    std::atomic<bool> m_channelStatusHeld{false};
    // User-rights queries (their request ids) held back by the hold-user-rights fault.
    std::vector<uint32_t> m_heldUserRights;
    // Day-record queries held back (the hold-record-queries fault), as they came.
    std::vector<std::vector<uint8_t>> m_heldRecordQueries;
    // Download starts held back by the hold-download-starts fault, oldest first.
    std::vector<DownloadStart> m_heldDownloadStarts;
    // Preview starts held back by the hold-preview-starts fault, oldest first.
    std::vector<PreviewStart> m_heldPreviewStarts;
    // Record-play starts held back by the hold-record-play-starts fault, oldest first.
    std::vector<PlayStart> m_heldPlayStarts;
    // Held by a record play's start from its note to its entry among the plays.
    std::mutex m_playStartMutex;
    // Held by a preview's start from its note to its entry among the live streams.
    std::mutex m_previewStartMutex;
    std::map<uint32_t, Download> m_downloads;
    // The slow link: what was sent and not yet carried, oldest first.
    std::mutex m_linkMutex;
    std::condition_variable m_linkCv;
    std::deque<std::vector<uint8_t>> m_link;
    size_t m_linkOffset = 0;   // of the oldest, what has been carried
    size_t m_linkBytes = 0;    // not yet carried
    bool m_linkCarrying = false;  // the link thread writes bytes it took
    bool m_linkStarted = false;
    std::thread m_reader;
    std::thread m_sender;
    std::thread m_linker;
};

}  // namespace recsim
