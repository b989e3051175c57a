/*
 * Plays a recorder on loopback: one serving thread polls the TCP listener and the optional UDP
 * search socket, accepts connections, raises scheduled alarms and reaps finished clients, while a
 * RecorderSimClient handles each accepted connection. Configuration, faults, logs and the client
 * list are shared under m_mutex, with atomics for counters and a separate mutex for play times. A
 * configuration change ends by replacing an immutable snapshot, which readers can go on using
 * without the lock. Sending to clients, shutting them down and joining them happen on a copied
 * list after m_mutex is released. Start() must come before anything is served, and Stop() joins
 * the serving thread before it closes the sockets.
 */
#include "RecorderSimulator.h"

#include "RecorderSimClient.h"

#include "RsNetWire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <system_error>

namespace recsim {

namespace {

// One flag per channel in configuration order. The record database gets them once, at
// construction.
std::vector<bool> RecordingChannels(const Config& config)
{
    std::vector<bool> recording;
    for (const Channel& c : config.channels) {
        recording.push_back(c.recording);
    }
    return recording;
}

// The hour before the recorder's clock at start: from there on it has recorded without
// a gap, so "the last seconds" hold a record whatever the hour a run starts at.
int64_t GapFreeFrom(const Config& config)
{
    const int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() +
        config.clockOffsetSeconds;
    // Rounds down to the full hour, then goes one hour further back: 7250 gives 7250 - 50 - 3600 =
    // 3600. The double modulo keeps the remainder positive for a clock before 1970: -10 has the
    // remainder 3590 and gives -7200.
    return now - (((now % 3600) + 3600) % 3600) - 3600;
}

// Steady time for the alarm schedule, so that a change of the machine's wall clock neither delays
// an alarm nor brings it early.
int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsMotionLike(uint32_t type)
{
    // Only the low 16 bits are compared, so a type with further bits set above them still counts
    // as its base alarm.
    switch (type & 0xFFFFu) {
    case RSNetAlarmPir:
    case RSNetAlarmMotion:
    case RSNetAlarmIO:
    case RSNetAlarmIntelIpcPea:
    case RSNetAlarmIpcOSC:
    case RSNetAlarmIntelIpcPeaArea:
    case RSNetAlarmIntManage:
        return true;
    default:
        return false;
    }
}

// Copies text into a fixed field of a wire structure, cut to N - 1 characters: "Camera" in a field
// of 4 becomes "Cam" and a zero. strncpy fills the rest of a longer field with zeros, so no stale
// bytes go out.
template <size_t N>
void CopyText(char (&out)[N], const std::string& text)
{
    std::strncpy(out, text.c_str(), N - 1);
    out[N - 1] = 0;
}

}  // namespace

Config Config::Make(int channels, const std::string& login, const std::string& password)
{
    Config config;
    // The client opens a recorder's day by the operator's calendar: a recorder on UTC
    // would have no records "today" for the hours of every night when the two differ.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_gmtoff is the local zone's distance from UTC in seconds, 3600 for UTC+1. It is taken
    // once, so a later daylight-saving change does not move the recorder's clock. If the
    // conversion fails, the configured default offset stays.
    if (localtime_r(&now, &local) != nullptr) {
        config.clockOffsetSeconds = local.tm_gmtoff;
    }
    for (int i = 0; i < channels; ++i) {
        Channel c;
        // Pads to two digits, so the names sort in channel order up to 99: index 8 gives "Camera
        // 09", index 9 gives "Camera 10".
        c.name = std::string("Camera ") + (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
        config.channels.push_back(c);
    }
    Account account;
    account.name = login;
    account.password = password;
    config.accounts.push_back(account);
    return config;
}

// The later initialisers read m_config, not the parameter, which has been moved from by then. This
// relies on m_config being declared before m_records and m_pictures. The picture source's second
// argument is at least 256 and grows past 32 channels: 40 channels give 320.
RecorderSimulator::RecorderSimulator(Config config)
    : m_config(std::move(config)),
      m_records(m_config.recordDays, RecordingChannels(m_config), GapFreeFrom(m_config)),
      m_pictures(m_config.jpegQuality, std::max<size_t>(256, 8 * m_config.channels.size()))
{
    // Until a client stores another one, the device configuration is a zeroed structure that
    // states its own size, kept as raw bytes.
    RSNetDeviceConfig dc{};
    dc.structSize = sizeof(dc);
    m_deviceConfig.assign(reinterpret_cast<uint8_t*>(&dc), reinterpret_cast<uint8_t*>(&dc) + sizeof(dc));
    // No lock is needed here, as no other thread can know the object yet.
    UpdateSnapshotLocked();
}

// The serving thread uses this object's members, so it has to be joined before they are destroyed.
RecorderSimulator::~RecorderSimulator() { Stop(); }

// The caller holds m_mutex. A new copy replaces the pointer instead of changing the old object, so
// a connection still reading the earlier snapshot keeps a consistent one until it lets go.
void RecorderSimulator::UpdateSnapshotLocked() { m_snapshot = std::make_shared<const Config>(m_config); }

std::shared_ptr<const Config> RecorderSimulator::ConfigSnapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_snapshot;
}

Config RecorderSimulator::GetConfig() const { return *ConfigSnapshot(); }

bool RecorderSimulator::OpenListener()
{
    // Non-blocking, so that the accept loop ends when the queue is empty instead of hanging the
    // serving thread.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return false;
    }
    // Lets the same port be bound again while earlier connections on it are still open or winding
    // down, as happens when the refuse fault is cleared.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Once a port is known it is used again, so a listener reopened after a fault or a restart
    // keeps the endpoint that callers already have. Only the first opening uses the configured
    // port, where 0 lets the system choose.
    addr.sin_port = htons(m_port.load() != 0 ? m_port.load() : m_config.port);
    socklen_t len = sizeof(addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 256) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return false;
    }
    // getsockname has filled in the port really bound, which matters when 0 was asked for.
    m_port.store(ntohs(addr.sin_port));
    m_listenFd = fd;
    return true;
}

