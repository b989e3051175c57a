/*
 * Backs the C calls with one process-wide table of connections and of the previews, record plays
 * and downloads begun on them. A connection is entered under a counter handle before it starts,
 * and each child handle maps to its connection's handle, so a call first looks up the connection
 * and then works on it through a shared pointer. The one mutex guards the tables and settings and
 * is let go before a connection is started, asked or stopped, because callbacks may call back in.
 * A stopped connection passes through m_stopping until its stop returns, and only then do its
 * child handles go. Threads are joined outside the lock, or kept in m_finished when the stop came
 * from one of them.
 */
#include "RsNetLibrary.h"

#include "RsNetConnection.h"
#include "RsNetSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Null becomes an empty string, since building a std::string from a null pointer is undefined.
std::string Text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// A time from the caller as the int the waits take; a huge one stays positive.
int Milliseconds(uint32_t ms) { return static_cast<int>(std::min<uint32_t>(ms, INT32_MAX)); }

// Leaves the vector empty with every thread joined or detached, as destroying a std::thread that
// is still joinable ends the process. Must be called without m_mutex: a thread being waited for
// may be in a callback that needs the lock.
void JoinAll(std::vector<std::thread>& threads)
{
    for (auto& t : threads) {
        if (!t.joinable()) {
            continue;
        }
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();  // a thread cannot wait for itself; it is on its way out
        } else {
            t.join();
        }
    }
    threads.clear();
}

// Per calling thread, as the callers of a start wait on their own threads.
thread_local int32_t lastStartFailure = RSNET_START_OK;

}  // namespace

// The first call builds the object; C++ makes that initialisation happen once even when several
// threads arrive together.
RsNetLibrary& RsNetLibrary::Instance()
{
    // Never destroyed: a process that ends through exit() still has threads using it.
    static RsNetLibrary& library = *new RsNetLibrary;
    return library;
}

// There is nothing to set up beyond the instance itself, so repeated calls change no state and
// always succeed.
bool RsNetLibrary::Init()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return true;
}

// Stops all connections in three steps: move them out under the lock, stop them without it, then
// clear their traces under it again. The settings and search ports stay as they are, and so do the
// handle counters, so later handles go on from the old numbers.
void RsNetLibrary::Release()
{
    std::map<RSNetConnHandle, std::shared_ptr<RsNetConnection>> connections;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        connections.swap(m_connections);
        // A stop of a preview, play or download made on another thread meanwhile still finds its
        // connection here, although m_connections is already empty.
        for (const auto& c : connections) {
            m_stopping[c.first] = c.second;
        }
    }
    // Stop may wait for a running callback, and that callback may call the library, so holding
    // m_mutex here could block both for good. Each call adds its threads to the same vector.
    for (auto& c : connections) {
        c.second->Stop(threads);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The child handles go only after the stops, because TakeChild needs their mapping while a
        // stop is under way. The local map still holds the connections until the joins below are
        // done.
        for (const auto& c : connections) {
            m_stopping.erase(c.first);
            EraseChildrenLocked(c.first);
        }
        // Threads left by stops called from a connection's own thread are collected here and
        // joined with the rest.
        for (auto& t : m_finished) {
            threads.push_back(std::move(t));
        }
        m_finished.clear();
    }
    JoinAll(threads);
    // Download connections whose file still waits for its disk end by themselves.
    RsNetConnection::ReapStoppedLinks(true);
}

// A zero field keeps the value in force, so a caller can change one time alone: {0, 2000, 0, 0, 0}
// in the order of m_timing sets only the connect timeout. Connections copy the times when they
// start, so running ones keep their old ones.
void RsNetLibrary::SetTiming(const RSNetTiming& timing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (timing.reconnectIntervalMs != 0) {
        m_timing.reconnectIntervalMs = timing.reconnectIntervalMs;
    }
    if (timing.connectTimeoutMs != 0) {
        m_timing.connectTimeoutMs = timing.connectTimeoutMs;
    }
    if (timing.searchWindowMs != 0) {
        m_timing.searchWindowMs = timing.searchWindowMs;
    }
    if (timing.loginTimeoutMs != 0) {
        m_timing.loginTimeoutMs = timing.loginTimeoutMs;
    }
    if (timing.silenceTimeoutMs != 0) {
        m_timing.silenceTimeoutMs = timing.silenceTimeoutMs;
    }
}

