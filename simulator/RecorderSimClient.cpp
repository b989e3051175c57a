/*
 * Serves one client's connection to the simulated recorder. A reader thread takes the messages and
 * Handle answers them or turns them into entries for live previews, record plays and downloads;
 * after login a sender thread goes round these entries and sends what is due. m_mutex guards the
 * entries and the lists of held requests, and m_changed with m_cv tells the sender to look again.
 * While a fault holds requests back, they wait in those lists until the sender finds the fault
 * cleared. A further thread carries the bytes when the link is made slow, and setting m_closing
 * makes all of them leave their loops.
 */
#include "RecorderSimClient.h"

#include "RecorderSimulator.h"

#include "RsFrameFormat.h"
#include "RsNetWire.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace rsnetwire;

namespace recsim {

namespace {

// A time the client sends is taken within these years: a recorder holds
// nothing outside them, and a far-off year must not make an answer costly.
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 2100;

// Limits on what a play or a download adds in one round of SendLoop. The round collects its
// messages under m_mutex, so the limits also bound how long the reader waits for that lock, and
// let the streams take turns.
constexpr uint32_t kPlayFramesPerRound = 10;
constexpr uint32_t kDownloadPicturesPerRound = 2;
// Before login only a login is expected, two short texts: a longer message
// is not read at all.
constexpr uint32_t kMaxMessageBeforeLogin = 4096;
// Requests beyond these two limits are dropped without an answer, so a client that keeps asking
// while the fault lasts cannot make the lists grow.
constexpr size_t kMaxHeldUserRights = 16;
// A client asks a day's records of each line, and again when its wait runs out.
constexpr size_t kMaxHeldRecordQueries = 64;

using Clock = RsNetSocket::Clock;

}  // namespace

// Years up to 99 count from 2000, so 24 becomes 2024, and the result is then clamped: 1960 becomes
// 1970. timegm reads the fields as UTC and carries over what is out of range, so 31 April gives 1
// May. The month is not checked here.
int64_t RecorderSimClient::FromSdkTime(const RSNetDateTime& t)
{
    std::tm tm{};
    tm.tm_year = std::clamp(t.year <= 99 ? t.year + 2000 : static_cast<int>(t.year), kFirstYear, kLastYear) - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    return static_cast<int64_t>(timegm(&tm));
}

RSNetDateTime RecorderSimClient::ToSdkTime(int64_t seconds)
{
    const std::time_t tt = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // The re-entrant form, since both the reader and the sender come here: the sender answers held
    // record queries through Handle.
    gmtime_r(&tt, &tm);
    RSNetDateTime t{};
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint8_t>(tm.tm_mon + 1);
    t.day = static_cast<uint8_t>(tm.tm_mday);
    t.hour = static_cast<uint8_t>(tm.tm_hour);
    t.minute = static_cast<uint8_t>(tm.tm_min);
    t.second = static_cast<uint8_t>(tm.tm_sec);
    return t;
}

RecorderSimClient::RecorderSimClient(RecorderSimulator& simulator, int fd)
    : m_sim(simulator), m_socket(fd), m_acceptedAt(Clock::now())
{
    // Only an IPv4 peer sets the port; otherwise m_peerPort keeps the value it started with.
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET) {
        m_peerPort = ntohs(peer.sin_port);
    }
}

RecorderSimClient::~RecorderSimClient()
{
    // Join alone could wait without end for a thread that is blocked in the socket or on a
    // condition variable, so the connection is closed first.
    Shutdown();
    Join();
}

void RecorderSimClient::Start()
{
    // An exception from StartThread goes on to the caller here, unlike in StartSender, which
    // reports it and returns false so that the login can be undone.
    m_reader = m_sim.StartThread("recsim-read", [this] { ReadLoop(); });
}

bool RecorderSimClient::StartSender()
{
    try {
        m_sender = m_sim.StartThread("recsim-send", [this] { SendLoop(); });
        return true;
    } catch (const std::system_error& e) {
        m_sim.ThreadStartFailed("a logged-in connection", e);
        return false;
    }
}

void RecorderSimClient::Shutdown()
{
    // The flag comes first: a thread that one of the next calls wakes tests it and must find it
    // set. Calling this again does no harm, which the code relies on: the reader calls it as it
    // ends and the destructor calls it once more.
    m_closing.store(true);
    m_socket.Shutdown();
    Wake();
    WakeLink();
}

void RecorderSimClient::WakeLink()
{
    // m_closing is set without this lock. Taking it before notifying closes the moment in which a
    // waiter has tested the flag but is not yet asleep, and would miss the call. The same holds
    // for m_mutex in Wake, so neither may be called by a thread that already has the lock in
    // question.
    std::lock_guard<std::mutex> lock(m_linkMutex);
    m_linkCv.notify_all();
}

void RecorderSimClient::Wake()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changed = true;
    m_cv.notify_all();
}

void RecorderSimClient::Join()
{
    // The order follows who starts whom. Only the reader starts the sender, so once it is joined
    // m_sender no longer changes; the linker can be started by a send from either of them and
    // therefore comes last.
    if (m_reader.joinable()) {
        m_reader.join();
    }
    if (m_sender.joinable()) {
        m_sender.join();
    }
    if (m_linker.joinable()) {
        m_linker.join();
    }
}

bool RecorderSimClient::Send(std::vector<uint8_t>& message)
{
    const RsNetSocket::Piece whole{message.data(), message.size()};
    return SendPieces(&whole, 1);
}

bool RecorderSimClient::SendPieces(const RsNetSocket::Piece* pieces, size_t count)
{
    // True means that the link took charge of the message, even if it was dropped because the
    // connection is closing; the flag then gives the caller the real answer.
    if (SendThroughLink(pieces, count)) {
        return !m_closing.load();
    }
    if (!m_socket.SendPieces(pieces, count)) {
        // The peer went: nothing more is sent, but what it sent before it went
        // (a stop, a logout) is still read; the reader ends at the close.
        m_closing.store(true);
        Wake();
        WakeLink();
        return false;
    }
    return true;
}

bool RecorderSimClient::SendThroughLink(const RsNetSocket::Piece* pieces, size_t count)
{
    // Returns false when the message should go straight to the socket, and true when the link has
    // taken it over, which does not mean that it has been sent.
    const Faults faults = m_sim.GetFaults();
    std::unique_lock<std::mutex> lock(m_linkMutex);
    // Clearing the rate does not end the detour at once. As long as earlier bytes wait or are
    // under way, later messages queue behind them; sent directly they would overtake them, or land
    // in the middle of a message carried in part.
    if (faults.linkBytesPerSecond == 0 && m_link.empty() && !m_linkCarrying) {
        return false;
    }
    if (!m_linkStarted) {
        try {
            m_linker = m_sim.StartThread("recsim-link", [this] { LinkLoop(); });
        } catch (const std::system_error& e) {
            m_sim.ThreadStartFailed("a slow link", e);
            // Without a thread to empty the queue nothing may be put in it, so the message goes
            // out at full speed instead.
            return false;
        }
        m_linkStarted = true;
    }
    // A sender waits while the buffers are full, as a socket's would make it.
    const size_t buffer = std::max<uint32_t>(1, faults.linkBufferBytes);
    // The level is tested before the message is added, so a message longer than the buffer still
    // gets through whole: with a buffer of 1000 and 999 bytes waiting, one of 5000 is taken and
    // makes 5999.
    m_linkCv.wait(lock, [&] { return m_closing.load() || m_linkBytes < buffer; });
    if (m_closing.load()) {
        return true;
    }
    // Copied, because the caller's buffers may be gone or reused by the time the link gets to
    // them. All pieces go into one entry, so messages from different threads do not mix.
    std::vector<uint8_t> bytes;
    for (size_t n = 0; n < count; ++n) {
        const auto* p = static_cast<const uint8_t*>(pieces[n].data);
        bytes.insert(bytes.end(), p, p + pieces[n].size);
    }
    m_linkBytes += bytes.size();
    m_link.push_back(std::move(bytes));
    m_linkCv.notify_all();
    return true;
}

