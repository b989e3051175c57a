#include "RsNetConnection.h"

#include "RsNetSearch.h"
#include "RsNetSocket.h"
#include "RsNetWire.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <pthread.h>

using namespace rsnetwire;

namespace {

// A login answer that is neither a success nor a refusal we know is a failure:
// the connection's user data must never come with a code meant for a preview.
uint32_t LoginRefusalCode(uint32_t code)
{
    return code >= RSNetMsgLoginUserLogined && code <= RSNetMsgNotSupportLoginType
               ? code
               : static_cast<uint32_t>(RSNetMsgLoginFail);
}

bool IsPreviewCode(uint32_t code)
{
    return code >= RSNetMsgPreviewWaitLogin && code <= RSNetMsgPreviewMaxPrevNumErr;
}

std::string Upper(std::string s)
{
    for (char& c : s) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return s;
}

// A download's own queue saw its peak and its drops; both belong to the connection it serves.
void AddPeakAndDrops(RSNetQueueStats& stats, const RSNetQueueStats& own)
{
    stats.peakQueuedBytes = std::max(stats.peakQueuedBytes, own.peakQueuedBytes);
    stats.droppedLiveFrames += own.droppedLiveFrames;
    stats.droppedPlayFrames += own.droppedPlayFrames;
    stats.droppedPictures += own.droppedPictures;
    stats.droppedAlarms += own.droppedAlarms;
    stats.droppedStatus += own.droppedStatus;
    stats.droppedBytes += own.droppedBytes;
}

}  // namespace

RsNetConnection::RsNetConnection(RSNetConnHandle handle, RsNetConnectionSettings settings)
    : m_handle(handle), m_settings(std::move(settings))
{
}

RsNetConnection::~RsNetConnection()
{
    // Stop() hands the threads out; they end before the last reference goes.
    if (m_reader.joinable()) {
        m_reader.detach();
    }
    if (m_delivery.joinable()) {
        m_delivery.detach();
    }
}

uint64_t RsNetConnection::Key(EventKind kind, uint32_t id)
{
    uint64_t group = 0;
    switch (kind) {
    case EVENT_CONNECTION:
    case EVENT_ALARM:
        group = 1;
        break;
    case EVENT_PREVIEW_STATUS:
    case EVENT_PREVIEW_FRAME:
        group = 2;
        break;
    case EVENT_PLAY_STATUS:
    case EVENT_PLAY_FRAME:
        group = 3;
        break;
    case EVENT_DOWNLOAD_PICTURE:
    case EVENT_DOWNLOAD_END:
        group = 4;
        break;
    }
    return (group << 32) | id;
}

void RsNetConnection::Start()
{
    auto self = shared_from_this();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopped.load()) {
        return;  // stopped by another thread before it could start
    }
    m_delivery = std::thread([self] {
        pthread_setname_np(pthread_self(), "rsnet-deliver");
        self->DeliveryLoop();
    });
    m_deliveryThreadId = m_delivery.get_id();
    m_reader = std::thread([self] {
        pthread_setname_np(pthread_self(), "rsnet-read");
        self->ReaderLoop();
    });
}

bool RsNetConnection::WaitHeldCodeDelivered(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_settings.holdStartUntilCode == 0) {
        return false;
    }
    return m_deliveredCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [this] { return m_heldCodeDelivered || m_stopped.load(); }) &&
           m_heldCodeDelivered;
}

void RsNetConnection::Stop(std::vector<std::thread>& threads)
{
    std::shared_ptr<RsNetSocket> socket;
    std::map<uint32_t, std::shared_ptr<RsNetConnection>> links;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopped.store(true);
        socket = m_socket;
        for (auto& r : m_replies) {
            r.second->done = true;
        }
        m_queue.clear();
        m_queuedData = 0;
        m_queuedDataBytes = 0;
        m_queuedStatus = 0;
        // Their files are the delivery thread's to close and remove, once the
        // file system lets it: a stop never waits for a disk or a share.
        for (auto& d : m_downloads) {
            if (d.second.writer) {
                m_discards.push_back(d.second.writer);
            }
        }
        m_downloads.clear();
        links.swap(m_downloadLinks);
        m_endingLinks.insert(links.begin(), links.end());
        m_queueCv.notify_all();
        m_waitCv.notify_all();
        m_replyCv.notify_all();
        m_roomCv.notify_all();
        if (std::this_thread::get_id() != m_deliveryThreadId) {
            m_deliveredCv.wait(lock, [this] { return !m_delivering; });
        }
        m_previews.clear();
        m_plays.clear();
    }
    if (socket) {
        socket->Shutdown();
    }
    for (auto& link : links) {
        EndLink(this, link.second, link.first);
    }
    if (!links.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_endingLinks.clear();
    }
    if (m_reader.joinable()) {
        threads.push_back(std::move(m_reader));
    }
    if (m_delivery.joinable()) {
        threads.push_back(std::move(m_delivery));
    }
}

void RsNetConnection::WaitUntilNotDelivering(uint64_t key, std::unique_lock<std::mutex>& lock)
{
    if (std::this_thread::get_id() == m_deliveryThreadId) {
        return;
    }
    m_deliveredCv.wait(lock, [&] { return !(m_delivering && m_deliveringKey == key); });
}

namespace {

// Download connections that were stopped, until their threads are joined.
struct StoppedLink {
    std::shared_ptr<RsNetConnection> link;
    std::vector<std::thread> threads;
};
std::mutex g_stoppedMutex;
std::vector<StoppedLink>& StoppedLinks()
{
    // Never destroyed: a process that ends through exit() may still have one.
    static auto* links = new std::vector<StoppedLink>;
    return *links;
}

}  // namespace

void RsNetConnection::EndLink(RsNetConnection* owner, const std::shared_ptr<RsNetConnection>& link, uint32_t id)
{
    link->StopLinkDownload(id);
    if (owner != nullptr) {
        // What its queue saw stays in the counts of the connection it was asked on.
        RSNetQueueStats own{};
        link->GetQueueStats(own);
        std::lock_guard<std::mutex> lock(owner->m_mutex);
        AddPeakAndDrops(owner->m_queueStats, own);
    }
    StoppedLink stopped;
    stopped.link = link;
    link->Stop(stopped.threads);
    {
        std::lock_guard<std::mutex> lock(g_stoppedMutex);
        StoppedLinks().push_back(std::move(stopped));
    }
    ReapStoppedLinks(false);
}