// The value -1 is what tells ServeLoop that the port is closed. m_listenFd has no lock: it is
// touched by the serving thread, or by Start and Stop while that thread is not running.
void RecorderSimulator::CloseListener()
{
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
    }
}

bool RecorderSimulator::Start()
{
    if (m_running.load()) {
        return true;
    }
    if (!OpenListener()) {
        return false;
    }
    // A negative discovery port turns the search socket off; 0 lets the system pick one, which
    // DiscoveryPort() then reports.
    if (m_config.discoveryPort >= 0) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(m_config.discoveryPort));
        socklen_t len = sizeof(addr);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            if (fd >= 0) {
                ::close(fd);
            }
            CloseListener();
            // Forgets the port just bound, so that the next Start() begins from the configured one
            // again.
            m_port.store(0);
            return false;
        }
        m_udpFd = fd;
        m_discoveryPort.store(ntohs(addr.sin_port));
    }
    m_nextAlarmMs = SteadyMs() + m_config.alarmIntervalMs;
    // Must be set before the thread starts, or ServeLoop could see false and return at once.
    m_running.store(true);
    m_serveThread = std::thread([this] {
        pthread_setname_np(pthread_self(), "recsim-serve");
        ServeLoop();
    });
    return true;
}

void RecorderSimulator::Stop()
{
    // The exchange lets one caller do the work; a second Stop(), or the destructor after it,
    // returns here.
    if (!m_running.exchange(false)) {
        return;
    }
    // The thread polls both sockets, so they are closed only after it has ended. Joining it first
    // also means that no connection can be added while the clients are reaped below.
    if (m_serveThread.joinable()) {
        m_serveThread.join();
    }
    CloseListener();
    if (m_udpFd >= 0) {
        ::close(m_udpFd);
        m_udpFd = -1;
    }
    ReapClients(true);
}