void RecorderSimClient::LinkLoop()
{
    // The link carries a slice of its rate at a time, so that the client sees
    // the bytes come steadily rather than in bursts of a second.
    constexpr int kSlicesPerSecond = 50;
    // Takes a slice from the front of the queue, sends it without the lock, removes it and then
    // waits until the rate allows the next. m_linkOffset says how much of the front buffer has
    // already gone.
    std::unique_lock<std::mutex> lock(m_linkMutex);
    while (!m_closing.load()) {
        if (m_link.empty()) {
            m_linkCv.wait(lock, [this] { return m_closing.load() || !m_link.empty(); });
            continue;
        }
        lock.unlock();
        // The rate is read afresh for each slice, so a changed fault takes effect within the
        // current transfer. Senders may append while the lock is open, but the queue cannot become
        // empty, as only this thread removes from it.
        const uint32_t rate = m_sim.GetFaults().linkBytesPerSecond;
        lock.lock();
        std::vector<RsNetSocket::Piece> pieces;
        size_t taken = 0;
        // At 100000 bytes per second a slice is 2000 bytes. Rates below 50 would give 0 and carry
        // nothing, hence the 1. A rate of 0 means that the limit is gone, and everything waiting
        // goes at once.
        const size_t slice = rate == 0 ? m_linkBytes : std::max<size_t>(1, rate / kSlicesPerSecond);
        size_t offset = m_linkOffset;
        // The slice can span several buffers. With 1500 and 3000 bytes waiting and a slice of
        // 2000, it takes 1500 and 500; the offset applies to the first buffer only and is
        // therefore cleared after it.
        for (auto it = m_link.begin(); it != m_link.end() && taken < slice; ++it) {
            const size_t take = std::min(it->size() - offset, slice - taken);
            pieces.push_back({it->data() + offset, take});
            taken += take;
            offset = 0;
        }
        m_linkCarrying = true;
        // Taken before the send, so the time the socket needs counts towards the slice's share and
        // is not added to it.
        const auto started = Clock::now();
        lock.unlock();
        // The buffers taken from stay where they are: only this thread removes them.
        const bool sent = m_socket.SendPieces(pieces.data(), pieces.size());
        lock.lock();
        m_linkCarrying = false;
        // Removes what was sent: buffers used up are dropped, and one used in part stays at the
        // front with its offset moved on. In the example of 1500 and 3000 bytes, the second stays
        // with an offset of 500.
        for (size_t left = taken; left > 0;) {
            const size_t take = std::min(m_link.front().size() - m_linkOffset, left);
            left -= take;
            m_linkOffset += take;
            if (m_linkOffset == m_link.front().size()) {
                m_link.pop_front();
                m_linkOffset = 0;
            }
        }
        // Lowered only now, so bytes being sent still count as buffered and keep waiting senders
        // back.
        m_linkBytes -= taken;
        m_linkCv.notify_all();
        if (!sent) {
            // Wake takes m_mutex. The link's lock is released first, so that this thread does not
            // hold both and cannot lock up against one taking them the other way round.
            lock.unlock();
            m_closing.store(true);
            Wake();
            lock.lock();
            break;
        }
        if (rate != 0) {
            // The time this slice takes at the set rate: 2000 bytes at 100000 per second give 20
            // ms. The 64-bit product keeps large slices from overflowing. Only closing ends the
            // wait early; new messages do not.
            const auto next = started + std::chrono::microseconds(uint64_t(taken) * 1000000 / rate);
            m_linkCv.wait_until(lock, next, [this] { return m_closing.load(); });
        }
    }
    // Senders may still be waiting for room that no one will make now; they wake, see m_closing
    // and give up.
    m_linkCv.notify_all();
}

void RecorderSimClient::SendAlarm(uint32_t type, const std::vector<uint8_t>& data)
{
    // Dropped, not kept for later: a client that has not logged in, or one whose recorder is
    // stalled, does not get this alarm afterwards.
    if (!m_loggedIn.load() || m_sim.Stalled()) {
        return;
    }
    Writer w(MSG_ALARM);
    w.U32(type).Bytes(data.data(), data.size());
    Send(w.Finish());
}

template <class Stream, class After>
void RecorderSimClient::SendStatusCode(std::map<uint32_t, Stream>& streams, uint16_t type, int channel, uint32_t code,
                                       After after)
{
    // Tells the client a code for each of its streams on one channel. `after` is called for each
    // such stream with m_mutex held, so it must not take that lock; when it returns true the
    // stream is removed.
    if (!m_loggedIn.load() || m_sim.Stalled()) {
        return;
    }
    std::vector<std::vector<uint8_t>> out;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = streams.begin(); it != streams.end();) {
            if (it->second.channel != channel) {
                ++it;
                continue;
            }
            Writer w(type);
            w.U32(it->first).U32(code);
            out.push_back(std::move(w.Finish()));
            it = after(it->first, it->second) ? streams.erase(it) : std::next(it);
        }
    }
    // Sent after the lock is released. A send can block on a slow link, which would hold up the
    // reader and the sender, and a failed one calls Wake, which takes m_mutex itself and would
    // deadlock.
    for (auto& message : out) {
        Send(message);
    }
}

void RecorderSimClient::SendPreviewCode(int channel, uint32_t code)
{
    SendStatusCode(m_live, MSG_PREVIEW_STATUS, channel, code, [&](uint32_t id, Live&) {
        // Only the close code ends the preview here: it is noted as ended by the recorder and
        // removed, so the sender makes no more pictures for it. Other codes are passed on and the
        // preview runs on.
        if (code != RSNetMsgPreviewCloseSuccess) {
            return false;
        }
        m_sim.m_previews.Closed(this, id, STREAM_END_RECORDER);
        return true;
    });
}

void RecorderSimClient::SendRecordPlayCode(int channel, uint32_t code)
{
    SendStatusCode(m_plays, MSG_PLAY_STATUS, channel, code, [code](uint32_t, Play& play) {
        // A stream that failed sends nothing more; the client still stops it.
        play.finished = play.finished || code == RSNetMsgRecordPlayOpenStreamFail;
        return false;
    });
}

void RecorderSimClient::Reply(uint32_t request, bool ok, const std::vector<uint8_t>& result, uint32_t entrySize,
                              const std::vector<uint8_t>& entries)
{
    Writer w(MSG_REPLY);
    w.U32(request).U32(ok ? 1 : 0).Bytes(result.data(), result.size()).U32(entrySize).Bytes(entries.data(),
                                                                                             entries.size());
    Send(w.Finish());
}