void RsNetConnection::ReapStoppedLinks(bool all)
{
    std::vector<StoppedLink> reaped;
    {
        std::lock_guard<std::mutex> lock(g_stoppedMutex);
        auto& links = StoppedLinks();
        for (auto it = links.begin(); it != links.end();) {
            RsNetConnection& c = *it->link;
            bool own = false;
            for (const auto& t : it->threads) {
                own = own || t.get_id() == std::this_thread::get_id();
            }
            bool fileWork;
            {
                std::lock_guard<std::mutex> connectionLock(c.m_mutex);
                fileWork = c.m_fileWork || !c.m_discards.empty();
            }
            // A stopped connection's threads end at once, but for a file the
            // delivery thread still closes or writes: joined once that is done.
            if (!own && !fileWork) {
                reaped.push_back(std::move(*it));
                it = links.erase(it);
            } else if (all && fileWork && !own) {
                for (auto& t : it->threads) {
                    t.detach();  // held by its file system; it ends when that answers
                }
                it = links.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& r : reaped) {
        for (auto& t : r.threads) {
            if (t.joinable()) {
                t.join();
            }
        }
    }
}

std::vector<std::pair<uint32_t, std::shared_ptr<RsNetConnection>>> RsNetConnection::TakeFinishedLinks()
{
    std::vector<std::pair<uint32_t, std::shared_ptr<RsNetConnection>>> finished;
    for (auto it = m_downloadLinks.begin(); it != m_downloadLinks.end();) {
        bool done;
        {
            std::lock_guard<std::mutex> lock(it->second->m_mutex);
            done = it->second->m_linkDone;
        }
        if (done) {
            finished.emplace_back(it->first, it->second);
            it = m_downloadLinks.erase(it);
        } else {
            ++it;
        }
    }
    return finished;
}

bool RsNetConnection::WaitLoggedIn(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_replyCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [this] { return m_loggedIn || m_readerEnded || m_stopped.load(); });
    return m_loggedIn && !m_stopped.load();
}

// ------------------------------------------------------------------ reader

bool RsNetConnection::Connect(int& fd)
{
    uint16_t port = m_settings.port;
    if (m_settings.connectionType == RSNET_CONNECTION_IP) {
        if (!RsNetSocket::IsLoopbackAddress(m_settings.address)) {
            return false;
        }
    } else {
        // A P2P id names a recorder that announces it; only loopback is asked.
        port = 0;
        const std::string wanted = Upper(m_settings.address);
        for (const auto& device : RsNetSearch::Run(m_settings.searchPorts, m_settings.searchWindowMs, &m_stopped)) {
            if (!wanted.empty() && Upper(device.p2pId) == wanted) {
                port = device.port;
                break;
            }
        }
    }
    fd = RsNetSocket::ConnectLoopback(port, m_settings.timeoutMs, &m_stopped);
    return fd >= 0;
}

void RsNetConnection::ReaderLoop()
{
    while (!m_stopped.load()) {
        PostCode(EVENT_CONNECTION, 0, RSNetMsgConnectStart);
        int fd = -1;
        bool refused = false;
        if (!Connect(fd)) {
            if (m_stopped.load()) {
                break;
            }
            PostCode(EVENT_CONNECTION, 0, RSNetMsgConnectFail);
        } else {
            auto socket = std::make_shared<RsNetSocket>(fd);
            socket->SetBeforeWait([this] { SignalPosted(); });
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_socket = socket;
                m_relogin = false;  // a late call for the link before is none for this one
                if (m_stopped.load()) {
                    socket->Shutdown();
                }
            }
            PostCode(EVENT_CONNECTION, 0, RSNetMsgConnectSuccess);
            PostCode(EVENT_CONNECTION, 0, RSNetMsgLoginRequest);
            Writer login(MSG_LOGIN);
            login.Text(m_settings.login).Text(m_settings.password);
            socket->Send(login.Finish());
            // The login has one deadline however slowly the answer trickles in;
            // after it every message must follow the last within the silence
            // period, or the recorder is taken for lost.
            const auto loginDeadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(m_settings.loginTimeoutMs);
            bool loggedIn = false;
            uint16_t type = 0;
            std::vector<uint8_t> body;
            for (;;) {
                int waitMs = m_settings.silenceTimeoutMs;
                if (!loggedIn) {
                    waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  loginDeadline - std::chrono::steady_clock::now())
                                                  .count());
                    if (waitMs <= 0) {
                        break;
                    }
                }
                if (!socket->Receive(type, body, waitMs)) {
                    break;
                }
                m_lastReceived.store(std::chrono::steady_clock::now().time_since_epoch().count());
                if (type != MSG_LOGIN_RESULT) {
                    HandleMessage(type, body);
                    continue;
                }
                if (loggedIn) {
                    // A second answer puts the recorder out of step with us: the
                    // connection ends as lost, reported once.
                    break;
                }
                Reader r(body.data(), body.size());
                const uint32_t code = r.U32();
                std::vector<uint8_t> info = r.Block();
                if (code == RSNetMsgLoginSuccess && !r.Failed()) {
                    loggedIn = true;
                    OnLoggedIn(info);
                } else {
                    PostCode(EVENT_CONNECTION, 0, LoginRefusalCode(code));
                    refused = true;
                    break;
                }
            }
            socket->Shutdown();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                refused = refused || m_relogin;
                m_relogin = false;
            }
            OnConnectionLost();
            if (m_stopped.load()) {
                break;
            }
            if (!refused) {
                PostCode(EVENT_CONNECTION, 0, RSNetMsgConnectClosed);
            }
        }
        if (m_settings.downloadLink) {
            break;  // its download went with it: the recorder forgot it
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_waitCv.wait_for(lock, std::chrono::milliseconds(m_settings.reconnectIntervalMs),
                          [this] { return m_stopped.load(); });
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_readerEnded = true;
    m_replyCv.notify_all();
}

void RsNetConnection::OnLoggedIn(const std::vector<uint8_t>& deviceInfo)
{
    std::vector<std::vector<uint8_t>> opens;
    std::shared_ptr<RsNetSocket> socket;
    {
        // One step: previews asked for from now on open by themselves, those
        // asked for before the login open here, each exactly once.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped.load()) {
            return;
        }
        m_loggedIn = true;
        m_replyCv.notify_all();
        m_deviceInfo = deviceInfo;
        m_deviceInfo.resize(RSNET_DEVICE_INFO_SIZE, 0);
        socket = m_socket;
        Event success(EVENT_CONNECTION);
        success.code = RSNetMsgLoginSuccess;
        Queue(std::move(success));
        for (auto& p : m_previews) {
            if (p.second.opened) {
                continue;
            }
            p.second.opened = true;
            const uint32_t request = NextRequestId();
            m_previewOpens[request] = p.first;
            Writer w(MSG_PREVIEW_START);
            w.U32(request).U32(p.first).I32(p.second.record.channel).U8(p.second.record.streamType);
            opens.push_back(w.Finish());
            Event e(EVENT_PREVIEW_STATUS);
            e.id = p.first;
            e.code = RSNetMsgPreviewOpening;
            Queue(std::move(e));
        }
        m_queueCv.notify_all();
    }
    for (auto& m : opens) {
        if (socket) {
            socket->Send(m);
        }
    }
}