void RecorderSimulator::ServeLoop()
{
    while (m_running.load()) {
        bool refuse;
        uint64_t generation;
        {
            // The fault and its generation are read under one lock, so the generation acknowledged
            // below belongs to the state acted on.
            std::lock_guard<std::mutex> lock(m_mutex);
            refuse = m_faults.refuseConnections;
            generation = m_faultGeneration;
        }
        if (refuse && m_listenFd >= 0) {
            CloseListener();  // connecting now fails at once, as with a recorder that is off
        } else if (!refuse && m_listenFd < 0) {
            // If the port cannot be opened now, m_listenFd stays -1 and the next turn tries again.
            OpenListener();
        }
        {
            // Acknowledged after the port was opened or closed, which wakes a caller waiting in
            // SetFaults. A generation raised since the read above is left for the next turn.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_appliedGeneration = generation;
            m_faultCv.notify_all();
        }
        pollfd fds[2];
        int n = 0;
        if (m_listenFd >= 0) {
            fds[n++] = {m_listenFd, POLLIN, 0};
        }
        if (m_udpFd >= 0) {
            fds[n++] = {m_udpFd, POLLIN, 0};
        }
        // The 20 ms limit bounds how long a stop, a changed fault, a due alarm or a finished
        // client waits to be noticed. With both sockets closed, n is 0 and this is a plain pause.
        const int rc = ::poll(fds, n, 20);
        if (rc > 0) {
            for (int i = 0; i < n; ++i) {
                if (!(fds[i].revents & POLLIN)) {
                    continue;
                }
                // Told apart by descriptor, not by position: with the listener closed, the search
                // socket is in slot 0.
                if (fds[i].fd == m_udpFd) {
                    AnswerSearch();
                    continue;
                }
                // A burst of connections is taken in one go, not one per turn.
                for (int k = 0; k < 64 && Accept(); ++k) {
                }
            }
        }
        ScheduledAlarms();
        ReapClients(false);
    }
}

// Returns true whenever a connection was taken off the queue, even if it was then refused or
// failed, so that the caller's loop goes on to the next one.
bool RecorderSimulator::Accept()
{
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof(one));
    uint32_t cap;
    size_t open = 0;
    {
        // Finished clients that are not reaped yet do not count against the cap. Clients are added
        // on the serving thread alone, so the number cannot grow between this check and the
        // insertion below.
        std::lock_guard<std::mutex> lock(m_mutex);
        cap = m_config.maxConnections;
        for (const auto& c : m_clients) {
            open += c->Finished() ? 0 : 1;
        }
    }
    // A cap of 0 means no limit.
    if (cap != 0 && open >= cap) {
        Refuse(fd);
        return true;
    }
    std::shared_ptr<RecorderSimClient> client;
    try {
        client = std::make_shared<RecorderSimClient>(*this, fd);
    } catch (const std::exception& e) {
        ::close(fd);
        Log(std::string("cannot take a new connection: ") + e.what());
        return true;
    }
    {
        // Listed before its threads start, so that DropConnections or an alarm from another thread
        // can already reach it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clients.push_back(client);
    }
    try {
        client->Start();
    } catch (const std::system_error& e) {
        // Out of threads: this connection goes, the recorder stays.
        ThreadStartFailed("a new connection", e);
        // Taken off the list again, since a client that never started has nothing to serve.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
    }
    return true;
}

void RecorderSimulator::Refuse(int fd)
{
    // fetch_add returns the old value, so adding 1 gives this refusal's own number even if others
    // count at the same time.
    const uint64_t refused = m_refused.fetch_add(1) + 1;
    rsnetwire::Writer w(rsnetwire::MSG_LOGIN_RESULT);
    w.U32(RSNetMsgOverMaxUser).Bytes(nullptr, 0);
    const std::vector<uint8_t>& answer = w.Finish();
    // A new connection's send buffer takes the answer at once; the serving
    // thread never waits for a peer.
    (void)::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    // What the peer sent already (its login) is read away, so that the close
    // ends the connection in order instead of resetting it before the peer
    // has read the answer.
    uint8_t discard[4096];
    // At most four reads of 4096 bytes, none of which waits, so a peer that keeps sending cannot
    // hold up the serving thread.
    for (int i = 0; i < 4 && ::recv(fd, discard, sizeof(discard), MSG_DONTWAIT) > 0; ++i) {
    }
    ::close(fd);
    // Notes the 1st, 1000th, 2000th and so on, so that a flood of connections does not flood the
    // log.
    if (refused == 1 || refused % 1000 == 0) {
        Log("refused a connection past the cap of " + std::to_string(GetConfig().maxConnections) + " ("
            + std::to_string(refused) + " so far)");
    }
}

// The text in `what` completes the logged sentence, as in "cannot start a thread for a new
// connection".
void RecorderSimulator::ThreadStartFailed(const char* what, const std::system_error& error)
{
    m_threadFailures.fetch_add(1);
    Log(std::string("cannot start a thread for ") + what + ", closing it: " + error.what());
}