// Replaces the whole list; null leaves it empty, which brings back the default ports. Otherwise
// ports must point to at least count entries.
void RsNetLibrary::SetSearchPorts(const uint16_t* ports, uint32_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_searchPorts.clear();
    if (ports != nullptr) {
        m_searchPorts.assign(ports, ports + count);
    }
}

// Returns a copy, so the caller can use it without the lock. With no ports set it gives the
// sixteen from 37000 to 37015.
std::vector<uint16_t> RsNetLibrary::SearchPorts()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_searchPorts.empty()) {
        return m_searchPorts;
    }
    std::vector<uint16_t> ports;
    for (uint16_t p = 37000; p < 37016; ++p) {
        ports.push_back(p);
    }
    return ports;
}

int RsNetLibrary::SearchWindowMs()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_timing.searchWindowMs);
}

// Returns 0 without an address or a connection callback; the alarm callback may be null. A handle
// means only that the connection was started, not that it has logged in: that is reported through
// the callback.
RSNetConnHandle RsNetLibrary::StartConnection(const ConnectionStartRecord& record)
{
    if (record.address == nullptr || record.connectionCallback == nullptr) {
        return 0;
    }
    RsNetConnectionSettings settings;
    settings.address = Text(record.address);
    settings.port = static_cast<uint16_t>(record.port);
    settings.login = Text(record.login);
    settings.password = Text(record.password);
    settings.user = record.user;
    settings.alarmCallback = record.alarmCallback;
    settings.connectionCallback = record.connectionCallback;
    settings.connectionType = record.connectionType;
    // Fetched before the lock below, since SearchPorts takes the same mutex and it is not
    // recursive.
    settings.searchPorts = SearchPorts();
    std::shared_ptr<RsNetConnection> connection;
    RSNetConnHandle handle = 0;
    uint32_t holdCode = 0;
    int holdTimeoutMs = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        settings.reconnectIntervalMs = static_cast<int>(m_timing.reconnectIntervalMs);
        settings.timeoutMs = static_cast<int>(m_timing.connectTimeoutMs);
        settings.searchWindowMs = static_cast<int>(m_timing.searchWindowMs);
        settings.loginTimeoutMs = Milliseconds(m_timing.loginTimeoutMs);
        settings.silenceTimeoutMs = Milliseconds(m_timing.silenceTimeoutMs);
        // The code is also kept in a local, because settings is moved into the connection before
        // the wait needs it.
        settings.holdStartUntilCode = holdCode = m_holdStartUntilCode;
        holdTimeoutMs = m_holdStartTimeoutMs;
        // Handle 0 means failure, so it is skipped when the counter wraps: after 4294967295 comes
        // 0, then 1, and 1 is passed over too while a live connection has it.
        do {
            ++m_connectionCounter;
        } while (m_connectionCounter == 0 || m_connections.count(m_connectionCounter) != 0);
        handle = m_connectionCounter;
        connection = std::make_shared<RsNetConnection>(handle, std::move(settings));
        // Entered before Start, so that a callback arriving before this call returns can already
        // use the handle it is given.
        m_connections[handle] = connection;
    }
    connection->Start();
    // Waits without the lock, as the awaited callback may call the library. The handle is returned
    // even when the wait times out.
    if (holdCode != 0) {
        connection->WaitHeldCodeDelivered(holdTimeoutMs);
    }
    return handle;
}

void RsNetLibrary::HoldStartUntilCode(uint32_t code, int timeoutMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdStartUntilCode = code;
    m_holdStartTimeoutMs = timeoutMs;
}

// An unknown or already stopped handle is ignored. Moving the entry to m_stopping under one lock
// means a second stop of the same handle finds nothing, and no new child can be made on it.
void RsNetLibrary::StopConnection(RSNetConnHandle handle)
{
    std::shared_ptr<RsNetConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_connections.find(handle);
        if (it == m_connections.end()) {
            return;
        }
        connection = it->second;
        m_connections.erase(it);
        m_stopping[handle] = connection;
    }
    std::vector<std::thread> threads;
    connection->Stop(threads);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping.erase(handle);
        EraseChildrenLocked(handle);
    }
    // If the caller is one of the connection's threads, none of them is joined here: the whole set
    // goes to m_finished.
    bool own = false;
    for (auto& t : threads) {
        own = own || t.get_id() == std::this_thread::get_id();
    }
    if (own) {
        // Called from one of the connection's own threads: it ends by itself
        // once the call returns; RSNetRelease waits for it.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& t : threads) {
            m_finished.push_back(std::move(t));
        }
    } else {
        JoinAll(threads);
    }
}