void RsNetConnection::OnConnectionLost()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_loggedIn = false;
    m_socket.reset();
    for (auto& r : m_replies) {
        r.second->done = true;
    }
    m_replies.clear();
    m_previewOpens.clear();
    m_unanswered.clear();
    m_replyCv.notify_all();
    for (auto& p : m_previews) {
        p.second.opened = false;
    }
    // The recorder forgot the record plays and downloads with the connection.
    for (auto& p : m_plays) {
        Event e{EVENT_PLAY_STATUS};
        e.id = p.first;
        e.code = RSNetMsgRecordPlayClosed;
        Queue(std::move(e));
    }
    for (auto& d : m_downloads) {
        Event e{EVENT_DOWNLOAD_END};
        e.id = d.first;
        e.code = RSNetMsgDownloadFailed;
        Queue(std::move(e));
    }
}

std::vector<uint8_t> RsNetConnection::TakeSpare()
{
    if (m_spareBuffers.empty()) {
        return {};
    }
    std::vector<uint8_t> spare = std::move(m_spareBuffers.back());
    m_spareBuffers.pop_back();
    m_spareBytes -= spare.capacity();
    return spare;
}

bool RsNetConnection::TakeBlock(Reader& r, std::vector<uint8_t>& body, RsNetConnection::Payload& data)
{
    uint32_t n = 0;
    const uint8_t* p = r.Bytes(n);
    if (p == nullptr) {
        return false;
    }
    data.offset = static_cast<size_t>(p - body.data());
    data.length = n;
    data.message = std::move(body);
    body.clear();  // refilled by Post, under the lock it takes anyway
    return true;
}

void RsNetConnection::HandleMessage(uint16_t type, std::vector<uint8_t>& body)
{
    Reader r(body.data(), body.size());
    switch (type) {
    case MSG_REPLY: {
        const uint32_t request = r.U32();
        const bool ok = r.U32() != 0;
        std::vector<uint8_t> result = r.Block();
        const uint32_t entrySize = r.U32();
        std::vector<uint8_t> entries = r.Block();
        std::unique_lock<std::mutex> lock(m_mutex);
        auto late = m_unanswered.find(request);
        if (late != m_unanswered.end()) {
            const Unanswered stop = late->second;
            m_unanswered.erase(late);
            lock.unlock();
            if (ok) {
                // Taken after all: whatever it began goes to nobody.
                StopUnanswered(stop);
            }
            return;
        }
        auto open = m_previewOpens.find(request);
        if (open != m_previewOpens.end()) {
            if (!ok) {
                Event e{EVENT_PREVIEW_STATUS};
                e.id = open->second;
                e.code = RSNetMsgPreviewMaxPrevNumErr;
                Queue(std::move(e));
            }
            m_previewOpens.erase(open);
            return;
        }
        auto it = m_replies.find(request);
        if (it != m_replies.end()) {
            Reply* reply = it->second;
            reply->answered = true;
            reply->ok = ok && !r.Failed();
            reply->result = std::move(result);
            reply->entrySize = entrySize;
            reply->entries = std::move(entries);
            reply->done = true;
            m_replies.erase(it);
            m_replyCv.notify_all();
        }
        return;
    }
    case MSG_ALARM: {
        if (m_settings.downloadLink) {
            return;  // the connection the download was asked on tells them
        }
        Event e{EVENT_ALARM};
        e.code = r.U32();
        if (TakeBlock(r, body, e.data)) {
            Post(std::move(e), false, &body);
        }
        return;
    }
    case MSG_PREVIEW_STATUS:
    case MSG_PLAY_STATUS: {
        Event e{type == MSG_PREVIEW_STATUS ? EVENT_PREVIEW_STATUS : EVENT_PLAY_STATUS};
        e.id = r.U32();
        e.code = r.U32();
        if (type == MSG_PREVIEW_STATUS && !IsPreviewCode(e.code)) {
            return;  // the preview's user data comes with preview codes only
        }
        if (type == MSG_PREVIEW_STATUS && e.code == RSNetMsgPreviewOpenSuccess) {
            std::lock_guard<std::mutex> lock(m_mutex);
            auto it = m_previews.find(e.id);
            if (it != m_previews.end()) {
                it->second.opened = true;
            }
        }
        if (!r.Failed()) {
            Post(std::move(e));
        }
        return;
    }
    case MSG_PREVIEW_FRAME:
    case MSG_PLAY_FRAME: {
        Event e{type == MSG_PREVIEW_FRAME ? EVENT_PREVIEW_FRAME : EVENT_PLAY_FRAME};
        e.id = r.U32();
        if (TakeBlock(r, body, e.data)) {
            Post(std::move(e), true, &body);
        }
        return;
    }
    case MSG_DOWNLOAD_PICTURE: {
        Event e{EVENT_DOWNLOAD_PICTURE};
        e.id = r.U32();
        e.value = r.I32();
        e.width = r.U16();
        e.height = r.U16();
        e.fps = r.U32();
        if (TakeBlock(r, body, e.data)) {
            Post(std::move(e), true, &body);
        }
        return;
    }
    case MSG_DOWNLOAD_END: {
        Event e{EVENT_DOWNLOAD_END};
        e.id = r.U32();
        e.code = r.U32();
        if (!r.Failed()) {
            Post(std::move(e));
        }
        return;
    }
    default:
        return;
    }
}

// ------------------------------------------------------------------ delivery

void RsNetConnection::PostCode(EventKind kind, uint32_t id, uint32_t code)
{
    Event e{kind};
    e.id = id;
    e.code = code;
    Post(std::move(e));
}

bool RsNetConnection::IsData(EventKind kind)
{
    return kind == EVENT_PREVIEW_FRAME || kind == EVENT_PLAY_FRAME || kind == EVENT_DOWNLOAD_PICTURE ||
           kind == EVENT_ALARM;
}

void RsNetConnection::SignalPosted()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_unsignalled != 0) {
        m_unsignalled = 0;
        m_unsignalledBytes = 0;
        m_queueCv.notify_all();
    }
}