void RecorderSimulator::CountLoginTimeout()
{
    const uint64_t count = m_loginTimeouts.fetch_add(1) + 1;
    // Thinned out in the same way as the refusals: the first and then each thousandth.
    if (count == 1 || count % 1000 == 0) {
        Log("closed a connection that did not log in within " + std::to_string(GetConfig().loginTimeoutMs) + " ms ("
            + std::to_string(count) + " so far)");
    }
}

void RecorderSimulator::SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logSink = std::move(sink);
}

void RecorderSimulator::SetThreadStarter(ThreadStarter starter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threadStarter = std::move(starter);
}

// Must not be called with m_mutex held, because it takes that lock itself. The sink is copied and
// called after the lock is released, so it may call back into the simulator.
void RecorderSimulator::Log(const std::string& line) const
{
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        sink = m_logSink;
    }
    if (sink) {
        sink(line);
    } else {
        std::fprintf(stderr, "quorel-recorder-sim: %s\n", line.c_str());
    }
}

std::thread RecorderSimulator::StartThread(const char* name, std::function<void()> body)
{
    ThreadStarter starter;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied out so that a starter that is slow, throws or calls back does so without the
        // lock.
        starter = m_threadStarter;
    }
    if (starter) {
        return starter(name, std::move(body));
    }
    // The name is captured as a bare pointer and read on the new thread, so it has to outlive this
    // call, as a string literal does.
    return std::thread([name, body = std::move(body)] {
        pthread_setname_np(pthread_self(), name);
        body();
    });
}

void RecorderSimulator::AnswerSearch()
{
    uint8_t buffer[64];
    sockaddr_in from{};
    socklen_t fromLen = sizeof(from);
    // Called after poll reported data, so this does not normally wait. A longer datagram is cut to
    // 64 bytes; the exact length check below turns away probes of any other size.
    const ssize_t n = ::recvfrom(m_udpFd, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    // Only probes from this machine are answered.
    if (n != static_cast<ssize_t>(rsnetwire::kSearchMagicSize) || from.sin_addr.s_addr != htonl(INADDR_LOOPBACK)
        || std::memcmp(buffer, rsnetwire::kSearchMagic, rsnetwire::kSearchMagicSize) != 0) {
        return;
    }
    // The answer repeats the magic, followed by the raw bytes of the device structure.
    std::vector<uint8_t> answer(rsnetwire::kSearchMagic, rsnetwire::kSearchMagic + rsnetwire::kSearchMagicSize);
    const RSNetFoundDevice device = FoundDevice();
    const auto* p = reinterpret_cast<const uint8_t*>(&device);
    answer.insert(answer.end(), p, p + sizeof(device));
    ::sendto(m_udpFd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
}

void RecorderSimulator::ScheduledAlarms()
{
    uint32_t interval;
    size_t channels;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        interval = m_config.alarmIntervalMs;
        channels = m_config.channels.size();
    }
    // An interval of 0 turns scheduled alarms off; without channels there is nothing to raise one
    // for.
    if (interval == 0 || channels == 0 || SteadyMs() < m_nextAlarmMs) {
        return;
    }
    // Counted from now, not from the time that was due, so a late turn does not set off a burst of
    // alarms to catch up.
    m_nextAlarmMs = SteadyMs() + interval;
    // Motion goes on for one channel after another, and off again a step later.
    const uint32_t channel = (m_alarmStep / 2) % std::min<size_t>(channels, 32);
    // Even steps switch motion on, odd ones off. With two channels, steps 0 to 3 are channel 0 on,
    // 0 off, 1 on, 1 off, and step 4 starts over. The limit of 32 above keeps the shift below
    // within the mask.
    const bool on = m_alarmStep % 2 == 0;
    ++m_alarmStep;
    RaiseAlarm(RSNetAlarmMotion, 1u << channel, on);
}

// Takes the clients off the list under the lock but ends them outside it: a client thread that
// needs m_mutex to finish would otherwise deadlock with the join.
void RecorderSimulator::ReapClients(bool all)
{
    std::vector<std::shared_ptr<RecorderSimClient>> done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            if (all || (*it)->Finished()) {
                done.push_back(*it);
                it = m_clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    // All are told to stop before the first join, so they wind down side by side and not one after
    // another.
    for (auto& c : done) {
        c->Shutdown();
    }
    for (auto& c : done) {
        c->Join();
    }
}

void RecorderSimulator::SetFaults(const Faults& faults)
{
    std::vector<std::shared_ptr<RecorderSimClient>> clients;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_faults = faults;
        // A copy of the flag outside the lock, so that Stalled() can be asked often without taking
        // m_mutex.
        m_stalled.store(faults.stall);
        clients = m_clients;
    }
    for (auto& c : clients) {
        c->Wake();  // a sender resumes or holds at once
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    // Raised after the faults were stored, so a serving turn that reads this generation has seen
    // them too.
    const uint64_t generation = ++m_faultGeneration;
    // The port opens or closes on the serving thread; wait until it did, so
    // that a caller can rely on the fault from now on.
    if (m_running.load()) {
        // Gives up after five seconds. Called on the serving thread itself, for instance from a
        // log sink, it would wait that long for nothing. When the simulator is not running there
        // is no wait, and the first turn after Start() applies the fault.
        m_faultCv.wait_for(lock, std::chrono::seconds(5), [&] { return m_appliedGeneration >= generation; });
    }
}

Faults RecorderSimulator::GetFaults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

// Refusals are used up first, then silences, and holding applies once both counts are 0. With one
// refusal, one silence and holding set, successive queries give 1, 2, 3, 3.
int RecorderSimulator::TakeUserRightsFault()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_faults.refuseUserRights > 0) {
        --m_faults.refuseUserRights;
        return 1;
    }
    if (m_faults.ignoreUserRights > 0) {
        --m_faults.ignoreUserRights;
        return 2;
    }
    return m_faults.holdUserRights ? 3 : 0;
}