void RecorderSimClient::ReplyUserRights(uint32_t request)
{
    // The snapshot is kept for the whole answer, so the count in the head and the entries come
    // from the same accounts even if the configuration is replaced meanwhile. Both the reader and,
    // for held requests, the sender come here.
    const auto configPtr = m_sim.ConfigSnapshot();
    RSNetUserRightsResult head{};
    head.structSize = sizeof(head);
    head.entryCount = static_cast<uint32_t>(configPtr->accounts.size());
    const std::vector<uint8_t> result(reinterpret_cast<uint8_t*>(&head), reinterpret_cast<uint8_t*>(&head) + sizeof(head));
    std::vector<uint8_t> entries;
    for (const Account& a : configPtr->accounts) {
        RSNetUserRightsEntry e{};
        // The entry starts zeroed and at most size - 1 characters are copied, so a name that is
        // too long is cut and still ends with a zero.
        std::strncpy(e.userName, a.name.c_str(), sizeof(e.userName) - 1);
        e.liveChannels = a.liveChannels;
        e.playbackChannels = a.playbackChannels;
        e.exportChannels = a.exportChannels;
        e.ptzChannels = a.ptzChannels;
        e.liveRight = a.liveRight;
        e.playbackRight = a.playbackRight;
        e.exportRight = a.exportRight;
        e.ptzRight = a.ptzRight;
        const auto* p = reinterpret_cast<const uint8_t*>(&e);
        entries.insert(entries.end(), p, p + sizeof(e));
    }
    Reply(request, true, result, sizeof(RSNetUserRightsEntry), entries);
}

void RecorderSimClient::ReadLoop()
{
    const uint32_t loginTimeoutMs = m_sim.ConfigSnapshot()->loginTimeoutMs;
    // Counted from the moment the connection was accepted, and a fixed point in time: messages or
    // single bytes that arrive before login do not extend it. A timeout of 0 switches the limit
    // off.
    const Clock::time_point loginDeadline = m_acceptedAt + std::chrono::milliseconds(loginTimeoutMs);
    uint16_t type = 0;
    std::vector<uint8_t> body;
    for (;;) {
        // Read anew for each message, because the login that Handle has just processed lifts both
        // the deadline and the small size limit.
        const bool loggedIn = m_loggedIn.load();
        const auto result = m_socket.ReceiveBefore(type, body, loggedIn || loginTimeoutMs == 0 ? nullptr : &loginDeadline,
                                                   loggedIn ? kMaxMessage : kMaxMessageBeforeLogin);
        if (result == RsNetSocket::RECEIVE_TIMED_OUT) {
            m_sim.CountLoginTimeout();
        }
        if (result != RsNetSocket::RECEIVE_MESSAGE) {
            break;
        }
        if (m_sim.Stalled()) {
            continue;  // a stalled recorder reads and forgets
        }
        Handle(type, body);
    }
    Shutdown();
    // The exchange makes sure that a login is given back once. After a login whose sender could
    // not start, Handle has already cleared the flag and logged out, and nothing is done here.
    if (m_loggedIn.exchange(false)) {
        m_sim.Logout();
    }
    {
        // Held starts go with their connection, never answered.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sim.m_previewStartsHeld.fetch_sub(m_heldPreviewStarts.size());
        m_heldPreviewStarts.clear();
        m_sim.m_playStartsHeld.fetch_sub(m_heldPlayStarts.size());
        m_heldPlayStarts.clear();
    }
    // Must follow the locked block above. m_closing is set by then, and StartPreview and
    // StartRecordPlay test it under m_mutex before they note a stream down: they have either done
    // so already, and it is closed here, or they give up.
    m_sim.m_previews.ClosedAll(this);
    m_sim.m_recordPlays.ClosedAll(this);
    // Set last, after this thread's final use of the simulator's reports.
    m_finished.store(true);
}

