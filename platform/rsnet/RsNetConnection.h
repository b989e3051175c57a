#pragma once
// One connection of the library to one recorder: a reader thread that
// connects, logs in, reconnects and reads the recorder's messages, and a
// delivery thread that calls the caller's callbacks in order. No lock of ours
// is held while a callback runs; a stop waits for a callback of its target that
// is running on another thread, and never for one on its own thread.

#include "RSNet.h"
#include "RsNetAviWriter.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RsNetSocket;
namespace rsnetwire {
class Reader;
}

struct RsNetConnectionSettings {
    std::string address;
    uint16_t port = 0;
    std::string login;
    std::string password;
    void* user = nullptr;
    RSNetAlarmCallback alarmCallback = nullptr;
    RSNetConnectionCallback connectionCallback = nullptr;
    uint32_t connectionType = 0;
    int reconnectIntervalMs = 3000;
    int timeoutMs = 5000;
    int searchWindowMs = 500;
    int loginTimeoutMs = 10000;
    int silenceTimeoutMs = 6000;
    std::vector<uint16_t> searchPorts;
    // Test only: the connection code the start call waits for (0: none).
    uint32_t holdStartUntilCode = 0;
    // A connection of its own for one download: it connects and logs in once,
    // reports nothing of its own, and ends with its download. TCP then paces
    // the recorder's sending of that download alone, at the file's pace,
    // while the connection the download was asked on goes on at its own.
    bool downloadLink = false;
};

class RsNetConnection : public std::enable_shared_from_this<RsNetConnection> {
public:
    RsNetConnection(RSNetConnHandle handle, RsNetConnectionSettings settings);
    ~RsNetConnection();

    void Start();
    // Waits, at most timeoutMs, until the callback has taken the settings'
    // holdStartUntilCode (or the connection stopped); true when it did.
    bool WaitHeldCodeDelivered(int timeoutMs);
    // After return no callback of this connection runs or will run. The
    // threads are handed out for joining later (one of them may be the caller).
    void Stop(std::vector<std::thread>& threads);

    // Ends the logged-in link as a refused login does (see RSNetConnectionRelogin).
    bool Relogin();

    bool GetDevInfo(void* buffer, uint32_t size);
    bool QueryParam(const RSNetParamRequest& request);
    bool SetParam(const RSNetSetParamRecord& record);
    bool SimpleCmd(uint32_t mainCode, uint32_t subCode);
    bool Ptz(uint32_t command, const PtzCommandRecord& record);
    bool QueryRecords(const RSNetRecordQuery& query);

    // failure: why it returned false (an RSNetStartFailure).
    bool StartPreview(uint32_t id, const RSNetPreviewRecord& record, int32_t& failure);
    void StopPreview(uint32_t id);
    // failure as for StartPreview.
    bool StartRecordPlay(uint32_t id, const RSNetRecordPlayParam& param, int32_t& failure);
    void StopRecordPlay(uint32_t id);
    bool RequestRecordData(uint32_t id);
    bool ReposRecordPlay(uint32_t id, const RSNetDateTime& begin, const RSNetDateTime& end);
    bool StartDownload(uint32_t id, const RSNetDownloadRecord& record);
    void StopDownload(uint32_t id);
    // The most picture bytes a download of this record may bring: what its
    // declared size allows, and never more than its length can hold.
    static uint64_t DownloadByteLimit(const RSNetRecordItem& record);
    // The most bytes a recorder stores for a second of record: 64 Mbit/s, well
    // above the main stream of any recorder at its highest bitrate.
    static constexpr uint64_t DOWNLOAD_BYTES_PER_RECORD_SECOND = uint64_t(8) << 20;
    // What a record of a second or two may bring besides: its first key
    // picture, a recorder's own rounding of times.
    static constexpr uint64_t DOWNLOAD_BYTES_SLACK = uint64_t(16) << 20;
    // The longest a download's start waits for its answer while the recorder's
    // messages keep coming (a slow link still bringing what went before).
    static constexpr int DOWNLOAD_START_MOST_MS = 30000;

    void GetQueueStats(RSNetQueueStats& stats);