bool RecorderSimulator::TakeClockFault()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_faults.refuseClockQueries == 0) {
        return false;
    }
    // Uses up one of the refusals, so queries are answered again once the count reaches 0.
    --m_faults.refuseClockQueries;
    return true;
}

void RecorderSimulator::SetLoginOutcome(const std::string& account, LoginOutcome outcome)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An unknown name changes nothing. Login() hands out a copy of the account, so the new outcome
    // counts from the next login.
    for (Account& a : m_config.accounts) {
        if (a.name == account) {
            a.outcome = outcome;
        }
    }
    UpdateSnapshotLocked();
}

// Replaces an account but never adds one: a name that is not configured is ignored.
void RecorderSimulator::SetAccount(const Account& account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Account& a : m_config.accounts) {
        if (a.name == account.name) {
            a = account;
        }
    }
    UpdateSnapshotLocked();
}

void RecorderSimulator::SetClockOffset(int64_t seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_config.clockOffsetSeconds = seconds;
    // The new offset is in whole seconds, so the fraction left by ReleaseClock goes, and a held
    // clock runs again.
    m_clockOffsetSubUs = 0;
    m_clockHeld = false;
    UpdateSnapshotLocked();
}

namespace {

int64_t UtcNowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// While the clock is held, the configured offset and the snapshot stay as they were, so the
// recorder's time has to be read through Now() or NowUs(). A second call moves the held time.
void RecorderSimulator::HoldClockAt(int64_t us)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clockHeld = true;
    m_clockHeldUs = us;
}

void RecorderSimulator::ReleaseClock()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_clockHeld) {
        return;
    }
    // The offset that makes NowUs() carry on from the held time without a jump.
    const int64_t offsetUs = m_clockHeldUs - UtcNowUs();
    // Rounded down, so that the remainder lies between 0 and 999999 for a negative offset too:
    // -1500000 gives -2 seconds and 500000 microseconds.
    const int64_t seconds = offsetUs >= 0 ? offsetUs / 1000000 : -((-offsetUs + 999999) / 1000000);
    m_config.clockOffsetSeconds = seconds;
    m_clockOffsetSubUs = offsetUs - seconds * 1000000;
    m_clockHeld = false;
    UpdateSnapshotLocked();
}

void RecorderSimulator::DropConnections()
{
    // Only shuts the connections down; the serving thread joins and removes them once they have
    // finished.
    for (auto& c : Clients()) {
        c->Shutdown();
    }
}