void RecorderSimClient::Handle(uint16_t type, const std::vector<uint8_t>& body)
{
    // Runs on the reader, and on the sender too for record queries that were held. What both can
    // reach, such as the stream maps and the held lists, is therefore touched under m_mutex only.
    Reader r(body.data(), body.size());
    const auto configPtr = m_sim.ConfigSnapshot();
    const Config& config = *configPtr;
    const Faults faults = m_sim.GetFaults();
    const int channels = static_cast<int>(config.channels.size());

    if (faults.answerDelayMs != 0 && (type == MSG_LOGIN || type == MSG_QUERY_PARAM)) {
        // The link is slow, not the recorder: its keep-alives go on meanwhile.
        std::unique_lock<std::mutex> lock(m_mutex);
        // The lock is released while waiting, so the sender carries on. The condition looks at
        // m_closing alone, so a wake meant for the sender does not shorten the delay, while
        // closing ends it at once.
        m_cv.wait_for(lock, std::chrono::milliseconds(faults.answerDelayMs), [this] { return m_closing.load(); });
    }
    if (type == MSG_LOGIN) {
        const std::string login = r.Text();
        const std::string password = r.Text();
        Account account;
        // A second login on the same connection is refused without asking the simulator, so the
        // login count is not raised twice; the connection stays open, unlike after a failed first
        // login.
        const uint32_t code = m_loggedIn.load() ? static_cast<uint32_t>(RSNetMsgLoginUserLogined) : m_sim.Login(login, password, account);
        Writer w(MSG_LOGIN_RESULT);
        w.U32(code);
        if (code == RSNetMsgLoginSuccess) {
            // The account is stored before the flag is set and before the sender exists, so
            // whoever sees the login sees its rights too.
            m_account = account;
            m_loggedIn.store(true);
            // Started before the result is sent, so a client is not told of a success that has no
            // sender behind it. On failure the flag is cleared along with the logout, which keeps
            // ReadLoop from logging out again, and the connection closes without an answer.
            if (!StartSender()) {
                m_loggedIn.store(false);
                m_sim.Logout();
                Shutdown();
                return;
            }
            const RSNetDeviceInfo info = m_sim.DeviceInfo();
            w.Bytes(&info, sizeof(info));
            Send(w.Finish());
        } else {
            w.Bytes(nullptr, 0);
            Send(w.Finish());
            if (!m_loggedIn.load()) {
                Shutdown();  // a refused login ends the connection
            }
        }
        return;
    }
    if (!m_loggedIn.load()) {
        const uint32_t request = r.U32();
        // These messages carry no request number: their first word is a code or a stream's id.
        // Answering them would look like the reply to some other request, so they are passed over,
        // while the rest are refused.
        if (type != MSG_SIMPLE_CMD && type != MSG_PREVIEW_STOP && type != MSG_PLAY_MORE && type != MSG_PLAY_STOP
            && type != MSG_PLAY_REPOS && type != MSG_DOWNLOAD_STOP) {
            Reply(request, false);
        }
        return;
    }

    switch (type) {
    case MSG_QUERY_PARAM: {
        const uint32_t request = r.U32();
        const uint32_t kind = r.U32();
        std::vector<uint8_t> result;
        if (kind == RSNET_PARAM_502) {
            RSNetParam502 p{};
            p.structSize = sizeof(p);
            result.assign(reinterpret_cast<uint8_t*>(&p), reinterpret_cast<uint8_t*>(&p) + sizeof(p));
        } else if (kind == RSNET_PARAM_USER_RIGHTS) {
            // 1 refuses the request, 2 leaves it without any answer, 3 holds it for the sender,
            // and other values answer it normally.
            const int fault = m_sim.TakeUserRightsFault();
            if (fault == 1) {
                Reply(request, false);
                return;
            }
            if (fault == 2) {
                return;
            }
            if (fault == 3) {
                // The sender answers them once the fault is cleared; a client asks a
                // few times a login at most, so a handful is all that is kept.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_heldUserRights.size() < kMaxHeldUserRights) {
                    m_heldUserRights.push_back(request);
                    m_sim.CountHeldUserRights();
                }
                return;
            }
            ReplyUserRights(request);
            return;
        } else if (kind == RSNET_PARAM_GENERAL_INFO) {
            if (m_sim.TakeClockFault()) {
                Reply(request, false);
                return;
            }
            RSNetGeneralInfo g{};
            g.StructSize = sizeof(g);
            g.now = ToSdkTime(m_sim.Now());
            result.assign(reinterpret_cast<uint8_t*>(&g), reinterpret_cast<uint8_t*>(&g) + sizeof(g));
        } else if (kind == RSNET_PARAM_DEVICE_CONFIG && config.supportsDeviceConfig) {
            result = m_sim.DeviceConfig();
        } else {
            Reply(request, false);
            return;
        }
        Reply(request, true, result);
        return;
    }
    case MSG_SET_PARAM: {
        const uint32_t request = r.U32();
        const uint32_t kind = r.U32();
        std::vector<uint8_t> data = r.Block();
        // The block must have exactly the size of the structure, since it is stored as it came and
        // given out again as bytes by a later query.
        const bool ok = kind == RSNET_PARAM_DEVICE_CONFIG && config.supportsDeviceConfig
            && data.size() == sizeof(RSNetDeviceConfig) && !r.Failed();
        if (ok) {
            m_sim.StoreDeviceConfig(data);
        }
        Reply(request, ok);
        return;
    }
    case MSG_SIMPLE_CMD: {
        const uint32_t mainCode = r.U32();
        const uint32_t sub = r.U32();
        // Noted before the codes are looked at, so commands that get no answer appear in the list
        // as well.
        m_sim.m_statusCommands.Add(this, mainCode, sub);
        if (mainCode != RSNET_CMD_MAIN_STATUS) {
            return;
        }
        if (sub == RSNET_CMD_SUB_CHANNEL_STATUS) {
            if (faults.holdChannelStatus) {
                // The sender looks at the fault on each round and sends it once cleared.
                m_channelStatusHeld.store(true);
                m_sim.CountHeldChannelStatus();
                Wake();
            } else {
                SendAlarm(RSNetAlarmChannelStatus, m_sim.ChannelStatusMessage());
            }
        } else if (sub == RSNET_CMD_SUB_CHANNEL_INFO) {
            if (faults.holdChannelReports) {
                // The sender looks at the fault on each round and sends it once cleared.
                m_channelReportHeld.store(true);
                m_sim.CountHeldChannelReport();
                Wake();
            } else {
                SendAlarm(RSNetAlarmChannelInfo, m_sim.ChannelInfoMessage());
            }
        }
        return;  // 612 and 613 are taken without an answer
    }
    case MSG_PTZ: {
        const uint32_t request = r.U32();
        PtzEntry entry;
        entry.command = r.U32();
        for (uint32_t& w : entry.words) {
            w = r.U32();
        }
        // The first word is the channel. Permitted stands last because it records a refusal: a
        // malformed message or a channel beyond the last one fails earlier and leaves no entry
        // there.
        const bool ok = !r.Failed() && static_cast<int>(entry.words[0]) < channels
            && Permitted(RIGHT_PTZ, static_cast<int>(entry.words[0]));
        if (ok) {
            m_sim.AddPtz(entry);
        }
        Reply(request, ok);
        return;
    }
    case MSG_PREVIEW_START: {
        PreviewStart start;
        start.request = r.U32();
        start.id = r.U32();
        start.channel = r.I32();
        start.stream = r.U8();
        const int channel = start.channel;
        const int stream = start.stream;
        // The range is settled before the channel is used as an index below. Permitted again comes
        // at the end, so a stream the channel does not offer is not reported as a missing right.
        bool ok = !r.Failed() && !faults.refusePreview && channel >= 0 && channel < channels && stream <= 2;
        if (ok) {
            const Channel& c = config.channels[channel];
            ok = c.liveAvailable && (stream == 0 || (stream == 1 && c.subStream) || (stream == 2 && c.mobileStream))
                && Permitted(RIGHT_LIVE, channel);
        }
        // The verdict is fixed as the request comes in and kept with it. A held start that was
        // refused is held as well, and gets its refusal when the fault ends.
        start.ok = ok;
        if (!r.Failed() && faults.holdPreviewStarts) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_heldPreviewStarts.push_back(start);
            m_sim.m_previewStartsHeld.fetch_add(1);
            return;
        }
        StartPreview(start);
        return;
    }
    case MSG_PREVIEW_STOP: {
        const uint32_t id = r.U32();
        // Waits for a start that is under way on the sender, so the stop finds the preview in
        // m_live instead of coming just before it. Starting takes the two locks in this same
        // order; reversing it on one side could deadlock.
        std::lock_guard<std::mutex> starting(m_previewStartMutex);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_live.erase(id) != 0) {
            m_sim.m_previews.Closed(this, id);
        }
        return;
    }
    case MSG_QUERY_RECORDS: {
        const uint32_t request = r.U32();
        const uint32_t kind = r.U32();
        const uint32_t channel = r.U32();
        RSNetDateTime begin{};
        RSNetDateTime end{};
        r.Raw(&begin, 8);
        r.Raw(&end, 8);
        if (r.Failed() || begin.month < 1 || begin.month > 12 || end.month < 1 || end.month > 12) {
            Reply(request, false);
            return;
        }
        // The message is kept as it came and goes through Handle again later, so the answer uses
        // the clock of that time. If the fault has been set again by then, the query is simply put
        // back on the list.
        if (kind == RSNET_QUERY_DAY_RECORDS && faults.holdRecordQueries) {
            // The sender takes them up again once the fault is cleared.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_heldRecordQueries.size() < kMaxHeldRecordQueries) {
                m_heldRecordQueries.push_back(body);
            }
            return;
        }
        const int64_t now = m_sim.Now();
        std::vector<uint8_t> entries;
        if (kind == RSNET_QUERY_DAY_RECORDS) {
            // The fault has one bit per channel, so only channels 0 to 31 can be refused by it;
            // shifting by 32 or more would be undefined.
            if (static_cast<int>(channel) >= channels || (channel < 32 && (faults.refuseDayRecords & (1u << channel)))) {
                Reply(request, false);
                return;
            }
            const int64_t from = FromSdkTime(begin);
            const int64_t to = FromSdkTime(end);
            // Cuts the client's range to what can hold records, so the loop below visits only the
            // days kept, even when it is asked for 1970 to 2100.
            const int64_t first = std::max(from, m_sim.Records().FirstDay(now));
            const int64_t last = std::min(to, now);
            // A record's size is what downloading it gives: one main-stream picture per download step.
            // The pictures of a channel differ only in their printed time, so one stands for all.
            const StreamSettings& main = config.channels[channel].streams[STREAM_INDEX_MAIN];
            const int64_t step = std::max<uint32_t>(1, config.downloadStepSeconds);
            uint64_t pictureBytes = 0;
            for (int64_t day = RecorderRecordDatabase::DayStart(first); day <= last; day += 86400) {
                for (const RecordSpan& span : m_sim.Records().RecordsOfDay(static_cast<int>(channel), day, now)) {
                    if (span.end < from || span.begin > to) {
                        continue;
                    }
                    // The picture is made only once a record turns up, so a day without any costs
                    // no rendering, and it is then reused for the rest of the answer.
                    if (pictureBytes == 0) {
                        pictureBytes = m_sim.RecordedPicture(static_cast<int>(channel), config.channels[channel].name, main.width,
                                                             main.height, span.begin)->size();
                    }
                    // Both ends count: a full hour has a difference of 3599, and with a step of 10
                    // that gives 359 + 1 = 360 pictures, at seconds 0 to 3590.
                    const uint64_t pictures = static_cast<uint64_t>((span.end - span.begin) / step + 1);
                    RSNetRecordItem item{};
                    // The channel goes into the top byte and the hour number since 1970 into the
                    // rest. Up to the year 2100 that number stays below 2 to the power 24, so the
                    // two do not overlap and records of different hours or channels get different
                    // ids.
                    item.id = (channel << 24) ^ static_cast<uint32_t>(span.begin / 3600);
                    item.begin = ToSdkTime(span.begin);
                    item.end = ToSdkTime(span.end);
                    item.type = span.type;
                    // Multiplied in 64 bits and capped, so a very large record shows the highest
                    // value the field holds and does not wrap round to a small one.
                    item.size = static_cast<uint32_t>(std::min<uint64_t>(pictures * pictureBytes, std::numeric_limits<uint32_t>::max()));
                    const auto* p = reinterpret_cast<const uint8_t*>(&item);
                    entries.insert(entries.end(), p, p + sizeof(item));
                }
            }
            Reply(request, true, {}, sizeof(RSNetRecordItem), entries);
        } else if (kind == RSNET_QUERY_MONTH_DAYS) {
            // Starts at midnight, so that `day` steps through whole days; ToSdkTime then gives the
            // date of each. For this query the channel word is a mask with one bit per channel.
            const int64_t from =
                std::max(RecorderRecordDatabase::DayStart(FromSdkTime(begin)), m_sim.Records().FirstDay(now));
            const int64_t to = std::min(FromSdkTime(end), now);
            for (int64_t day = from; day <= to; day += 86400) {
                uint32_t mask = 0;
                for (int ch = 0; ch < std::min(channels, 32); ++ch) {
                    // Asked channel by channel, because the answer names which of them have
                    // records; one question with the full mask would only tell that some channel
                    // does. Days on which none has any are left out.
                    if ((channel & (1u << ch)) && m_sim.Records().DayHasRecords(1u << ch, day, now)) {
                        mask |= 1u << ch;
                    }
                }
                if (mask == 0) {
                    continue;
                }
                const RSNetDateTime t = ToSdkTime(day);
                RSNetDayRecord record{};
                record.channelMask = mask;
                record.year = t.year;
                record.month = t.month;
                record.day = t.day;
                const auto* p = reinterpret_cast<const uint8_t*>(&record);
                entries.insert(entries.end(), p, p + sizeof(record));
            }
            Reply(request, true, {}, sizeof(RSNetDayRecord), entries);
        } else {
            Reply(request, false);
        }
        return;
    }
    case MSG_PLAY_START: {
        PlayStart start;
        start.request = r.U32();
        start.id = r.U32();
        start.channel = r.I32();
        r.Raw(&start.begin, 8);
        r.Raw(&start.end, 8);
        start.stream = r.U8();
        const int channel = start.channel;
        m_sim.m_playStartsAsked.fetch_add(1);
        // The months are checked here, before FromSdkTime turns them into seconds in
        // StartRecordPlay. The right is again asked last, so only a request that is otherwise
        // valid records a refusal.
        start.ok = !r.Failed() && !faults.refuseRecordPlay && channel >= 0 && channel < channels && start.stream <= 2
            && start.begin.month >= 1 && start.begin.month <= 12 && start.end.month >= 1 && start.end.month <= 12
            && Permitted(RIGHT_PLAYBACK, channel);
        if (!r.Failed() && faults.holdRecordPlayStarts) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_heldPlayStarts.push_back(start);
            m_sim.m_playStartsHeld.fetch_add(1);
            return;
        }
        StartRecordPlay(start, config);
        return;
    }
    case MSG_PLAY_MORE: {
        const uint32_t id = r.U32();
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_plays.find(id);
        if (it != m_plays.end()) {
            // Credit adds up: each request allows playBurstFrames further pictures on top of those
            // not yet sent, and SendLoop takes one off per picture. At 0 the play pauses without
            // ending.
            it->second.credit += config.playBurstFrames;
            m_sim.m_recordPlays.DataRequested(this, id);
            m_changed = true;
            m_cv.notify_all();
        }
        return;
    }
    case MSG_PLAY_REPOS: {
        const uint32_t id = r.U32();
        RSNetDateTime begin{};
        RSNetDateTime end{};
        r.Raw(&begin, 8);
        r.Raw(&end, 8);
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_plays.find(id);
        if (it != m_plays.end() && !r.Failed() && begin.month >= 1 && begin.month <= 12) {
            it->second.timeUs = FromSdkTime(begin) * 1000000;
            it->second.endSecond = FromSdkTime(end);
            // Clearing this makes SendLoop look for the record anew. Clearing `finished` and
            // `toldNoData` lets a play that had ended run again and report its end once more. With
            // frameIndex at 0 the first picture is a key picture, while the sequence number
            // carries on. The credit is set, not added to, so requests made for the old place no
            // longer count.
            it->second.inSpan = false;
            it->second.finished = false;
            it->second.toldNoData = false;
            it->second.frameIndex = 0;
            it->second.credit = config.playBurstFrames;
            m_sim.m_recordPlays.Repositioned(this, id, FromSdkTime(begin), it->second.endSecond);
            m_changed = true;
            m_cv.notify_all();
        }
        return;
    }
    case MSG_PLAY_STOP: {
        const uint32_t id = r.U32();
        // As for previews, a start under way on the sender is allowed to finish first, so that its
        // play is there to be removed.
        std::lock_guard<std::mutex> starting(m_playStartMutex);
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_plays.erase(id) != 0) {
            m_sim.m_recordPlays.Closed(this, id);
        }
        // A start still held is never taken once its stop came.
        const auto held = std::find_if(m_heldPlayStarts.begin(), m_heldPlayStarts.end(),
                                       [&](const PlayStart& start) { return start.id == id; });
        if (held != m_heldPlayStarts.end()) {
            m_heldPlayStarts.erase(held);
            m_sim.m_playStartsHeld.fetch_sub(1);
        }
        return;
    }
    case MSG_DOWNLOAD_START: {
        DownloadStart start;
        start.request = r.U32();
        start.id = r.U32();
        start.channel = r.I32();
        r.Raw(&start.item, sizeof(start.item));
        // Kept apart from the fault that refuses downloads, which StartDownload looks at when the
        // start is really taken, possibly long after the request arrived.
        start.permitted = !r.Failed() && start.channel >= 0 && start.channel < channels
            && Permitted(RIGHT_EXPORT, start.channel);
        if (!r.Failed() && faults.holdDownloadStarts) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_heldDownloadStarts.push_back(start);
            m_sim.m_downloadStartsHeld.fetch_add(1);
            return;
        }
        if (r.Failed()) {
            Reply(start.request, false);
            return;
        }
        StartDownload(start, faults);
        return;
    }
    case MSG_DOWNLOAD_STOP: {
        const uint32_t id = r.U32();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_downloads.erase(id);
        // A start still held is never taken once its stop came.
        const auto held = std::find_if(m_heldDownloadStarts.begin(), m_heldDownloadStarts.end(),
                                       [&](const DownloadStart& start) { return start.id == id; });
        if (held != m_heldDownloadStarts.end()) {
            m_heldDownloadStarts.erase(held);
            m_sim.m_downloadStartsHeld.fetch_sub(1);
        }
        // Counts each stop received, whether or not it matched a download.
        m_sim.m_downloadStops.fetch_add(1);
        return;
    }
    default:
        return;
    }
}