// Null for an unknown handle and for a connection being stopped. The shared pointer keeps the
// object alive for the caller even if it is stopped right after.
std::shared_ptr<RsNetConnection> RsNetLibrary::Connection(RSNetConnHandle handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_connections.find(handle);
    return it != m_connections.end() ? it->second : nullptr;
}

// Maps a new handle to a live connection, or returns 0 when it is gone, which can happen between
// the caller's lookup and this call. The counter is shared by all kinds, so a first preview, play
// and download get 1, 2 and 3. kind indexes m_children and must be one of the CHILD_ values.
uint32_t RsNetLibrary::NewChildHandle(RSNetConnHandle connection, int kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_connections.count(connection) == 0) {
        return 0;
    }
    do {
        ++m_childCounter;
    } while (m_childCounter == 0 || m_children[kind].count(m_childCounter) != 0);
    m_children[kind][m_childCounter] = connection;
    return m_childCounter;
}

// Undoes NewChildHandle after a failed start; it does nothing if a stop has taken the handle
// meanwhile.
void RsNetLibrary::DropChildHandle(uint32_t handle, int kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_children[kind].erase(handle);
}

// Lookup and removal happen under one lock, so of two stops of the same handle only one gets the
// connection.
std::shared_ptr<RsNetConnection> RsNetLibrary::TakeChild(uint32_t handle, int kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_children[kind].find(handle);
    if (it == m_children[kind].end()) {
        return nullptr;
    }
    const RSNetConnHandle connection = it->second;
    m_children[kind].erase(it);
    auto c = m_connections.find(connection);
    if (c != m_connections.end()) {
        return c->second;
    }
    // A connection being stopped is still returned, so that the caller's stop can wait there for a
    // callback running for this handle.
    auto stopping = m_stopping.find(connection);
    return stopping != m_stopping.end() ? stopping->second : nullptr;
}

// The caller holds m_mutex. erase returns the entry after the removed one, so the loop never steps
// from an erased iterator.
void RsNetLibrary::EraseChildrenLocked(RSNetConnHandle connection)
{
    for (auto& children : m_children) {
        for (auto c = children.begin(); c != children.end();) {
            c = c->second == connection ? children.erase(c) : std::next(c);
        }
    }
}

// Unlike TakeChild, keeps the mapping and gives null for a connection being stopped, so requests
// for more data end there while stops still get through.
std::shared_ptr<RsNetConnection> RsNetLibrary::Child(uint32_t handle, int kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_children[kind].find(handle);
    if (it == m_children[kind].end()) {
        return nullptr;
    }
    auto c = m_connections.find(it->second);
    return c != m_connections.end() ? c->second : nullptr;
}

// ====================================================================== C API

namespace {

// A child (preview or record play) of the connection, begun by start(connection, id,
// failure): its handle, or 0 with the reason kept for RSNetGetLastStartFailure.
template <typename Start>
uint32_t StartChild(RSNetConnHandle connection, int kind, bool given, Start start)
{
    // Set first, so that the early returns below, for an unknown connection or a null record,
    // leave a reason as well.
    lastStartFailure = RSNET_START_NOT_CONNECTED;
    auto& library = RsNetLibrary::Instance();
    auto c = library.Connection(connection);
    // start dereferences the caller's record, so it must not run when given is false.
    if (!c || !given) {
        return 0;
    }
    // The mapping is made before the start, so the handle already works in a callback that comes
    // while start is still running.
    const uint32_t id = library.NewChildHandle(connection, kind);
    if (id == 0) {
        return 0;
    }
    int32_t failure = RSNET_START_NOT_CONNECTED;
    const bool started = start(*c, id, failure);
    // Stored on success too, so the reason belongs to this thread's latest preview or play start
    // and not to an older failure.
    lastStartFailure = failure;
    if (!started) {
        library.DropChildHandle(id, kind);
        return 0;
    }
    return id;
}

}  // namespace