void RecorderSimulator::RaiseAlarm(uint32_t type, uint32_t channelMask, bool on)
{
    std::vector<std::shared_ptr<RecorderSimClient>> clients;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The motion bits change before the alarm goes out, so a client that answers it by asking
        // for the channel status finds the new state. Other alarm types leave the configuration
        // alone.
        if (IsMotionLike(type)) {
            // The mask has 32 bits, so channels from 32 on cannot be addressed.
            for (size_t ch = 0; ch < m_config.channels.size() && ch < 32; ++ch) {
                if (channelMask & (1u << ch)) {
                    m_config.channels[ch].motion = on;
                }
            }
            UpdateSnapshotLocked();
        }
        clients = m_clients;
    }
    RSNetAlarmData data{channelMask, on ? 1u : 0u};
    const auto* p = reinterpret_cast<const uint8_t*>(&data);
    const std::vector<uint8_t> bytes(p, p + sizeof(data));
    for (auto& c : clients) {
        c->SendAlarm(type, bytes);
    }
}

std::map<const void*, uint16_t> RecorderSimulator::ConnectionPeerPorts() const
{
    std::map<const void*, uint16_t> out;
    for (const auto& c : Clients()) {
        // The address serves as a name for the connection only. It must not be followed, as the
        // client may be gone by the time the caller looks at it.
        out[c.get()] = c->PeerPort();
    }
    return out;
}

// The copied shared pointers keep the clients alive while a caller works through them without the
// lock, even if they are reaped meanwhile.
std::vector<std::shared_ptr<RecorderSimClient>> RecorderSimulator::Clients() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients;
}

void RecorderSimulator::SendPreviewCode(int channel, uint32_t code)
{
    for (auto& c : Clients()) {
        c->SendPreviewCode(channel, code);
    }
}

void RecorderSimulator::SendRecordPlayCode(int channel, uint32_t code)
{
    for (auto& c : Clients()) {
        c->SendRecordPlayCode(channel, code);
    }
}

void RecorderSimulator::SetChannelRecordState(int channel, uint8_t state, bool motion)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A channel outside the configured range is ignored.
    if (channel >= 0 && channel < static_cast<int>(m_config.channels.size())) {
        m_config.channels[channel].recordState = state;
        m_config.channels[channel].motion = motion;
        UpdateSnapshotLocked();
    }
}

void RecorderSimulator::SetChannelName(int channel, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (channel >= 0 && channel < static_cast<int>(m_config.channels.size())) {
        m_config.channels[channel].name = name;
        UpdateSnapshotLocked();
    }
}

std::vector<PtzEntry> RecorderSimulator::PtzLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ptzLog;
}

std::vector<RightsRefusal> RecorderSimulator::RightsRefusals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rightsRefusals;
}

size_t RecorderSimulator::LoggedInCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loggedIn;
}

size_t RecorderSimulator::ConnectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto& c : m_clients) {
        // A finished client may stay listed until the next reaping, so it is left out of the
        // count.
        n += c->Finished() ? 0 : 1;
    }
    return n;
}

std::vector<uint8_t> RecorderSimulator::DeviceConfig() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceConfig;
}

int64_t RecorderSimulator::NowUs() const
{
    const int64_t utcUs = UtcNowUs();
    std::lock_guard<std::mutex> lock(m_mutex);
    // A held clock overrides the offset entirely.
    if (m_clockHeld) {
        return m_clockHeldUs;
    }
    return utcUs + m_config.clockOffsetSeconds * 1000000 + m_clockOffsetSubUs;
}

int64_t RecorderSimulator::Now() const
{
    const int64_t us = NowUs();
    // Rounds down before 1970 as well: -1 microsecond belongs to second -1, where plain division
    // would give 0.
    return us >= 0 ? us / 1000000 : (us - 999999) / 1000000;
}

RSNetDeviceInfo RecorderSimulator::DeviceInfo() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    RSNetDeviceInfo info{};
    // The low four bits of the device type go into bits 8 to 11: 3 becomes 0x300.
    info.typeWord = static_cast<uint32_t>(m_config.deviceType & 0x0F) << 8;
    CopyText(info.deviceText, m_config.deviceText);
    CopyText(info.model, m_config.model);
    CopyText(info.mac, m_config.mac);
    // Capped, because 256 channels would wrap to 0 in the one-byte field.
    info.channelCount = static_cast<uint8_t>(std::min<size_t>(m_config.channels.size(), 255));
    info.extraFlags = m_config.extraFlags;
    info.deviceFlags = m_config.deviceFlags;
    info.speedControlKind = m_config.speedControlKind;
    info.supportsDeviceConfig = m_config.supportsDeviceConfig ? 1 : 0;
    return info;
}