bool RsNetConnection::HasRoom(size_t bytes, bool resuming) const
{
    // A held reader goes on only once a quarter of the queue is free again, so
    // that it is not woken for every picture the file takes.
    const size_t events = resuming ? RSNET_QUEUE_MAX_DATA_EVENTS - RSNET_QUEUE_MAX_DATA_EVENTS / 4
                                   : RSNET_QUEUE_MAX_DATA_EVENTS;
    const size_t most = resuming ? RSNET_QUEUE_MAX_DATA_BYTES - RSNET_QUEUE_MAX_DATA_BYTES / 4
                                 : RSNET_QUEUE_MAX_DATA_BYTES;
    return m_queuedData < events && (m_queuedDataBytes == 0 || m_queuedDataBytes + bytes <= most);
}

bool RsNetConnection::WaitForRoom(std::unique_lock<std::mutex>& lock, uint32_t id, size_t bytes)
{
    if (std::this_thread::get_id() == m_deliveryThreadId) {
        return false;  // nobody else would make the room
    }
    // What the reader queued without waking the delivery thread must go first.
    m_unsignalled = 0;
    m_unsignalledBytes = 0;
    m_queueCv.notify_all();
    m_readerHeld = true;
    m_readerHeldBytes = bytes;
    m_roomCv.wait(lock, [&] { return m_stopped.load() || m_downloads.count(id) == 0 || HasRoom(bytes, true); });
    m_readerHeld = false;
    return !m_stopped.load() && m_downloads.count(id) != 0;
}

void RsNetConnection::Post(Event event, bool batched, std::vector<uint8_t>* refill)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (refill != nullptr) {
        *refill = TakeSpare();
    }
    if (m_stopped.load()) {
        return;
    }
    if (event.kind == EVENT_DOWNLOAD_PICTURE) {
        // A download's file must have every picture, so a full queue holds the
        // link rather than losing one; the recorder waits as TCP tells it to.
        // What a recorder sends past a record is still bounded by the record's
        // size and length, and pictures of a download that ended (stopped here
        // while they were on their way) are nobody's.
        const bool running = m_downloads.count(event.id) != 0;
        if (!running || (!HasRoom(event.data.size(), false) && !WaitForRoom(lock, event.id, event.data.size()))) {
            if (refill != nullptr && refill->capacity() == 0) {
                *refill = std::move(event.data.message);
            }
            return;
        }
    }
    const bool full = IsData(event.kind) ? !HasRoom(event.data.size(), false)
                                         : m_queuedStatus >= RSNET_QUEUE_MAX_STATUS_EVENTS;
    if (full && event.kind != EVENT_CONNECTION) {
        CountDropped(event);
        if (refill != nullptr && refill->capacity() == 0) {
            *refill = std::move(event.data.message);  // its room serves the next message
        }
        return;
    }
    // Woken for each picture, the delivery thread would take the reader's
    // processor from it each time (the scheduler likes to run it where its
    // waker runs); a batch costs one hand-off. A batch ends at a count or at
    // its bytes, whichever comes first, and before the reader waits.
    constexpr uint32_t kBatch = 32;
    constexpr size_t kBatchBytes = 512u << 10;
    const size_t bytes = event.data.size();
    const bool notify = !batched || m_unsignalled + 1 >= kBatch || m_unsignalledBytes + bytes >= kBatchBytes;
    Queue(std::move(event), false, notify);
    if (!notify) {
        m_unsignalledBytes += bytes;
    }
}

void RsNetConnection::Queue(Event event, bool front, bool notify)
{
    CountQueued(event, true);
    if (front) {
        m_queue.push_front(std::move(event));
    } else {
        m_queue.push_back(std::move(event));
    }
    if (notify) {
        m_unsignalled = 0;
        m_unsignalledBytes = 0;
        m_queueCv.notify_all();
    } else {
        ++m_unsignalled;
    }
}

void RsNetConnection::CountQueued(const Event& event, bool added)
{
    if (!IsData(event.kind)) {
        m_queuedStatus = added ? m_queuedStatus + 1 : m_queuedStatus - 1;
        return;
    }
    if (added) {
        ++m_queuedData;
        m_queuedDataBytes += event.data.size();
        m_queueStats.peakQueuedBytes =
            std::max(m_queueStats.peakQueuedBytes, static_cast<uint32_t>(m_queuedDataBytes));
    } else {
        --m_queuedData;
        m_queuedDataBytes -= event.data.size();
    }
}

void RsNetConnection::CountDropped(const Event& event)
{
    m_queueStats.droppedBytes += event.data.size();
    switch (event.kind) {
    case EVENT_PREVIEW_FRAME:
        ++m_queueStats.droppedLiveFrames;
        return;
    case EVENT_PLAY_FRAME:
        ++m_queueStats.droppedPlayFrames;
        return;
    case EVENT_DOWNLOAD_PICTURE:
        ++m_queueStats.droppedPictures;
        return;
    case EVENT_ALARM:
        ++m_queueStats.droppedAlarms;
        return;
    default:
        ++m_queueStats.droppedStatus;
        return;
    }
}

void RsNetConnection::GetQueueStats(RSNetQueueStats& stats)
{
    std::vector<std::shared_ptr<RsNetConnection>> links;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        stats = m_queueStats;
        stats.queuedEvents = static_cast<uint32_t>(m_queue.size());
        stats.queuedBytes = static_cast<uint32_t>(m_queuedDataBytes);
        for (const auto& l : m_downloadLinks) {
            links.push_back(l.second);
        }
    }
    // The downloads' own queues count as this connection's: each has its bound.
    for (const auto& link : links) {
        RSNetQueueStats own{};
        link->GetQueueStats(own);
        stats.queuedEvents += own.queuedEvents;
        stats.queuedBytes += own.queuedBytes;
        AddPeakAndDrops(stats, own);
    }
}

void RsNetConnection::DeliveryLoop()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_queueCv.wait(lock, [this] { return m_stopped.load() || !m_queue.empty() || !m_discards.empty(); });
        if (!m_discards.empty()) {
            std::vector<std::shared_ptr<RsNetAviWriter>> discards;
            discards.swap(m_discards);
            m_fileWork = true;
            lock.unlock();
            for (auto& writer : discards) {
                writer->Discard();
            }
            discards.clear();
            lock.lock();
            m_fileWork = false;
            continue;
        }
        if (m_stopped.load()) {
            return;
        }
        Event event = std::move(m_queue.front());
        m_queue.pop_front();
        CountQueued(event, false);
        if (m_readerHeld && IsData(event.kind) && HasRoom(m_readerHeldBytes, true)) {
            m_roomCv.notify_all();
        }
        Deliver(event, lock);
        // Its message's room serves the reader again: no allocation, and no
        // fresh pages to fault in, for each picture. Left at its size, so that
        // the next message need not clear what it will overwrite. Enough of
        // them for the pictures a download has queued while the file took the
        // ones before, within a bound on the room they keep.
        constexpr size_t kSpares = 128;
        constexpr size_t kSpareBytes = 8u << 20;
        constexpr size_t kLargestSpare = 4u << 20;
        std::vector<uint8_t>& message = event.data.message;
        const size_t room = message.capacity();
        if (room != 0 && room <= kLargestSpare && m_spareBuffers.size() < kSpares &&
            m_spareBytes + room <= kSpareBytes) {
            m_spareBuffers.push_back(std::move(message));
            m_spareBytes += room;
        }
    }
}