void RecorderSimClient::StartDownload(const DownloadStart& start, const Faults& faults)
{
    const int channel = start.channel;
    const RSNetRecordItem& item = start.item;
    const bool ok = !faults.refuseDownload && start.permitted;
    // The answer goes out before the download is entered in m_downloads, so its first picture
    // cannot overtake the reply.
    Reply(start.request, ok);
    if (!ok) {
        return;
    }
    Download d;
    d.channel = channel;
    const bool valid = item.begin.month >= 1 && item.begin.month <= 12 && item.end.month >= 1 && item.end.month <= 12;
    // A month out of range does not refuse the request. It gives the empty range 0 to -1, and the
    // client gets a reply of success followed by the end message that says there is no file.
    d.begin = valid ? FromSdkTime(item.begin) : 0;
    d.end = valid ? FromSdkTime(item.end) : -1;
    d.next = d.begin;
    // Copied from the faults of this moment, so changing them later does not affect a download
    // already running.
    d.failCode = faults.downloadFailCode;
    d.trickleMs = faults.downloadTrickleMs;
    d.due = Clock::now();
    // Covers also turns down a range whose begin lies after its end. Every download that is
    // entered therefore has a length of at least one second, which SendLoop divides by.
    if (!valid || !m_sim.Records().Covers(channel, d.begin, d.end, m_sim.Now())) {
        Writer w(MSG_DOWNLOAD_END);
        w.U32(start.id).U32(RSNetMsgDownloadNoFile);
        Send(w.Finish());
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_downloads[start.id] = d;
    m_changed = true;
    m_cv.notify_all();
}

bool RecorderSimClient::Permitted(AccountRight right, int channel)
{
    // Besides answering, this notes each refusal in the simulator, so call it once per request and
    // after the other checks. m_account is written at login and not changed after that.
    if (m_account.Allows(right, channel)) {
        return true;
    }
    RightsRefusal refusal;
    refusal.right = right;
    refusal.channel = channel;
    m_sim.AddRightsRefusal(refusal);
    return false;
}

std::vector<uint8_t> RecorderSimClient::Frame(const Config& config, int channel, int stream, uint8_t kind,
                                              uint32_t sequence, int64_t timeUs, bool recorded)
{
    const StreamSettings& s = config.channels[channel].streams[stream];
    rsframe::FrameHeader h;
    h.kind = kind;
    h.sequence = sequence;
    h.timeUs = static_cast<uint64_t>(timeUs);
    h.fps = s.fps;
    std::vector<uint8_t> out;
    if (kind == rsframe::kKindAudio) {
        // Audio frames carry 320 zero bytes and leave the picture size in the header unset.
        static const uint8_t silence[320] = {};
        out.resize(rsframe::kHeaderSize + sizeof(silence));
        rsframe::WriteFrame(h, silence, sizeof(silence), out.data());
        return out;
    }
    h.width = s.width;
    h.height = s.height;
    // Rounds down for times before 1970 too: plain division would put -1 microsecond into second
    // 0, while this gives (-1 - 999999) / 1000000 = -1.
    const int64_t second = timeUs >= 0 ? timeUs / 1000000 : (timeUs - 999999) / 1000000;
    const std::string& name = config.channels[channel].name;
    // Recorded frames and live ones come from different calls, but both give a shared picture that
    // is only copied behind the header here.
    Jpeg jpeg = recorded ? m_sim.RecordedPicture(channel, name, s.width, s.height, second)
                         : m_sim.Picture(channel, name, s.width, s.height, second);
    out.resize(rsframe::kHeaderSize + jpeg->size());
    rsframe::WriteFrame(h, jpeg->data(), static_cast<uint32_t>(jpeg->size()), out.data());
    return out;
}

void RecorderSimClient::Seek(Play& play, int64_t now)
{
    // Finds the record at or after the play's time; the caller holds m_mutex, which guards the
    // play. Afterwards the play is either in a span, finished, or neither of these, which means
    // that it waits for the recorder to go on.
    const int64_t second = play.timeUs / 1000000;
    RecordSpan span;
    if (!m_sim.Records().NextRecord(play.channel, second, play.endSecond, now, span)) {
        // A recorder records on: what it records later within the range is sent then.
        play.finished = play.endSecond <= now || !m_sim.Records().Records(play.channel);
        return;
    }
    // Jumps over a gap to the start of the next record. A time already inside the record is left
    // alone and keeps its fraction of a second.
    if (span.begin > second) {
        play.timeUs = span.begin * 1000000;
    }
    play.span = span;
    play.inSpan = true;
}

template <typename HeldStart, typename Begin>
void RecorderSimClient::BeginHeldStarts(std::vector<HeldStart>& heldStarts, std::atomic<uint64_t>& heldCount, Begin begin)
{
    std::vector<HeldStart> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken out in one step, because `begin` locks m_mutex itself and sends messages. New
        // starts can be added to the emptied list meanwhile and are taken in a later round.
        held.swap(heldStarts);
    }
    for (const HeldStart& start : held) {
        begin(start);
        // Lowered after the start has been dealt with, so a count that reads 0 means that no held
        // start is still on its way.
        heldCount.fetch_sub(1);
    }
}