RSNetFoundDevice RecorderSimulator::FoundDevice() const
{
    RSNetFoundDevice device{};
    CopyText(device.ip, "127.0.0.1");
    // The port really bound, which differs from the configured one when that is 0.
    device.port = m_port.load();
    std::lock_guard<std::mutex> lock(m_mutex);
    CopyText(device.name, m_config.name);
    CopyText(device.mac, m_config.mac);
    CopyText(device.p2pId, m_config.p2pId);
    return device;
}

// The first account of that name decides. Its preset outcome comes before the password check, so
// even the right password can be refused. `account` is written only on success.
uint32_t RecorderSimulator::Login(const std::string& name, const std::string& password, Account& account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Account& a : m_config.accounts) {
        if (a.name != name) {
            continue;
        }
        switch (a.outcome) {
        case LOGIN_OUTCOME_WRONG_PASSWORD:
            return RSNetMsgLoginPasswordError;
        case LOGIN_OUTCOME_NO_RIGHT:
            return RSNetMsgLoginNoRight;
        case LOGIN_OUTCOME_MAX_USERS:
            return RSNetMsgOverMaxUser;
        case LOGIN_OUTCOME_FAIL:
            return RSNetMsgLoginFail;
        case LOGIN_OUTCOME_SUCCESS:
            break;
        }
        if (a.password != password) {
            return RSNetMsgLoginPasswordError;
        }
        // Checked after the password, so a wrong password is reported as such even when the
        // recorder is full. A limit of 0 means none.
        if (m_config.maxUsers != 0 && m_loggedIn >= m_config.maxUsers) {
            return RSNetMsgOverMaxUser;
        }
        // Takes a place that a matching Logout() has to give back, or the limit would be reached
        // too early.
        ++m_loggedIn;
        account = a;
        return RSNetMsgLoginSuccess;
    }
    return RSNetMsgLoginFail;
}

void RecorderSimulator::Logout()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The count is unsigned and would wrap to a huge number below 0.
    if (m_loggedIn > 0) {
        --m_loggedIn;
    }
}

Jpeg RecorderSimulator::Picture(int channel, const std::string& name, uint16_t width, uint16_t height, int64_t second)
{
    const std::shared_ptr<const Config> config = ConfigSnapshot();
    // A channel outside the configuration counts as not fisheye, so the lookup never leaves the
    // list.
    const bool fisheye =
        channel >= 0 && size_t(channel) < config->channels.size() && config->channels[size_t(channel)].fisheye;
    return m_pictures.Picture(channel, name, width, height, second, fisheye);
}

Jpeg RecorderSimulator::RecordedPicture(int channel, const std::string& name, uint16_t width, uint16_t height,
                                        int64_t second)
{
    const std::shared_ptr<const Config> config = ConfigSnapshot();
    // A fisheye channel gives the same picture from its records as live; the other channels use
    // the source's separate recorded form.
    if (channel >= 0 && size_t(channel) < config->channels.size() && config->channels[size_t(channel)].fisheye) {
        return m_pictures.Picture(channel, name, width, height, second, true);
    }
    return m_pictures.Recorded(channel, name, width, height, second);
}

std::vector<uint8_t> RecorderSimulator::ChannelStatusMessage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    RSNetChannelStatus status{};
    status.structSize = sizeof(status);
    status.channelCount = static_cast<uint32_t>(m_config.channels.size());
    // channelCount above states the full number, but the record states stop at 64 channels and the
    // masks at 32, where a further shift would be undefined. Channel 2 in motion sets motionMask
    // to 0x4.
    for (size_t ch = 0; ch < m_config.channels.size() && ch < 64; ++ch) {
        const Channel& c = m_config.channels[ch];
        if (ch < 32) {
            status.playbackMask |= c.recording ? (1u << ch) : 0u;
            status.motionMask |= c.motion ? (1u << ch) : 0u;
            // The reverse of the configured flag: a set bit means that no live picture is
            // available.
            status.liveUnavailableMask |= c.liveAvailable ? 0u : (1u << ch);
        }
        status.recordState[ch] = c.recordState;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(&status);
    return std::vector<uint8_t>(p, p + sizeof(status));
}