// Called with the lock held; releases it around the callback.
void RsNetConnection::Deliver(Event& event, std::unique_lock<std::mutex>& lock)
{
    const uint64_t key = Key(event.kind, event.id);
    auto begin = [&] {
        m_delivering = true;
        m_deliveringKey = key;
        lock.unlock();
    };
    auto end = [&] {
        lock.lock();
        m_delivering = false;
        m_deliveringKey = 0;
        m_deliveredCv.notify_all();
    };

    switch (event.kind) {
    case EVENT_CONNECTION: {
        RSNetConnectionCallback cb = m_settings.connectionCallback;
        if (cb == nullptr) {
            return;
        }
        begin();
        cb(event.code, m_settings.user);
        end();
        if (m_settings.holdStartUntilCode != 0 && event.code == m_settings.holdStartUntilCode) {
            m_heldCodeDelivered = true;
            m_deliveredCv.notify_all();
        }
        return;
    }
    case EVENT_ALARM: {
        RSNetAlarmCallback cb = m_settings.alarmCallback;
        if (cb == nullptr) {
            return;
        }
        begin();
        cb(event.code, event.data.data(), static_cast<int32_t>(event.data.size()), m_settings.user);
        end();
        return;
    }
    case EVENT_PREVIEW_STATUS:
    case EVENT_PREVIEW_FRAME: {
        auto it = m_previews.find(event.id);
        if (it == m_previews.end()) {
            return;
        }
        const RSNetPreviewRecord record = it->second.record;
        if (event.kind == EVENT_PREVIEW_STATUS) {
            RSNetConnectionCallback cb = m_settings.connectionCallback;
            if (cb == nullptr) {
                return;
            }
            begin();
            cb(event.code, record.user);
            end();
        } else if (record.dataCallback != nullptr) {
            begin();
            record.dataCallback(event.data.data(), static_cast<uint32_t>(event.data.size()), record.user);
            end();
        }
        return;
    }
    case EVENT_PLAY_STATUS:
    case EVENT_PLAY_FRAME: {
        auto it = m_plays.find(event.id);
        if (it == m_plays.end()) {
            return;
        }
        const RSNetRecordPlayParam param = it->second.param;
        if (event.kind == EVENT_PLAY_STATUS) {
            if (param.statusCallback != nullptr) {
                begin();
                param.statusCallback(event.code, param.UserParam);
                end();
            }
        } else if (param.dataCallback != nullptr) {
            begin();
            param.dataCallback(event.data.data(), static_cast<uint32_t>(event.data.size()), param.UserParam);
            end();
        }
        return;
    }
    case EVENT_DOWNLOAD_PICTURE: {
        auto it = m_downloads.find(event.id);
        if (it == m_downloads.end()) {
            return;
        }
        Download& download = it->second;
        std::shared_ptr<RsNetAviWriter> writer = download.writer;
        const RSNetDownloadCallback cb = download.record.callback;
        void* user = download.record.user;
        const bool progress = event.value != download.lastPercent;
        download.lastPercent = event.value;
        download.received += event.data.size();
        const bool withinSize = download.received <= download.byteLimit;
        // The write is no callback: a stop does not wait for the file system,
        // and leaves the file to this thread to remove once the write is back.
        m_fileWork = true;
        lock.unlock();
        const bool stored = withinSize && writer && writer->AddPicture(event.data.data(), static_cast<uint32_t>(event.data.size()),
                                                         event.width, event.height, event.fps);
        lock.lock();
        m_fileWork = false;
        if (m_stopped.load() || m_downloads.count(event.id) == 0) {
            return;  // stopped meanwhile
        }
        if (stored && progress && cb != nullptr) {
            begin();
            cb(RSNetMsgDownloadProgress, event.value, user);
            end();
        }
        if (!stored) {
            // The file cannot take more, or the recorder sends well past the
            // record's declared size: tell it to stop sending and report the
            // store failure in place of the rest.
            Event failed{EVENT_DOWNLOAD_END};
            failed.id = event.id;
            failed.code = RSNetMsgDownloadStoreFailed;
            Queue(std::move(failed), true);
            Writer w(MSG_DOWNLOAD_STOP);
            w.U32(event.id);
            if (m_socket) {
                auto socket = m_socket;
                lock.unlock();
                socket->Send(w.Finish());
                lock.lock();
            }
        }
        return;
    }
    case EVENT_DOWNLOAD_END: {
        auto it = m_downloads.find(event.id);
        if (it == m_downloads.end()) {
            return;
        }
        const Download download = it->second;
        uint32_t code = event.code;
        m_fileWork = true;
        lock.unlock();
        if (download.writer) {
            if (code == RSNetMsgDownloadRecordComplete) {
                if (!download.writer->Close()) {
                    code = RSNetMsgDownloadStoreFailed;
                    std::remove(download.record.pathText);
                }
            } else {
                download.writer->Discard();
            }
        }
        lock.lock();
        if (m_stopped.load() || m_downloads.count(event.id) == 0) {
            // Stopped while its file was closed: a stopped download that was
            // never reported whole leaves no file behind.
            if (code == RSNetMsgDownloadRecordComplete) {
                lock.unlock();
                std::remove(download.record.pathText);
                lock.lock();
            }
            m_fileWork = false;
            return;
        }
        m_fileWork = false;
        begin();
        if (download.record.callback != nullptr) {
            if (code == RSNetMsgDownloadRecordComplete) {
                download.record.callback(RSNetMsgDownloadRecordComplete, 0, download.record.user);
                // The caller may stop the download from that very callback;
                // after its stop returned nothing more may reach it.
                lock.lock();
                const bool running = m_downloads.count(event.id) != 0 && !m_stopped.load();
                lock.unlock();
                if (running) {
                    download.record.callback(RSNetMsgDownloadFinished, 0, download.record.user);
                }
            } else {
                download.record.callback(code, 0, download.record.user);
            }
        }
        end();
        m_downloads.erase(event.id);
        m_roomCv.notify_all();
        if (m_settings.downloadLink && m_downloads.empty() && !m_linkDone) {
            // Over: the recorder's login is given back at once, and the
            // connection ends with the download's stop or the next start.
            m_linkDone = true;
            if (m_socket) {
                m_socket->Shutdown();
            }
        }
        return;
    }
    }
}