    // Joins the threads of stopped download connections that have ended; all:
    // waits for every one that has no file work left, and leaves one still
    // held by its file system to end by itself.
    static void ReapStoppedLinks(bool all);

private:
    enum EventKind {
        EVENT_CONNECTION,
        EVENT_ALARM,
        EVENT_PREVIEW_STATUS,
        EVENT_PREVIEW_FRAME,
        EVENT_PLAY_STATUS,
        EVENT_PLAY_FRAME,
        EVENT_DOWNLOAD_PICTURE,
        EVENT_DOWNLOAD_END,
    };
    // A picture, frame or alarm's bytes: a part of the message they came in,
    // which the event keeps whole, so that they are not copied out of it.
    struct Payload {
        std::vector<uint8_t> message;
        size_t offset = 0;
        size_t length = 0;
        const uint8_t* data() const { return message.data() + offset; }
        size_t size() const { return length; }
    };
    struct Event {
        explicit Event(EventKind k) : kind(k) {}
        EventKind kind;
        uint32_t id = 0;
        uint32_t code = 0;
        int32_t value = 0;
        uint16_t width = 0;
        uint16_t height = 0;
        uint32_t fps = 0;
        Payload data;
    };
    struct Reply {
        bool done = false;
        bool answered = false;  // by the recorder, not ended by the connection's loss or stop
        bool ok = false;
        std::vector<uint8_t> result;
        uint32_t entrySize = 0;
        std::vector<uint8_t> entries;
    };
    // A start whose answer did not come in time: what stops it at the recorder.
    struct Unanswered {
        uint16_t stopType = 0;
        uint32_t id = 0;
    };
    struct Preview {
        RSNetPreviewRecord record;
        bool opened = false;
    };
    struct Play {
        RSNetRecordPlayParam param;
    };
    struct Download {
        RSNetDownloadRecord record;
        RSNetRecordItem item;
        std::shared_ptr<RsNetAviWriter> writer;
        int32_t lastPercent = -1;
        uint64_t received = 0;     // picture bytes taken so far
        uint64_t byteLimit = 0;    // more than this is a recorder sending past its record
    };

    void ReaderLoop();
    void DeliveryLoop();
    // Waits until the login is through; false when it failed, the connection
    // ended or stopped, or timeoutMs passed.
    bool WaitLoggedIn(int timeoutMs);
    // The download on a connection of its own (downloadLink).
    bool StartLinkDownload(uint32_t id, const RSNetDownloadRecord& record);
    void StopLinkDownload(uint32_t id);
    // Stops the download and its connection without waiting for its file;
    // owner (may be null) keeps the counts of its queue.
    static void EndLink(RsNetConnection* owner, const std::shared_ptr<RsNetConnection>& link, uint32_t id);
    // Download connections whose download is over (under m_mutex): taken out
    // of m_downloadLinks, for EndLink.
    std::vector<std::pair<uint32_t, std::shared_ptr<RsNetConnection>>> TakeFinishedLinks();
    bool Connect(int& fd);
    // May take the body's bytes for an event, leaving it a spare buffer.
    void HandleMessage(uint16_t type, std::vector<uint8_t>& body);
    // The reader's next body: the message of a delivered event, whose room is
    // kept, or a new vector. The spares are few, under m_mutex, which the
    // caller holds.
    std::vector<uint8_t> TakeSpare();
    // Reads the next block of the message as the event's data, the message
    // moving into the event; the body is left empty for Post to refill.
    bool TakeBlock(rsnetwire::Reader& r, std::vector<uint8_t>& body, Payload& data);
    void OnLoggedIn(const std::vector<uint8_t>& deviceInfo);
    void OnConnectionLost();
    // What the recorder sent: dropped and counted when its part of the queue is
    // full, but for a download's picture, for which the reader waits until the
    // queue has room again (see WaitForRoom).
    // batched: a picture or frame from the reader, which wakes the delivery
    // thread only before it waits for more bytes or every few events.
    // refill: the reader's body, given a spare buffer under the same lock.
    void Post(Event event, bool batched = false, std::vector<uint8_t>* refill = nullptr);
    // Wakes the delivery thread for what the reader queued without waking it.
    void SignalPosted();
    // Holds the reader, and with it the recorder's link, until the queue has
    // room for the picture of this running download again; false when the
    // download or the connection ended meanwhile. Called with the lock held.
    bool WaitForRoom(std::unique_lock<std::mutex>& lock, uint32_t id, size_t bytes);
    bool HasRoom(size_t bytes, bool resuming) const;
    // What the library reports itself; never dropped. Called with the lock held.
    void Queue(Event event, bool front = false, bool notify = true);
    void PostCode(EventKind kind, uint32_t id, uint32_t code);
    void CountQueued(const Event& event, bool added);
    void CountDropped(const Event& event);
    static bool IsData(EventKind kind);
    void Deliver(Event& event, std::unique_lock<std::mutex>& lock);
    // Sends a request and waits for its answer, up to timeoutMs (0: the
    // connection's answer timeout); false when not logged in, on refusal, on
    // time-out or when the connection goes.
    // A start passes its stop: when no answer came, the recorder is told to stop
    // what it may have begun, and told again should the answer come late.
    bool Request(std::vector<uint8_t>& message, uint32_t requestId, Reply& reply, int timeoutMs = 0,
                 const Unanswered* stop = nullptr);
    // Ends a request's wait, under the lock: true for a start sent and left
    // unanswered, which is then kept for its late answer and is to be stopped.
    bool EndWait(uint32_t requestId, bool sent, const Reply& reply, const Unanswered* stop);
    // Why a start's request failed (an RSNetStartFailure), under the lock.
    int32_t StartFailure(const Reply& reply) const;
    // Sends the stop of a start left unanswered; called without the lock.
    void StopUnanswered(const Unanswered& stop);
    // The same as Request, for an answer that may queue on the link behind the
    // pictures of what went before: the wait goes on while the recorder's messages
    // keep coming, up to mostMs in all. A start left unanswered is stopped by the
    // caller (unanswered true), once it has given up what the start began.
    bool RequestBehindData(std::vector<uint8_t>& message, uint32_t requestId, Reply& reply, int mostMs,
                           const Unanswered& stop, bool& unanswered);
    bool SendIfLoggedIn(std::vector<uint8_t>& message);
    uint32_t NextRequestId();
    void WaitUntilNotDelivering(uint64_t key, std::unique_lock<std::mutex>& lock);
    static uint64_t Key(EventKind kind, uint32_t id);