std::vector<uint8_t> RecorderSimulator::ChannelInfoMessage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    RSNetChannelInfoHeader head{};
    // The header states the size and number of the entries that follow it back to back. Unlike the
    // status message, this one has an entry for every configured channel.
    head.entrySize = sizeof(RSNetChannelInfoEntry);
    head.entryCount = static_cast<uint32_t>(m_config.channels.size());
    std::vector<uint8_t> out(reinterpret_cast<uint8_t*>(&head), reinterpret_cast<uint8_t*>(&head) + sizeof(head));
    for (size_t ch = 0; ch < m_config.channels.size(); ++ch) {
        const Channel& c = m_config.channels[ch];
        RSNetChannelInfoEntry e{};
        e.channel = static_cast<uint32_t>(ch);
        CopyText(e.name, c.name);
        e.state = c.active ? 2 : 0;
        e.liveUnavailable = c.liveAvailable ? 0 : 1;
        e.flags = (c.audio ? RSNET_CHANNEL_FLAG_AUDIO : 0u) | (c.subStream ? RSNET_CHANNEL_FLAG_SUB : 0u)
            | (c.mobileStream ? RSNET_CHANNEL_FLAG_MOBILE : 0u) | (c.fisheye ? RSNET_CHANNEL_FLAG_FISHEYE : 0u);
        const auto* p = reinterpret_cast<const uint8_t*>(&e);
        out.insert(out.end(), p, p + sizeof(e));
    }
    return out;
}

void RecorderSimulator::AddPtz(const PtzEntry& entry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ptzLog.push_back(entry);
}

void RecorderSimulator::AddRightsRefusal(const RightsRefusal& refusal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rightsRefusals.push_back(refusal);
}

void RecorderSimulator::StoreDeviceConfig(const std::vector<uint8_t>& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_deviceConfig = data;
}

void RecorderSimulator::CountSent(uint64_t frames, uint64_t bytes, uint64_t downloadBytes)
{
    // Three separate counters: a reader between two of these lines can see the frames counted but
    // not yet their bytes.
    m_framesSent.fetch_add(frames);
    m_bytesSent.fetch_add(bytes);
    m_downloadBytesSent.fetch_add(downloadBytes);
}

void RecorderSimulator::NotePlayed(int channel, int64_t second, int64_t now)
{
    const int64_t day = RecorderRecordDatabase::DayStart(second);
    std::lock_guard<std::mutex> lock(m_playedMutex);
    auto it = m_lastPlayedOfDay.find({channel, day});
    if (it != m_lastPlayedOfDay.end()) {
        // The later time wins, so a recorder clock set back does not lower what was noted before.
        it->second = std::max(it->second, now);
        return;
    }
    // Days gone from the records are kept for as long again as the records reach back,
    // for what a test still judges; older ones go.
    const int64_t firstDay = m_records.FirstDay(now);
    // With today as day 100 and records back to day 90, this is 90 - 10 - 1 = day 79; entries of
    // earlier days are dropped. The pruning runs only when a channel's day is noted for the first
    // time, so further pictures of that day cost one lookup.
    const int64_t kept = firstDay - (RecorderRecordDatabase::DayStart(now) - firstDay) - 86400;
    for (auto old = m_lastPlayedOfDay.begin(); old != m_lastPlayedOfDay.end();) {
        old = old->first.second < kept ? m_lastPlayedOfDay.erase(old) : std::next(old);
    }
    m_lastPlayedOfDay.emplace(std::make_pair(channel, day), now);
}

bool RecorderSimulator::LastPlayedOfDay(int channel, int64_t dayStart, int64_t& at) const
{
    std::lock_guard<std::mutex> lock(m_playedMutex);
    // Brought to the start of its day, as NotePlayed does with its key, so any second of the day
    // finds the entry. `at` stays untouched when there is none.
    const auto it = m_lastPlayedOfDay.find({channel, RecorderRecordDatabase::DayStart(dayStart)});
    if (it == m_lastPlayedOfDay.end()) {
        return false;
    }
    at = it->second;
    return true;
}

}  // namespace recsim