// ------------------------------------------------------------------ requests

uint32_t RsNetConnection::NextRequestId()
{
    if (++m_requestCounter == 0) {
        ++m_requestCounter;
    }
    return m_requestCounter;
}

bool RsNetConnection::Request(std::vector<uint8_t>& message, uint32_t requestId, Reply& reply, int timeoutMs,
                              const Unanswered* stop)
{
    std::shared_ptr<RsNetSocket> socket;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_loggedIn || !m_socket || m_stopped.load()) {
            return false;
        }
        socket = m_socket;
        m_replies[requestId] = &reply;
    }
    const bool sent = socket->Send(message);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (sent) {
        m_replyCv.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : m_settings.timeoutMs),
                           [&] { return reply.done; });
    }
    if (EndWait(requestId, sent, reply, stop)) {
        lock.unlock();
        StopUnanswered(*stop);
    }
    return reply.done && reply.ok;
}

bool RsNetConnection::EndWait(uint32_t requestId, bool sent, const Reply& reply, const Unanswered* stop)
{
    m_replies.erase(requestId);
    if (!sent || reply.done || stop == nullptr || !m_loggedIn || m_stopped.load()) {
        return false;
    }
    // Under the same lock as the erase: an answer on its way finds one or the other.
    // Each start given up was stopped then already; the entry is for a recorder that
    // read that stop before it took the start. A recorder that answers nothing keeps
    // its entries until the link goes: the oldest give way to the newest (the record
    // plays of a few tiles asked again every few seconds fill it in some minutes).
    constexpr size_t kMostUnanswered = 64;
    if (m_unanswered.size() >= kMostUnanswered) {
        m_unanswered.erase(m_unanswered.begin());
    }
    m_unanswered[requestId] = *stop;
    // Unanswered is not refused: the recorder may have taken the start and
    // send to nobody, holding its link for as long.
    return true;
}

int32_t RsNetConnection::StartFailure(const Reply& reply) const
{
    if (reply.answered) {
        return RSNET_START_REFUSED;
    }
    // Ended by the link's loss, or the link went before the start could be asked.
    return reply.done || !m_loggedIn ? RSNET_START_NOT_CONNECTED : RSNET_START_UNANSWERED;
}

void RsNetConnection::StopUnanswered(const Unanswered& stop)
{
    Writer w(stop.stopType);
    w.U32(stop.id);
    SendIfLoggedIn(w.Finish());
}

bool RsNetConnection::RequestBehindData(std::vector<uint8_t>& message, uint32_t requestId, Reply& reply, int mostMs,
                                        const Unanswered& stop, bool& unanswered)
{
    using Clock = std::chrono::steady_clock;
    std::shared_ptr<RsNetSocket> socket;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_loggedIn || !m_socket || m_stopped.load()) {
            return false;
        }
        socket = m_socket;
        m_replies[requestId] = &reply;
    }
    const auto sentAt = Clock::now();
    const bool sent = socket->Send(message);
    const auto quiet = std::chrono::milliseconds(m_settings.timeoutMs);
    const auto last = sentAt + std::chrono::milliseconds(std::max(mostMs, m_settings.timeoutMs));
    std::unique_lock<std::mutex> lock(m_mutex);
    while (sent && !reply.done) {
        // A link that still brings messages, or one held for the file, is busy
        // rather than lost: the answer is on its way behind them.
        const auto now = Clock::now();
        const auto received = Clock::time_point(Clock::duration(m_lastReceived.load()));
        // (Held for the file is busy only while another thread can write it.)
        const bool drained = std::this_thread::get_id() != m_deliveryThreadId;
        const auto busySince = m_readerHeld && drained ? now : std::max(sentAt, received);
        const auto deadline = std::min(last, busySince + quiet);
        if (now >= deadline) {
            break;
        }
        m_replyCv.wait_until(lock, deadline, [&] { return reply.done; });
    }
    unanswered = EndWait(requestId, sent, reply, &stop);
    return reply.done && reply.ok;
}

bool RsNetConnection::Relogin()
{
    std::shared_ptr<RsNetSocket> socket;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_loggedIn || !m_socket || m_stopped.load()) {
            return false;
        }
        m_relogin = true;
        socket = m_socket;
    }
    // The reader sees its link end and goes the way of a refused login.
    socket->Shutdown();
    return true;
}

bool RsNetConnection::SendIfLoggedIn(std::vector<uint8_t>& message)
{
    std::shared_ptr<RsNetSocket> socket;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_loggedIn || !m_socket || m_stopped.load()) {
            return false;
        }
        socket = m_socket;
    }
    return socket->Send(message);
}

bool RsNetConnection::GetDevInfo(void* buffer, uint32_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_loggedIn || buffer == nullptr || size == 0) {
        return false;
    }
    std::memset(buffer, 0, size);
    std::memcpy(buffer, m_deviceInfo.data(), std::min<size_t>(size, m_deviceInfo.size()));
    return true;
}

bool RsNetConnection::QueryParam(const RSNetParamRequest& request)
{
    // The sizes the caller gives are those of its records: a callback without
    // room for its record cannot be served.
    if ((request.resultCallback != nullptr && request.resultSize == 0) ||
        (request.entryCallback != nullptr && request.entrySize == 0)) {
        return false;
    }
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = NextRequestId();
    }
    Writer w(MSG_QUERY_PARAM);
    w.U32(id).U32(request.kind);
    Reply reply;
    if (!Request(w.Finish(), id, reply, std::max(m_settings.timeoutMs, m_settings.loginTimeoutMs))) {
        return false;
    }
    // Entries of another size than the caller's would be read past its records.
    if (request.entryCallback != nullptr && !reply.entries.empty() && reply.entrySize != request.entrySize) {
        return false;
    }
    // Answers run on the caller's thread, all before the call returns. The
    // result is handed at the caller's size: cut, or padded with zeros.
    if (request.resultCallback != nullptr && !reply.result.empty()) {
        reply.result.resize(request.resultSize, 0);
        request.resultCallback(reply.result.data(), request.user);
    }
    if (request.entryCallback != nullptr) {
        const size_t size = request.entrySize;
        for (size_t off = 0; off + size <= reply.entries.size(); off += size) {
            request.entryCallback(reply.entries.data() + off, request.user);
        }
    }
    return true;
}

bool RsNetConnection::SetParam(const RSNetSetParamRecord& record)
{
    if (record.data == nullptr) {
        return false;
    }
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = NextRequestId();
    }
    const uint32_t kind = record.kind ? record.kind : static_cast<uint32_t>(RSNET_PARAM_DEVICE_CONFIG);
    Writer w(MSG_SET_PARAM);
    w.U32(id).U32(kind).Bytes(record.data, sizeof(RSNetDeviceConfig));
    Reply reply;
    return Request(w.Finish(), id, reply);
}