void RecorderSimClient::StartRecordPlay(const PlayStart& start, const Config& config)
{
    // A stop read meanwhile on the other thread finds the record play begun.
    std::lock_guard<std::mutex> starting(m_playStartMutex);
    if (!start.ok) {
        Reply(start.request, false);
        return;
    }
    // Noted down before the answer, so that whoever has the answer finds
    // the play in the report; its pictures wait until the answer is out.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Tested under m_mutex: once the reader has passed its own locked block at the end, a play
        // noted down here would stay open in the report for good.
        if (m_closing.load()) {
            return;
        }
        if (m_plays.count(start.id) != 0) {
            m_sim.m_recordPlays.Closed(this, start.id);  // the same id again: the earlier play is replaced
        }
        m_sim.m_recordPlays.Opened(this, start.id, start.channel, start.stream, FromSdkTime(start.begin),
                                   FromSdkTime(start.end));
    }
    // Sent without m_mutex, as a send may block or call Wake, but with m_playStartMutex still
    // held, so a stop waits until the play has been entered below. Entering it last keeps pictures
    // behind the reply and the status.
    Reply(start.request, true);
    Writer w(MSG_PLAY_STATUS);
    w.U32(start.id).U32(RSNetMsgRecordPlayOpenStreamSuccess);
    Send(w.Finish());
    Play play;
    play.channel = start.channel;
    play.stream = start.stream;
    play.timeUs = FromSdkTime(start.begin) * 1000000;
    play.endSecond = FromSdkTime(start.end);
    play.credit = config.playBurstFrames;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_plays[start.id] = play;
    m_changed = true;
    m_cv.notify_all();
}

void RecorderSimClient::StartPreview(const PreviewStart& start)
{
    // A stop read meanwhile on the other thread finds the preview begun.
    std::lock_guard<std::mutex> starting(m_previewStartMutex);
    if (!start.ok) {
        Reply(start.request, false);
        return;
    }
    // Noted down before the answer, as a record play is.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The same test as for a record play: after closing has begun, nothing more may be noted
        // as open.
        if (m_closing.load()) {
            return;
        }
        m_sim.m_previews.Opened(this, start.id, start.channel, start.stream);
    }
    Reply(start.request, true);
    Writer w(MSG_PREVIEW_STATUS);
    w.U32(start.id).U32(RSNetMsgPreviewOpenSuccess);
    Send(w.Finish());
    std::lock_guard<std::mutex> lock(m_mutex);
    Live live;
    live.channel = start.channel;
    live.stream = start.stream;
    // Due at once, so the first picture, a key picture, goes out in the sender's next round.
    live.due = std::chrono::steady_clock::now();
    m_live[start.id] = live;
    m_changed = true;
    m_cv.notify_all();
}