    const RSNetConnHandle m_handle;
    const RsNetConnectionSettings m_settings;

    std::mutex m_mutex;
    std::condition_variable m_queueCv;     // queue, stop
    std::condition_variable m_deliveredCv; // end of a callback
    std::condition_variable m_replyCv;     // answers
    std::condition_variable m_waitCv;      // reconnect pause
    std::condition_variable m_roomCv;      // room in the queue for a held download picture
    std::atomic<bool> m_stopped{false};
    std::shared_ptr<RsNetSocket> m_socket;
    bool m_loggedIn = false;
    bool m_relogin = false;  // the link in place was ended by Relogin
    std::vector<uint8_t> m_deviceInfo;
    std::deque<Event> m_queue;
    std::vector<std::vector<uint8_t>> m_spareBuffers;
    size_t m_spareBytes = 0;  // their capacity
    uint32_t m_unsignalled = 0;  // events queued since the delivery thread was last woken
    size_t m_unsignalledBytes = 0;  // their payload
    size_t m_queuedData = 0;       // data events (frames, pictures, alarms) in m_queue
    size_t m_queuedDataBytes = 0;  // their payload
    size_t m_queuedStatus = 0;     // all other events in m_queue
    RSNetQueueStats m_queueStats{};
    bool m_readerHeld = false;  // the reader waits for room in the queue
    size_t m_readerHeldBytes = 0;  // for a picture of this size
    // When the reader last took a message (steady clock, its count of ticks).
    std::atomic<int64_t> m_lastReceived{0};
    bool m_delivering = false;
    bool m_heldCodeDelivered = false;  // the callback took the settings' holdStartUntilCode
    uint64_t m_deliveringKey = 0;
    std::thread::id m_deliveryThreadId;
    std::map<uint32_t, Reply*> m_replies;
    std::map<uint32_t, uint32_t> m_previewOpens;  // request -> preview opened after login
    // Starts given up for want of an answer, by request: a late answer that took
    // one is stopped at once. A few, forgotten with the link, as the recorder
    // forgets what they began.
    std::map<uint32_t, Unanswered> m_unanswered;
    uint32_t m_requestCounter = 0;
    std::map<uint32_t, Preview> m_previews;
    std::map<uint32_t, Play> m_plays;
    std::map<uint32_t, Download> m_downloads;
    // The connection of each download asked on this one.
    std::map<uint32_t, std::shared_ptr<RsNetConnection>> m_downloadLinks;
    // Those the stop of this connection ends: a stop of one of their downloads
    // meanwhile waits for its callback there.
    std::map<uint32_t, std::shared_ptr<RsNetConnection>> m_endingLinks;
    // Files of stopped downloads, closed and removed by the delivery thread:
    // a caller never waits for the file system.
    std::vector<std::shared_ptr<RsNetAviWriter>> m_discards;
    bool m_fileWork = false;    // the delivery thread writes, closes or removes a file
    bool m_readerEnded = false; // a download connection's reader has ended
    bool m_linkDone = false;    // its download is over
    std::thread m_reader;
    std::thread m_delivery;
};