bool RsNetConnection::SimpleCmd(uint32_t mainCode, uint32_t subCode)
{
    Writer w(MSG_SIMPLE_CMD);
    w.U32(mainCode).U32(subCode);
    return SendIfLoggedIn(w.Finish());
}

bool RsNetConnection::Ptz(uint32_t command, const PtzCommandRecord& record)
{
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = NextRequestId();
    }
    Writer w(MSG_PTZ);
    w.U32(id).U32(command);
    for (uint32_t word : record.words) {
        w.U32(word);
    }
    Reply reply;
    return Request(w.Finish(), id, reply);
}

bool RsNetConnection::QueryRecords(const RSNetRecordQuery& query)
{
    if (query.kind != RSNET_QUERY_DAY_RECORDS && query.kind != RSNET_QUERY_MONTH_DAYS) {
        return false;
    }
    uint32_t id;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = NextRequestId();
    }
    Writer w(MSG_QUERY_RECORDS);
    w.U32(id).U32(query.kind).U32(query.channel).Raw(&query.begin, 8).Raw(&query.end, 8);
    Reply reply;
    if (!Request(w.Finish(), id, reply)) {
        return false;
    }
    const size_t size = query.kind == RSNET_QUERY_DAY_RECORDS ? sizeof(RSNetRecordItem) : sizeof(RSNetDayRecord);
    if (reply.entrySize != size) {
        return reply.entries.empty();
    }
    for (size_t off = 0; off + size <= reply.entries.size(); off += size) {
        if (query.kind == RSNET_QUERY_DAY_RECORDS) {
            if (query.recordCallback != nullptr) {
                query.recordCallback(reply.entries.data() + off, query.user);
            }
        } else if (query.dayCallback != nullptr) {
            query.dayCallback(reply.entries.data() + off, query.user);
        }
    }
    return true;
}

// ------------------------------------------------------------------ previews

bool RsNetConnection::StartPreview(uint32_t id, const RSNetPreviewRecord& record, int32_t& failure)
{
    failure = RSNET_START_NOT_CONNECTED;
    uint32_t request = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped.load()) {
            return false;
        }
        m_previews[id] = Preview{record, false};
        Event e{EVENT_PREVIEW_STATUS};
        e.id = id;
        if (!m_loggedIn) {
            // Opened by the login that comes.
            e.code = RSNetMsgPreviewWaitLogin;
            Queue(std::move(e));
            return true;
        }
        e.code = RSNetMsgPreviewOpening;
        Queue(std::move(e));
        m_previews[id].opened = true;
        request = NextRequestId();
    }
    Writer w(MSG_PREVIEW_START);
    w.U32(request).U32(id).I32(record.channel).U8(record.streamType);
    Reply reply;
    Unanswered stop;
    stop.stopType = MSG_PREVIEW_STOP;
    stop.id = id;
    if (Request(w.Finish(), request, reply, 0, &stop)) {
        failure = RSNET_START_OK;
        return true;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    failure = StartFailure(reply);
    m_previews.erase(id);
    WaitUntilNotDelivering(Key(EVENT_PREVIEW_STATUS, id), lock);
    return false;
}

void RsNetConnection::StopPreview(uint32_t id)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_previews.erase(id) == 0) {
            return;
        }
        WaitUntilNotDelivering(Key(EVENT_PREVIEW_STATUS, id), lock);
    }
    Writer w(MSG_PREVIEW_STOP);
    w.U32(id);
    SendIfLoggedIn(w.Finish());
}

// ------------------------------------------------------------------ record play

bool RsNetConnection::StartRecordPlay(uint32_t id, const RSNetRecordPlayParam& param, int32_t& failure)
{
    failure = RSNET_START_NOT_CONNECTED;
    uint32_t request = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped.load() || !m_loggedIn) {
            return false;
        }
        m_plays[id] = Play{param};
        Event e{EVENT_PLAY_STATUS};
        e.id = id;
        e.code = RSNetMsgRecordPlayOpenStream;
        Queue(std::move(e));
        request = NextRequestId();
    }
    Writer w(MSG_PLAY_START);
    w.U32(request).U32(id).I32(param.channel).Raw(&param.begin, 8).Raw(&param.end, 8).U8(param.streamType);
    Reply reply;
    Unanswered stop;
    stop.stopType = MSG_PLAY_STOP;
    stop.id = id;
    if (Request(w.Finish(), request, reply, 0, &stop)) {
        failure = RSNET_START_OK;
        return true;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    failure = StartFailure(reply);
    m_plays.erase(id);
    WaitUntilNotDelivering(Key(EVENT_PLAY_STATUS, id), lock);
    return false;
}

void RsNetConnection::StopRecordPlay(uint32_t id)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_plays.erase(id) == 0) {
            return;
        }
        WaitUntilNotDelivering(Key(EVENT_PLAY_STATUS, id), lock);
    }
    Writer w(MSG_PLAY_STOP);
    w.U32(id);
    SendIfLoggedIn(w.Finish());
}

bool RsNetConnection::RequestRecordData(uint32_t id)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_plays.count(id) == 0) {
            return false;
        }
    }
    Writer w(MSG_PLAY_MORE);
    w.U32(id);
    return SendIfLoggedIn(w.Finish());
}

bool RsNetConnection::ReposRecordPlay(uint32_t id, const RSNetDateTime& begin, const RSNetDateTime& end)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_plays.count(id) == 0) {
            return false;
        }
    }
    Writer w(MSG_PLAY_REPOS);
    w.U32(id).Raw(&begin, 8).Raw(&end, 8);
    return SendIfLoggedIn(w.Finish());
}

// ------------------------------------------------------------------ downloads