void RecorderSimClient::SendLoop()
{
    std::vector<std::vector<uint8_t>> out;
    std::vector<Jpeg> tails;  // sent after the message of the same index, when set
    std::vector<RsNetSocket::Piece> pieces;
    std::vector<uint32_t> noData;
    const auto keepAlive = std::chrono::milliseconds(kKeepAliveIntervalMs);
    // Each round first takes up held requests whose fault is gone, then collects the messages that
    // are due under m_mutex, sends them without it, and finally sleeps until the next is due or
    // something changes.
    while (!m_closing.load()) {
        const bool stalled = m_sim.Stalled();
        const Faults faults = m_sim.GetFaults();
        // The flag is exchanged only after the fault is seen to be cleared, so while it lasts the
        // request stays marked; the exchange then takes it exactly once.
        if (m_channelReportHeld.load() && !faults.holdChannelReports && m_channelReportHeld.exchange(false)) {
            SendAlarm(RSNetAlarmChannelInfo, m_sim.ChannelInfoMessage());
        }
        if (m_channelStatusHeld.load() && !faults.holdChannelStatus && m_channelStatusHeld.exchange(false)) {
            SendAlarm(RSNetAlarmChannelStatus, m_sim.ChannelStatusMessage());
        }
        if (!faults.holdUserRights) {
            std::vector<uint32_t> held;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                held.swap(m_heldUserRights);
            }
            for (uint32_t request : held) {
                ReplyUserRights(request);
                m_sim.CountLateUserRights();
            }
        }
        if (!faults.holdRecordQueries) {
            std::vector<std::vector<uint8_t>> held;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                held.swap(m_heldRecordQueries);
            }
            for (const std::vector<uint8_t>& query : held) {
                // Handle locks m_mutex itself, which is why the queries were moved into a local
                // list first.
                Handle(MSG_QUERY_RECORDS, query);
            }
        }
        if (!faults.holdDownloadStarts) {
            BeginHeldStarts(m_heldDownloadStarts, m_sim.m_downloadStartsHeld,
                            [&](const DownloadStart& start) { StartDownload(start, faults); });
        }
        if (!faults.holdPreviewStarts) {
            BeginHeldStarts(m_heldPreviewStarts, m_sim.m_previewStartsHeld,
                            [&](const PreviewStart& start) { StartPreview(start); });
        }
        if (!faults.holdRecordPlayStarts) {
            std::shared_ptr<const Config> playConfig;
            BeginHeldStarts(m_heldPlayStarts, m_sim.m_playStartsHeld, [&](const PlayStart& start) {
                if (!playConfig) {
                    playConfig = m_sim.ConfigSnapshot();
                }
                StartRecordPlay(start, *playConfig);
            });
        }
        // The earliest moment at which this round knows of something to do; the maximum means that
        // there is none. `busy` says that more could be sent right away, so the round is followed
        // by the next without sleeping.
        auto wake = Clock::time_point::max();
        bool busy = false;
        out.clear();
        tails.clear();
        noData.clear();
        size_t firstDownload = SIZE_MAX;  // the messages from here on are downloads'
        // Told once the round's messages have gone: a test that sees a "no data" held
        // or sent sees every picture sent before it counted too.
        uint64_t noDataHeld = 0;
        uint64_t noDataReleased = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            const auto now = Clock::now();
            if (!stalled && (!m_live.empty() || !m_plays.empty() || !m_downloads.empty())) {
                const auto configPtr = m_sim.ConfigSnapshot();
                const Config& config = *configPtr;
                const int64_t clockUs = m_sim.NowUs();
                for (auto& entry : m_live) {
                    Live& live = entry.second;
                    const Channel& c = config.channels[live.channel];
                    const StreamSettings& s = c.streams[live.stream];
                    // liveSendRate, when set, changes only how often pictures go out; the frame
                    // header still states the stream's own rate. At 25 per second the period is
                    // 40000 microseconds, and the lower limit of 1 prevents a division by zero.
                    const int rate = config.liveSendRate != 0 ? int(config.liveSendRate) : int(s.fps);
                    const auto period = std::chrono::microseconds(1000000 / std::max<int>(1, rate));
                    if (now - live.due > std::chrono::seconds(1)) {
                        live.due = now;  // fell far behind: skip rather than burst
                    }
                    // Sends each picture that has become due, which after a short delay can be
                    // several. The due time moves on by whole periods and is not set from the
                    // clock, so small delays do not add up and slow the stream down.
                    while (live.due <= now) {
                        // The first picture and then every gop-th is a key picture: with a gop of
                        // 25, numbers 0, 25 and 50.
                        const uint8_t kind = live.frameIndex % std::max<uint32_t>(1, s.gop) == 0 ? rsframe::kKindKey
                                                                                                  : rsframe::kKindPicture;
                        ++live.frameIndex;
                        Writer w(MSG_PREVIEW_FRAME);
                        w.U32(entry.first);
                        std::vector<uint8_t> frame = Frame(config, live.channel, live.stream, kind, live.sequence++, clockUs, false);
                        w.Bytes(frame.data(), frame.size());
                        out.push_back(std::move(w.Finish()));
                        if (c.audio) {
                            Writer a(MSG_PREVIEW_FRAME);
                            std::vector<uint8_t> audio =
                                Frame(config, live.channel, live.stream, rsframe::kKindAudio, live.sequence++, clockUs, false);
                            a.U32(entry.first).Bytes(audio.data(), audio.size());
                            out.push_back(std::move(a.Finish()));
                        }
                        if (c.sequenceGapEvery != 0 && live.frameIndex % c.sequenceGapEvery == 0) {
                            ++live.sequence;  // a lost frame, as the client should notice
                        }
                        live.due += period;
                    }
                    wake = std::min(wake, live.due);
                }
                const int64_t recorderNow = m_sim.Now();
                // The oldest day goes at the recorder's midnight, also from under a record
                // play in it: the play ends there as at the end of its day.
                const int64_t firstDay = m_sim.Records().FirstDay(recorderNow);
                const bool lateNoData = m_sim.GetFaults().lateRecordPlayNoData;
                // Held record plays send nothing yet, neither pictures nor "no data";
                // the data asked for meanwhile follows once the fault ends.
                std::map<uint32_t, Play> held;
                // A play that has caught up with the recording sends each picture as it
                // is taken: it looks again when the recorder's clock has passed the next
                // one, a second from now at most (the clock may be set meanwhile).
                const auto recordedAt = [&](int64_t timeUs) {
                    // At least 1 ms, so that a picture almost due does not make the loop spin, and
                    // at most a second.
                    return now + std::chrono::microseconds(std::clamp<int64_t>(timeUs - clockUs, 1000, 1000000));
                };
                // While the fault holds the plays, the loop runs over the empty map, so the plays
                // keep their time and credit untouched.
                for (auto& entry : faults.holdRecordPlays ? held : m_plays) {
                    Play& play = entry.second;
                    const StreamSettings& s = config.channels[play.channel].streams[play.stream];
                    bool ended = false;
                    bool waits = false;  // for the recorder to record its next picture
                    for (uint32_t n = 0; n < kPlayFramesPerRound && play.credit > 0 && !play.finished; ++n) {
                        if (play.inSpan && play.span.begin < firstDay) {
                            // Its record is gone with its day: what it finds from there on,
                            // if anything within its range, is on a day still held.
                            play.inSpan = false;
                        }
                        if (!play.inSpan || play.timeUs / 1000000 > std::min(play.span.end, play.endSecond)) {
                            if (play.inSpan) {
                                // Steps past the record just finished, or Seek would return it
                                // again. For the hour still being recorded, span.end is the clock
                                // at the last Seek, so a later Seek finds the same record with a
                                // later end and the play goes on in it.
                                play.timeUs = std::max(play.timeUs, (play.span.end + 1) * 1000000);
                            }
                            play.inSpan = false;
                            Seek(play, recorderNow);
                            // Set only in the round in which the play ends, since a finished play
                            // no longer enters this loop. That is what makes the end reported
                            // once.
                            ended = play.finished;
                            if (!play.inSpan) {
                                // Nothing recorded from its time on yet: the next second may be.
                                waits = !ended;
                                if (waits) {
                                    wake = std::min(wake, recordedAt((recorderNow + 1) * 1000000));
                                }
                                break;
                            }
                        }
                        if (play.timeUs > clockUs) {
                            // A picture of the second being recorded goes once it is taken.
                            waits = true;
                            wake = std::min(wake, recordedAt(play.timeUs));
                            break;
                        }
                        const uint8_t kind = play.frameIndex % std::max<uint32_t>(1, s.gop) == 0 ? rsframe::kKindKey
                                                                                                 : rsframe::kKindPicture;
                        ++play.frameIndex;
                        Writer w(MSG_PLAY_FRAME);
                        w.U32(entry.first);
                        std::vector<uint8_t> frame = Frame(config, play.channel, play.stream, kind, play.sequence++, play.timeUs, true);
                        w.Bytes(frame.data(), frame.size());
                        out.push_back(std::move(w.Finish()));
                        m_sim.NotePlayed(play.channel, play.timeUs / 1000000, recorderNow);
                        // Moves by one picture of the stream, 40000 microseconds at 25 per second;
                        // the client's requests for data, not the clock, decide how fast these are
                        // sent.
                        play.timeUs += 1000000 / std::max<int>(1, s.fps);
                        --play.credit;
                    }
                    // "No data" when it ends, and once when it has caught up with the recording.
                    if (ended || (waits && !play.toldNoData)) {
                        play.toldNoData = true;
                        if (lateNoData) {
                            m_heldNoData.push_back(entry.first);
                            ++noDataHeld;
                        } else {
                            noData.push_back(entry.first);
                        }
                    }
                    // A waiting play still has credit but must not keep the loop running; its next
                    // look is already in `wake`.
                    busy = busy || (play.credit > 0 && !play.finished && !waits);
                }
                // Held "no data" goes as the fault ends, after this round's pictures.
                const bool released = !lateNoData;
                if (released && !m_heldNoData.empty()) {
                    noDataReleased = m_heldNoData.size();
                    noData.insert(noData.end(), m_heldNoData.begin(), m_heldNoData.end());
                    m_heldNoData.clear();
                }
                firstDownload = out.size();
                for (auto it = m_downloads.begin(); it != m_downloads.end();) {
                    Download& d = it->second;
                    const StreamSettings& s = config.channels[d.channel].streams[STREAM_INDEX_MAIN];
                    const int64_t length = d.end - d.begin + 1;
                    bool done = false;
                    uint32_t pictures = kDownloadPicturesPerRound;
                    if (d.trickleMs != 0) {
                        // A trickle: one picture when it is due, and nothing that keeps the round busy.
                        if (now < d.due) {
                            wake = std::min(wake, d.due);
                            ++it;
                            continue;
                        }
                        // The next due time is counted from now, so a late round does not lead to
                        // several pictures in a row.
                        pictures = 1;
                        d.due = now + std::chrono::milliseconds(d.trickleMs);
                        wake = std::min(wake, d.due);
                    } else {
                        busy = true;
                    }
                    for (uint32_t n = 0; n < pictures && !done; ++n) {
                        const int64_t step = std::max<uint32_t>(1, config.downloadStepSeconds);
                        Jpeg jpeg = m_sim.RecordedPicture(d.channel, config.channels[d.channel].name, s.width, s.height, d.next);
                        // Includes the step being sent. For 95 seconds in steps of 10, the first
                        // picture gives 10 * 100 / 95 = 10 and the last, at 90, gives 105, which
                        // is capped to 100 below.
                        const int32_t percent = static_cast<int32_t>((d.next - d.begin + step) * 100 / length);
                        Writer w(MSG_DOWNLOAD_PICTURE);
                        w.U32(it->first).I32(std::min(100, percent)).U16(s.width).U16(s.height);
                        w.U32(std::max<uint32_t>(1, 1 / std::max<int64_t>(1, step)));
                        w.U32(static_cast<uint32_t>(jpeg->size()));
                        // Only the head of the message is built here, for a picture of this size
                        // that follows as its own piece. That spares copying the cached picture;
                        // the shared pointer in `tails` keeps it alive until it has been sent.
                        out.push_back(std::move(w.FinishBefore(jpeg->size())));
                        tails.resize(out.size());
                        tails.back() = std::move(jpeg);
                        d.next += step;
                        // A fail code ends the download after its first picture, so the client
                        // sees it break off under way and not at the start.
                        if (d.failCode != 0 || d.next > d.end) {
                            Writer e(MSG_DOWNLOAD_END);
                            e.U32(it->first).U32(d.failCode != 0 ? d.failCode : static_cast<uint32_t>(RSNetMsgDownloadRecordComplete));
                            out.push_back(std::move(e.Finish()));
                            done = true;
                        }
                    }
                    it = done ? m_downloads.erase(it) : std::next(it);
                }
            }
        }
        // The round's messages go out together, each picture from the cache
        // as it is, after its message's head.
        uint64_t bytes = 0;
        uint64_t downloadBytes = 0;
        // Messages behind the last download picture have no tail yet; this gives them empty ones,
        // so both lists can be read with the same index.
        tails.resize(out.size());
        pieces.clear();
        for (size_t n = 0; n < out.size(); ++n) {
            const size_t size = out[n].size() + (tails[n] ? tails[n]->size() : 0);
            bytes += size;
            downloadBytes += n >= firstDownload ? size : 0;
            // The pieces only point into `out` and `tails`, which must stay unchanged until
            // SendPieces returns; they are cleared at the next round.
            pieces.push_back({out[n].data(), out[n].size()});
            if (tails[n]) {
                pieces.push_back({tails[n]->data(), tails[n]->size()});
            }
        }
        if (!pieces.empty()) {
            // m_mutex is free here, so the reader can still take a stop or a request for more data
            // while a slow client holds up the send.
            SendPieces(pieces.data(), pieces.size());
        }
        // After the pictures, so that a client hears of the end only once it has been sent what
        // came before it.
        for (uint32_t id : noData) {
            Writer w(MSG_PLAY_STATUS);
            w.U32(id).U32(RSNetMsgRecordPlayNoData);
            Send(w.Finish());
        }
        m_sim.CountSent(out.size(), bytes, downloadBytes);
        m_sim.CountHeldNoData(noDataHeld);
        m_sim.CountLateNoData(noDataReleased);
        if (!stalled) {
            // A quiet connection still shows the client that the recorder is there.
            auto due = m_socket.LastSend() + keepAlive;
            if (due <= Clock::now()) {
                Writer w(MSG_KEEPALIVE);
                Send(w.Finish());
                // Sending has moved the time of the last send, so the next keep-alive is worked
                // out again; with the old value the wait below would end at once.
                due = m_socket.LastSend() + keepAlive;
            }
            wake = std::min(wake, due);
        }
        if (busy) {
            continue;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // m_changed remembers a change made while this round was sending without the lock. Without
        // it that notification would find no one waiting and be lost, and a new stream could sit
        // until the next due time.
        const auto woken = [this] { return m_closing.load() || m_changed; };
        if (wake == Clock::time_point::max()) {
            m_cv.wait(lock, woken);
        } else {
            m_cv.wait_until(lock, wake, woken);
        }
        // Cleared under the lock and only after waking, so the next round sees whatever was
        // changed before this point, and a change after it sets the flag again.
        m_changed = false;
    }
}

}  // namespace recsim