extern "C" {

int32_t RSNetInit(void) { return RsNetLibrary::Instance().Init() ? 1 : 0; }

int32_t RSNetSetEncription(int32_t) { return 1; }

void RSNetRelease(void) { RsNetLibrary::Instance().Release(); }

RSNetConnHandle RSNetConnectionStartEx(const ConnectionStartRecord* record)
{
    return record != nullptr ? RsNetLibrary::Instance().StartConnection(*record) : 0;
}

// Returns 1 for any non-zero handle, even one already stopped, and leaves the caller's variable
// unchanged.
int32_t RSNetConnectionStop(RSNetConnHandle* connection)
{
    if (connection == nullptr || *connection == 0) {
        return 0;
    }
    RsNetLibrary::Instance().StopConnection(*connection);
    return 1;
}

int32_t RSNetConnectionRelogin(RSNetConnHandle connection)
{
    auto c = RsNetLibrary::Instance().Connection(connection);
    return c && c->Relogin() ? 1 : 0;
}

int32_t RSNetGetDevInfo(RSNetConnHandle connection, void* buffer, uint32_t size)
{
    auto c = RsNetLibrary::Instance().Connection(connection);
    return c && c->GetDevInfo(buffer, size) ? 1 : 0;
}

// Runs the search on the calling thread, then hands over the devices one by one with no library
// lock held. A callback returning 0 ends the list early; the result is 1 even then, or when no
// device was found.
int32_t RSNetSearchDev(const RSNetSearchRecord* search)
{
    if (search == nullptr || search->callback == nullptr) {
        return 0;
    }
    auto& library = RsNetLibrary::Instance();
    for (const RSNetFoundDevice& device : RsNetSearch::Run(library.SearchPorts(), library.SearchWindowMs())) {
        if (search->callback(&device, search->user) == 0) {
            break;
        }
    }
    return 1;
}

int32_t RSNetQueryParam(RSNetConnHandle connection, const RSNetParamRequest* request)
{
    auto c = RsNetLibrary::Instance().Connection(connection);
    return c && request != nullptr && c->QueryParam(*request) ? 1 : 0;
}

int32_t RSNetSetParam(RSNetConnHandle connection, const RSNetSetParamRecord* record)
{
    auto c = RsNetLibrary::Instance().Connection(connection);
    return c && record != nullptr && c->SetParam(*record) ? 1 : 0;
}

int32_t RSNetSimpleCmd(RSNetConnHandle connection, const RSNetSimpleCmdRecord* command)
{
    auto c = RsNetLibrary::Instance().Connection(connection);
    return c && command != nullptr && c->SimpleCmd(command->mainCode, command->subCode) ? 1 : 0;
}

int32_t RSNetPTZControl(RSNetConnHandle connection, uint32_t command, const PtzCommandRecord* record)
{
    auto c = RsNetLibrary::Instance().Connection(connection);
    return c && record != nullptr && c->Ptz(command, *record) ? 1 : 0;
}

RSNetPreviewHandle RSNetStartPreview(RSNetConnHandle connection, const RSNetPreviewRecord* record)
{
    return StartChild(connection, RsNetLibrary::CHILD_PREVIEW, record != nullptr,
                      [record](RsNetConnection& c, uint32_t id, int32_t& failure) {
                          return c.StartPreview(id, *record, failure);
                      });
}

// Must be called on the thread that made the start, as the value is kept per thread. Reading does
// not reset it, and download starts do not touch it.
int32_t RSNetGetLastStartFailure(void)
{
    return lastStartFailure;
}

int32_t RSNetStopPreview(RSNetConnHandle, RSNetPreviewHandle* preview)
{
    // The range check comes before narrowing: without it a handle of 4294967297 would become 1 and
    // stop another preview.
    if (preview == nullptr || *preview == 0 || *preview > UINT32_MAX) {
        return 0;
    }
    const uint32_t id = static_cast<uint32_t>(*preview);
    // The connection comes from the handle's own mapping, not from the first argument. A second
    // stop of the same preview finds no mapping and returns 0.
    auto c = RsNetLibrary::Instance().TakeChild(id, RsNetLibrary::CHILD_PREVIEW);
    if (c) {
        c->StopPreview(id);
    }
    return c ? 1 : 0;
}

int32_t RSNetQueryRecordEx(RSNetConnHandle connection, const RSNetRecordQuery* query)
{
    auto c = RsNetLibrary::Instance().Connection(connection);
    return c && query != nullptr && c->QueryRecords(*query) ? 1 : 0;
}

RSNetRecordPlayHandle RSNetStartRecordPlayEx(RSNetConnHandle connection, const RSNetRecordPlayParam* param)
{
    return StartChild(connection, RsNetLibrary::CHILD_PLAY, param != nullptr,
                      [param](RsNetConnection& c, uint32_t id, int32_t& failure) {
                          return c.StartRecordPlay(id, *param, failure);
                      });
}

int32_t RSNetStopRecordPlay(RSNetRecordPlayHandle* recordPlay)
{
    if (recordPlay == nullptr || *recordPlay == 0) {
        return 0;
    }
    auto c = RsNetLibrary::Instance().TakeChild(*recordPlay, RsNetLibrary::CHILD_PLAY);
    if (c) {
        c->StopRecordPlay(*recordPlay);
    }
    return c ? 1 : 0;
}

int32_t RSNetReqRecordData(RSNetRecordPlayHandle recordPlay)
{
    auto c = RsNetLibrary::Instance().Child(recordPlay, RsNetLibrary::CHILD_PLAY);
    return c && c->RequestRecordData(recordPlay) ? 1 : 0;
}

int32_t RSNetReposRecordData(RSNetRecordPlayHandle recordPlay, const RSNetReposRecord* position)
{
    auto c = RsNetLibrary::Instance().Child(recordPlay, RsNetLibrary::CHILD_PLAY);
    return c && position != nullptr && c->ReposRecordPlay(recordPlay, position->begin, position->end) ? 1 : 0;
}

int32_t RSNetReplayRecordData(RSNetRecordPlayHandle recordPlay)
{
    // The recorder keeps sending from where it is; a replay is a request for more.
    return RSNetReqRecordData(recordPlay);
}

int32_t RSNetReqRecordPlayCtrol(RSNetRecordPlayHandle recordPlay, int32_t)
{
    return RsNetLibrary::Instance().Child(recordPlay, RsNetLibrary::CHILD_PLAY) ? 1 : 0;
}

// Follows the same steps as StartChild but records no start failure, so 0 is all the caller
// learns.
RSNetDownloadHandle RSNetStartDownloadRecord(RSNetConnHandle connection, const RSNetDownloadRecord* record)
{
    auto& library = RsNetLibrary::Instance();
    auto c = library.Connection(connection);
    if (!c || record == nullptr) {
        return 0;
    }
    const uint32_t id = library.NewChildHandle(connection, RsNetLibrary::CHILD_DOWNLOAD);
    if (id == 0) {
        return 0;
    }
    if (!c->StartDownload(id, *record)) {
        library.DropChildHandle(id, RsNetLibrary::CHILD_DOWNLOAD);
        return 0;
    }
    return id;
}

int32_t RSNetStopDownloadRecord(RSNetDownloadHandle* download)
{
    if (download == nullptr || *download == 0 || *download > UINT32_MAX) {
        return 0;
    }
    const uint32_t id = static_cast<uint32_t>(*download);
    auto c = RsNetLibrary::Instance().TakeChild(id, RsNetLibrary::CHILD_DOWNLOAD);
    if (c) {
        c->StopDownload(id);
    }
    return c ? 1 : 0;
}

void RSNetSetTiming(const RSNetTiming* timing)
{
    if (timing != nullptr) {
        RsNetLibrary::Instance().SetTiming(*timing);
    }
}

void RSNetSetSearchPorts(const uint16_t* ports, uint32_t count)
{
    // A count of 0 is passed on as null, so an empty list also restores the default ports.
    RsNetLibrary::Instance().SetSearchPorts(count != 0 ? ports : nullptr, count);
}

int32_t RSNetGetQueueStats(RSNetConnHandle connection, RSNetQueueStats* stats)
{
    auto c = RsNetLibrary::Instance().Connection(connection);
    if (!c || stats == nullptr) {
        return 0;
    }
    c->GetQueueStats(*stats);
    return 1;
}

}  // extern "C"