namespace {

// Seconds from 1970 of a recorder's date and time; -1 when it is none.
int64_t RecordSeconds(const RSNetDateTime& t)
{
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > kDays[t.month - 1] + (t.month == 2 && leap ? 1 : 0) ||
        t.hour > 23 || t.minute > 59 || t.second > 59) {
        return -1;
    }
    // Days from the civil date (proleptic Gregorian).
    const int64_t y = int64_t(t.year) - (t.month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (t.month > 2 ? t.month - 3 : t.month + 9) + 2) / 5 + t.day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

constexpr uint64_t RsNetConnection::DOWNLOAD_BYTES_PER_RECORD_SECOND;
constexpr uint64_t RsNetConnection::DOWNLOAD_BYTES_SLACK;

// The pictures of a record are its file less the recorder's own container, so
// they come to its declared size at most; the margin takes a size the recorder
// only estimates (its pictures differ in size), yet stops one that sends
// without end long before the disk fills. Whatever the size says (0 is not
// declared, 0xFFFFFFFF is 4 GiB or more, and a record asked for in part
// declares its whole), the record's length bounds it too: a recorder cannot
// fill the disk past what the time asked for can hold.
uint64_t RsNetConnection::DownloadByteLimit(const RSNetRecordItem& record)
{
    const int64_t begin = RecordSeconds(record.begin);
    const int64_t end = RecordSeconds(record.end);
    const uint64_t seconds = begin >= 0 && end >= begin ? uint64_t(end - begin + 1) : 0;
    const uint64_t byLength = seconds * DOWNLOAD_BYTES_PER_RECORD_SECOND + DOWNLOAD_BYTES_SLACK;
    const uint32_t declared = record.size;
    if (declared == 0 || declared == 0xFFFFFFFFu) {
        return byLength;
    }
    return std::min(byLength, uint64_t(declared) + declared / 4 + (1u << 20));
}

bool RsNetConnection::StartDownload(uint32_t id, const RSNetDownloadRecord& record)
{
    if (m_settings.downloadLink) {
        return StartLinkDownload(id, record);
    }
    if (record.record == nullptr || record.path == nullptr) {
        return false;
    }
    // The download travels on a connection of its own: while its file takes
    // the pictures slowly, TCP holds the recorder's sending of this download
    // alone, and live pictures, record plays and answers here keep their pace.
    RsNetConnectionSettings settings = m_settings;
    settings.user = nullptr;
    settings.alarmCallback = nullptr;
    settings.connectionCallback = nullptr;
    settings.holdStartUntilCode = 0;
    settings.downloadLink = true;
    auto link = std::make_shared<RsNetConnection>(m_handle, settings);
    std::vector<std::pair<uint32_t, std::shared_ptr<RsNetConnection>>> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A start that is refused at once leaves whatever lies at the path alone.
        if (m_stopped.load() || !m_loggedIn) {
            return false;
        }
        finished = TakeFinishedLinks();
        m_downloadLinks[id] = link;
    }
    for (auto& f : finished) {
        EndLink(this, f.second, f.first);
    }
    link->Start();
    bool started = link->WaitLoggedIn(std::max(m_settings.loginTimeoutMs, m_settings.timeoutMs)) &&
                   link->StartLinkDownload(id, record);
    bool ours = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_downloadLinks.find(id);
        ours = it != m_downloadLinks.end() && it->second == link;
        if (ours && !started) {
            m_downloadLinks.erase(it);
        }
    }
    if (!started && ours) {
        EndLink(this, link, id);
    }
    // Taken by a stop meanwhile: that one ended it.
    return started && ours;
}

bool RsNetConnection::StartLinkDownload(uint32_t id, const RSNetDownloadRecord& record)
{
    if (record.record == nullptr || record.path == nullptr) {
        return false;
    }
    Download download;
    download.record = record;
    download.item = *record.record;
    // The caller's texts and record need not outlive the call.
    std::strncpy(download.record.pathText, record.path, sizeof(download.record.pathText) - 1);
    download.record.pathText[sizeof(download.record.pathText) - 1] = 0;
    download.record.path = download.record.pathText;
    download.record.record = nullptr;
    download.byteLimit = DownloadByteLimit(download.item);
    {
        // A start that is refused at once leaves whatever lies at the path alone.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped.load() || !m_loggedIn) {
            return false;
        }
    }
    download.writer = std::make_shared<RsNetAviWriter>();
    const bool opened = download.writer->Open(download.record.pathText);
    uint32_t request = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped.load() || !m_loggedIn) {
            download.writer->Discard();
            return false;
        }
        if (!opened) {
            download.writer.reset();
            m_downloads[id] = download;
            Event e{EVENT_DOWNLOAD_END};
            e.id = id;
            e.code = RSNetMsgDownloadStoreFailed;
            Queue(std::move(e));
            return true;
        }
        m_downloads[id] = download;
        request = NextRequestId();
    }
    Writer w(MSG_DOWNLOAD_START);
    w.U32(request).U32(id).I32(record.channel).Raw(&download.item, sizeof(download.item));
    Reply reply;
    Unanswered stop;
    stop.stopType = MSG_DOWNLOAD_STOP;
    stop.id = id;
    bool unanswered = false;
    if (RequestBehindData(w.Finish(), request, reply, DOWNLOAD_START_MOST_MS, stop, unanswered)) {
        return true;
    }
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_downloads.find(id);
        if (it != m_downloads.end()) {
            // Never written to before its answer: the starting thread, which
            // made the file, removes it before the start returns.
            auto writer = it->second.writer;
            m_downloads.erase(it);
            m_roomCv.notify_all();
            WaitUntilNotDelivering(Key(EVENT_DOWNLOAD_END, id), lock);
            lock.unlock();
            if (writer) {
                writer->Discard();
            }
        }
    }
    if (unanswered) {
        // Only once the download is gone here: what the recorder sends on the stop
        // reaches nobody.
        StopUnanswered(stop);
    }
    return false;
}

void RsNetConnection::StopDownload(uint32_t id)
{
    if (m_settings.downloadLink) {
        StopLinkDownload(id);
        return;
    }
    std::shared_ptr<RsNetConnection> link;
    bool ending = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_downloadLinks.find(id);
        if (it != m_downloadLinks.end()) {
            link = it->second;
            m_downloadLinks.erase(it);
        } else {
            auto found = m_endingLinks.find(id);
            if (found == m_endingLinks.end()) {
                return;
            }
            link = found->second;
            ending = true;
        }
    }
    if (ending) {
        // The stop of this connection ends the link; only its callback is waited for.
        link->StopLinkDownload(id);
        return;
    }
    EndLink(this, link, id);
}

void RsNetConnection::StopLinkDownload(uint32_t id)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        auto it = m_downloads.find(id);
        if (it == m_downloads.end()) {
            // Another caller is stopping it (the owner's stop): this one too returns
            // only once its callback is over.
            WaitUntilNotDelivering(Key(EVENT_DOWNLOAD_END, id), lock);
            return;
        }
        // A cancelled download leaves no half-written file behind; the file is
        // the delivery thread's to remove, once a write under way is back.
        if (it->second.writer) {
            m_discards.push_back(it->second.writer);
            m_queueCv.notify_all();
        }
        m_downloads.erase(it);
        m_roomCv.notify_all();  // a reader held for its pictures goes on
        // Waits for a callback of the download, never for its file.
        WaitUntilNotDelivering(Key(EVENT_DOWNLOAD_END, id), lock);
    }
    Writer w(MSG_DOWNLOAD_STOP);
    w.U32(id);
    SendIfLoggedIn(w.Finish());
}
