/*
 * Loads day records, calendar months and recorder clocks on three threads of its own and hands the
 * results out as signals. Requests enter through the slots: day requests pass through a queue in
 * which every entry is of the current day, calendar wishes are a single flag, and clock questions
 * queue by endpoint. A change of day waits for the load at work, and a change of channels makes
 * that load skip those that left. Where the queue lock and the channel lock are held together, the
 * queue lock comes first, and neither is held during a recorder query.
 */
#include "RsClientTimelineService.h"

#include "Logging.h"
#include "RsClientSession.h"
#include "System.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

namespace {

// An empty `some` is contained in any list.
bool Contains(const std::vector<ChannelFullId>& all, const std::vector<ChannelFullId>& some)
{
    for (const ChannelFullId& channel : some) {
        if (std::find(all.begin(), all.end(), channel) == all.end()) {
            return false;
        }
    }
    return true;
}

// typeid of a reference to a polymorphic object gives the type really thrown, so the log entry
// carries the derived exception's class and not std::exception.
void LogPassFailure(const std::exception& e)
{
    Logger::Log(LOG_ERROR, GetClassName(typeid(e).name()), "%s", e.what());
}

// A failed query is asked again after this, then after twice as long while it
// keeps failing, up to the last: a recorder that cannot answer now is not
// flooded, and one that answers again is not waited for long.
const boost::posix_time::time_duration kFirstAgain = boost::posix_time::seconds(1);
const boost::posix_time::time_duration kLastAgain = boost::posix_time::seconds(16);

}  // namespace

RsClientTimelineService::RsClientTimelineService(boost::shared_ptr<RsClientInterface> client)
    : m_client(std::move(client))
{
    Start();
}

// Without a client the threads still run: a day request is answered with empty record lists, and a
// clock question with answered = false.
RsClientTimelineService::RsClientTimelineService()
{
    Start();
}

// The threads use the members, so each must have ended before these are destroyed. An interrupt
// takes effect only at an interruption point such as a sleep or a condition wait; a thread inside
// a client call that has none is joined after that call returns.
RsClientTimelineService::~RsClientTimelineService()
{
    m_clockThread.interrupt();
    m_clockThread.join();
    m_calendarThread.interrupt();
    m_calendarThread.join();
    m_recordsThread.interrupt();
    m_recordsThread.join();
}

void RsClientTimelineService::Start()
{
    // The signals reach the GUI queued and the GUI calls the slots queued: what
    // they carry must be known to the meta-type system, or Qt drops the call.
    qRegisterMetaType<RecordsList>("RecordsList");
    qRegisterMetaType<CalendarInfo>("CalendarInfo");
    qRegisterMetaType<ChannelFullId>("ChannelFullId");
    qRegisterMetaType<std::vector<ChannelFullId>>("std::vector<ChannelFullId>");
    // Set before the calendar thread starts, because from then on that thread reads and writes it
    // without a lock.
    m_calendarDays = RecordersDays();
    m_recordsThread = boost::thread([this] { RecordsThread(); });
    m_calendarThread = boost::thread([this] { CalendarThread(); });
    m_clockThread = boost::thread([this] { ClockThread(); });
}

// Counts only what waits in m_queue: the request being loaded, a parked change of day and the
// channels due for another try are not in it.
size_t RsClientTimelineService::QueuedRequests() const
{
    boost::mutex::scoped_lock lock(m_queueMutex);
    return m_queue.size();
}

QDateTime RsClientTimelineService::CurrentDay() const
{
    boost::mutex::scoped_lock lock(m_queueMutex);
    return m_currentDay;
}

// Each queued entry is compared by itself. With {1, 2, 3} queued for a day, {2} is covered and {3,
// 4} is not; two entries {1} and {2} do not cover {1, 2}. The request at work has left the queue,
// so asking for the same again queues it once more.
bool RsClientTimelineService::IsQueuedLocked(const TimelineRequest& request) const
{
    for (const TimelineRequest& queued : m_queue) {
        if (queued.day == request.day && Contains(queued.channels, request.channels)) {
            return true;
        }
    }
    return false;
}

void RsClientTimelineService::AddRecordsRequestToQueue(std::vector<ChannelFullId> channels, QDateTime day,
                                                       QString dbgFrom)
{
    Logger::Log(LOG_DEBUG, LOG_CLASS, "AddRecordsRequestToQueue: %s, %d channels [%s]",
                day.toString(Qt::ISODate).toStdString(), channels.size(), dbgFrom.toStdString());
    boost::mutex::scoped_lock lock(m_queueMutex);
    TimelineRequest request{day, std::move(channels)};
    if (day != m_currentDay) {
        // m_busy changes under this same lock, so a pass cannot end between this test and the
        // parking of the request, which would leave the new day waiting for an end already gone
        // by.
        if (m_busy) {
            // The operator switched days while a day is being loaded: the switch
            // takes effect when that pass ends, with every channel asked for.
            if (m_pending && m_pending->day == day) {
                for (const ChannelFullId& channel : request.channels) {
                    if (std::find(m_pending->channels.begin(), m_pending->channels.end(), channel) ==
                        m_pending->channels.end()) {
                        m_pending->channels.push_back(channel);
                    }
                }
            } else {
                // Only one change of day is kept: a request for a third day replaces the parked
                // one.
                m_pending = request;
            }
            return;
        }
        // Nothing is being loaded, so the day changes at once and the old day's requests go.
        // m_again may still hold the old day; RecordsPass drops it when it sees that the days
        // differ.
        m_currentDay = day;
        m_queue.clear();
        m_pending.reset();
    } else if (m_pending) {
        // Back to the day being loaded before the other one's turn came: that other
        // day is no longer shown, and loading it would drop this day's requests.
        m_pending.reset();
    }
    if (!IsQueuedLocked(request)) {
        m_queue.push_back(std::move(request));
        // Also ends the timed wait for a next try, so a new request does not have to sit out that
        // pause.
        m_queueCondition.notify_one();
    }
}

// Repeats RecordsPass until the destructor interrupts the thread. Other standard exceptions are
// logged and cost only the pass they ended.
void RsClientTimelineService::RecordsThread()
{
    System::SetThreadName("RsClientTimelineService::RecordsThread");
    try {
        for (;;) {
            try {
                RecordsPass();
            } catch (const boost::thread_interrupted&) {
                throw;
            } catch (const std::exception& e) {
                LogPassFailure(e);
                boost::mutex::scoped_lock lock(m_queueMutex);
                // The exception skipped the reset at the end of RecordsPass. Left set, the flag
                // would have a change of day parked in m_pending although nothing is being loaded.
                m_busy = false;
            }
        }
    } catch (const boost::thread_interrupted&) {
    }
}

void RsClientTimelineService::RecordsPass()
{
    // With requests queued the wait below is skipped, so this sleep gives every pass an
    // interruption point and lets the destructor stop the thread in the middle of a long queue.
    boost::this_thread::sleep(boost::posix_time::milliseconds(10));
    TimelineRequest request;
    {
        boost::mutex::scoped_lock lock(m_queueMutex);
        // The state is judged afresh after each wake, since the day or m_again may have changed
        // meanwhile. Failed channels get their next try only once the queue is empty, so fresh
        // requests go first.
        while (m_queue.empty()) {
            if (m_again && m_again->day != m_currentDay) {
                m_again.reset();
            }
            if (!m_again) {
                m_queueCondition.wait(lock);
            } else if (boost::posix_time::microsec_clock::universal_time() >= m_againAt) {
                m_queue.push_back(std::move(*m_again));
                m_again.reset();
            } else {
                m_queueCondition.timed_wait(lock, m_againAt);
            }
        }
        // Set under the lock that also covers the removal, so AddRecordsRequestToQueue never finds
        // the request gone from the queue with the thread still marked free.
        m_busy = true;
        request = std::move(m_queue.front());
        m_queue.pop_front();
    }
    uint64_t generation = 0;
    {
        boost::recursive_mutex::scoped_lock lock(m_channelMutex);
        // Remembered for the whole pass: LeftTheTimeline compares it before each query, so a
        // change of channels in mid-pass spares the recorders the remaining questions.
        generation = m_channelsGeneration;
    }
    std::vector<ChannelFullId> failed;
    if (request.day.isValid()) {
        for (const ChannelFullId& channel : request.channels) {
            if (LeftTheTimeline(channel, generation)) {
                continue;
            }
            RecordsList records;
            // A failed query is tried again only if a logged-in recorder holds the channel.
            // Otherwise the list is emitted as it is, and OnLoggedChannels asks anew once the
            // channel is logged in.
            if (m_client && !m_client->QueryDayRecords(channel, request.day, records) && RecorderHolds(channel)) {
                // No answer is no "no records": the line waits for the next try.
                Logger::Log(LOG_WARN, LOG_CLASS, "The records of [%s] on %s could not be had; asked again later",
                            channel.second, request.day.toString(Qt::ISODate).toStdString());
                failed.push_back(channel);
                continue;
            }
            emit timelineDataAdded(channel, request.day, records);
        }
    }
    boost::mutex::scoped_lock lock(m_queueMutex);
    if (failed.empty()) {
        // A pass without failures resets the pause to zero, so the next failure starts again at
        // one second.
        m_againPause = boost::posix_time::time_duration();
    } else {
        AskAgainLocked(request.day, failed);
    }
    m_busy = false;
    // The parked day takes over here. What is still queued belongs to the day before it and is
    // dropped, which keeps every queued request on the current day.
    if (m_pending) {
        m_currentDay = m_pending->day;
        m_queue.clear();
        m_queue.push_back(std::move(*m_pending));
        m_pending.reset();
        m_queueCondition.notify_one();
    }
}

// Needs a client: RecordsPass tests m_client first in the same condition. The result stays false
// when the callback is not run for the endpoint.
bool RsClientTimelineService::RecorderHolds(const ChannelFullId& channel) const
{
    bool holds = false;
    m_client->ExecuteInContext(channel.second, [&](const RsClientContext::SessionContextPtr& context) {
        holds = context->channels.count(channel.first) != 0;
    });
    return holds;
}

void RsClientTimelineService::AskAgainLocked(const QDateTime& day, const std::vector<ChannelFullId>& failed)
{
    if (day != m_currentDay) {
        return;
    }
    if (m_again && m_again->day != day) {
        m_again.reset();
    }
    if (!m_again) {
        m_again = TimelineRequest{day, {}};
    }
    for (const ChannelFullId& channel : failed) {
        // Channels may already be waiting here from an earlier pass of the same day. The new ones
        // join them without duplicates, and all share the one later time set below.
        if (std::find(m_again->channels.begin(), m_again->channels.end(), channel) == m_again->channels.end()) {
            m_again->channels.push_back(channel);
        }
    }
    // Successive failures wait 1, 2, 4, 8, 16 and then 16 seconds again: the minimum cuts 32 back
    // to 16.
    m_againPause = m_againPause <= boost::posix_time::time_duration() ? kFirstAgain
                                                                      : std::min(m_againPause * 2, kLastAgain);
    m_againAt = boost::posix_time::microsec_clock::universal_time() + m_againPause;
}

void RsClientTimelineService::SetChannels(std::vector<ChannelFullId> channels)
{
    {
        // Channels that left the timeline are no longer asked for: their answers
        // would find no line, and a tab's change would leave the recorders to
        // answer for the tab before it.
        boost::mutex::scoped_lock queueLock(m_queueMutex);
        boost::recursive_mutex::scoped_lock channelLock(m_channelMutex);
        const std::vector<ChannelFullId>& unlined = m_unlinedChannels;
        // Keeps a channel that is in the new list or among the unlined ones. It reads `channels`
        // by reference, so all pruning must come before the list is moved into m_channels.
        const auto prune = [&channels, &unlined](TimelineRequest& request) {
            request.channels.erase(std::remove_if(request.channels.begin(), request.channels.end(),
                                                  [&channels, &unlined](const ChannelFullId& channel) {
                                                      return std::find(channels.begin(), channels.end(), channel) ==
                                                                 channels.end() &&
                                                             std::find(unlined.begin(), unlined.end(), channel) ==
                                                                 unlined.end();
                                                  }),
                                   request.channels.end());
        };
        for (TimelineRequest& request : m_queue) {
            prune(request);
        }
        m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                     [](const TimelineRequest& request) { return request.channels.empty(); }),
                      m_queue.end());
        if (m_pending) {
            // Kept even when no channel is left in it, because it also carries the change of day
            // that RecordsPass still has to make.
            prune(*m_pending);
        }
        if (m_again) {
            prune(*m_again);
            if (m_again->channels.empty()) {
                m_again.reset();
            }
        }
        m_channels = std::move(channels);
        // Pruning cannot reach the request already taken from the queue; the new count makes the
        // running pass check its remaining channels against the new lists.
        ++m_channelsGeneration;
    }
    WakeCalendar();
}

// Leaves the queue alone and wakes no calendar, as these channels do not count there. SetChannels
// prunes against the list set here, so a list that is to save queued requests must be set before
// that call.
void RsClientTimelineService::SetUnlinedChannels(std::vector<ChannelFullId> channels)
{
    boost::recursive_mutex::scoped_lock lock(m_channelMutex);
    m_unlinedChannels = std::move(channels);
    ++m_channelsGeneration;
}

// While the count is unchanged the answer is false even for a channel in neither list, so such a
// channel can still be asked for. If the pass read 4 and the count is now 5, a channel in neither
// list has left.
bool RsClientTimelineService::LeftTheTimeline(const ChannelFullId& channel, uint64_t generation)
{
    boost::recursive_mutex::scoped_lock lock(m_channelMutex);
    // Asked for after the last change of the timeline's channels: answered as asked.
    return generation != m_channelsGeneration &&
           std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end() &&
           std::find(m_unlinedChannels.begin(), m_unlinedChannels.end(), channel) == m_unlinedChannels.end();
}

// Asks again for the current day's records of those channels that have just logged in and are in
// use here. Before the first day request there is no valid day and nothing is asked.
void RsClientTimelineService::OnLoggedChannels(ChannelFullIdList loggedChannels)
{
    const QDateTime day = CurrentDay();
    if (loggedChannels.isEmpty() || !day.isValid()) {
        return;
    }
    std::vector<ChannelFullId> channels;
    {
        boost::recursive_mutex::scoped_lock lock(m_channelMutex);
        for (const ChannelFullId& channel : m_channels) {
            if (loggedChannels.contains(channel)) {
                channels.push_back(channel);
            }
        }
        for (const ChannelFullId& channel : m_unlinedChannels) {
            if (loggedChannels.contains(channel)) {
                channels.push_back(channel);
            }
        }
    }
    if (!channels.empty()) {
        // Called after the channel lock is released: it takes the queue lock, and SetChannels
        // takes the two in the order queue, channel. Holding the channel lock here could deadlock
        // with it.
        AddRecordsRequestToQueue(channels, day, "TLService:OnLoggedChannels");
    }
}

void RsClientTimelineService::setCurrentCalendarMonth(int year, int month)
{
    {
        // Year and month change together under the lock, so CalendarPass cannot read the new year
        // with the old month.
        boost::mutex::scoped_lock lock(m_calendarMutex);
        m_calendarYear = year;
        m_calendarMonth = month;
    }
    WakeCalendar();
}

void RsClientTimelineService::RequestCalendarUpdate(bool forced)
{
    // When the flag is already down, a computation is still to start and will cover this request.
    // It goes up again as a computation begins, so a request made during one leads to another.
    if (forced || m_calendarIdle) {
        WakeCalendar();
    }
}

void RsClientTimelineService::WakeCalendar()
{
    // Under the lock, so the thread cannot miss it between its test and its wait.
    boost::mutex::scoped_lock lock(m_calendarMutex);
    m_calendarIdle = false;
    m_calendarCondition.notify_all();
}

int RsClientTimelineService::GetServerTimeBias(std::string endpoint)
{
    return m_client ? m_client->GetServerTimeBias(endpoint) : -1;
}

// `bias` is written only when the result is true; otherwise the caller's value stays.
bool RsClientTimelineService::GetLoginServerTimeBias(const std::string& endpoint, int& bias) const
{
    bool known = false;
    if (m_client) {
        m_client->ExecuteInContext(endpoint, [&](const RsClientContext::SessionContextPtr& context) {
            if (context->clockKnown) {
                bias = context->clockBias;
                known = true;
            }
        });
    }
    return known;
}

void RsClientTimelineService::RequestServerTimeBias(std::string endpoint)
{
    boost::mutex::scoped_lock lock(m_clockMutex);
    // An endpoint leaves the queue before its question is put, so a request made while the
    // recorder is being asked is queued again and gets an answer of its own.
    if (std::find(m_clockQueue.begin(), m_clockQueue.end(), endpoint) == m_clockQueue.end()) {
        m_clockQueue.push_back(std::move(endpoint));
        m_clockCondition.notify_one();
    }
}

void RsClientTimelineService::ClockThread()
{
    System::SetThreadName("RsClientTimelineService::ClockThread");
    try {
        for (;;) {
            std::string endpoint;
            {
                // The lock covers only the queue, so RequestServerTimeBias is not held up while a
                // recorder is slow to answer.
                boost::mutex::scoped_lock lock(m_clockMutex);
                while (m_clockQueue.empty()) {
                    m_clockCondition.wait(lock);
                }
                endpoint = m_clockQueue.front();
                m_clockQueue.pop_front();
            }
            int bias = -1;
            bool answered = false;
            try {
                answered = m_client && m_client->GetServerTimeBias(endpoint, bias);
            } catch (const std::exception& e) {
                LogPassFailure(e);
            }
            // Emitted after a failure or an exception too, so whoever waits for the endpoint hears
            // of it. The flag is what tells a failure from a recorder that really is one second
            // behind.
            emit serverTimeBiasAnswered(QString::fromStdString(endpoint), answered, answered ? bias : -1);
        }
    } catch (const boost::thread_interrupted&) {
    }
}

void RsClientTimelineService::CalendarThread()
{
    System::SetThreadName("RsClientTimelineService::CalendarThreads");
    try {
        for (;;) {
            try {
                CalendarPass();
            } catch (const boost::thread_interrupted&) {
                throw;
            } catch (const std::exception& e) {
                // The pass raised m_calendarIdle before its queries, so one that failed there is
                // not repeated at once but at the next wake or turn of a day.
                LogPassFailure(e);
            }
        }
    } catch (const boost::thread_interrupted&) {
    }
}

std::set<int64_t> RsClientTimelineService::RecordersDays() const
{
    // A few seconds behind: the clock read at the login is off by the answer's way, and
    // a question asked before the recorder's own midnight would bring the old days.
    const int64_t margin = 5;
    std::set<int64_t> days;
    const QDateTime local = QDateTime::currentDateTime().addSecs(-margin);
    // This computer's day is put in first, so the set is never empty, even without a client or a
    // known recorder clock.
    days.insert(local.date().toJulianDay());
    if (m_client) {
        const QDateTime utc = QDateTime::currentDateTimeUtc().addSecs(-margin);
        m_client->ForEachSession([&](const RsClientInterface::SessionPtr& session) {
            session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& context) {
                if (context->clockKnown) {
                    // Days are Julian day numbers, so equal dates of several recorders fall
                    // together. At 23:30 UTC a bias of 3600 seconds gives 00:29:55 with the margin
                    // taken off, which is already the next day.
                    days.insert(utc.addSecs(context->clockBias).date().toJulianDay());
                }
            });
        });
    }
    return days;
}

void RsClientTimelineService::CalendarPass()
{
    // Wakes that arrive within this time are met by one computation, so a burst of changes does
    // not send a round of queries for each.
    boost::this_thread::sleep(boost::posix_time::milliseconds(100));
    int year = 0;
    int month = 0;
    {
        boost::mutex::scoped_lock lock(m_calendarMutex);
        while (m_calendarIdle) {
            // True means a notification or a stray wake, and the loop tests the flag again. False
            // means a second went by without one, and only then are the days compared.
            if (m_calendarCondition.timed_wait(lock, boost::posix_time::seconds(1))) {
                continue;
            }
            // Nobody asked, but a recorder's midnight may have passed: its new day holds
            // records now, and its oldest day's are gone.
            // A recorder away or back on the same day brings no day of its own.
            lock.unlock();
            const std::set<int64_t> days = RecordersDays();
            // Both sets are sorted, as std::includes requires. With {100, 101} stored, {100} is no
            // turn, as a recorder merely went away, while {101, 102} is one because 102 is new.
            const bool turned = !std::includes(m_calendarDays.begin(), m_calendarDays.end(), days.begin(), days.end());
            lock.lock();
            if (turned) {
                break;
            }
        }
        // Taken now: a request made while this computation runs asks for another.
        m_calendarIdle = true;
        year = m_calendarYear;
        month = m_calendarMonth;
    }
    // Before the questions: a day that turns while they are asked asks again.
    m_calendarDays = RecordersDays();
    std::vector<CalendarQuery> queries;
    if (m_client) {
        m_client->ForEachSession([&](const RsClientInterface::SessionPtr& session) {
            session->GetContext()->RunInSession([&](const RsClientContext::SessionContextPtr& context) {
                // Taken inside the client's session callback. No method here calls the client
                // while holding this lock, and that must stay so to keep the order the same
                // everywhere.
                boost::recursive_mutex::scoped_lock lock(m_channelMutex);
                CalendarQuery query;
                bool any = false;
                for (const ChannelFullId& channel : m_channels) {
                    const auto it = context->channels.find(channel.first);
                    if (it != context->channels.end()) {
                        // One bit for each channel index: index 5 sets 0x20. The remainder keeps
                        // the shift below the width of the type, beyond which it would be
                        // undefined; index 35 thus shares bit 3 with index 3.
                        query.channelMask |= uint32_t(1) << (it->second.info.chan.index() % 32);
                        any = true;
                    }
                }
                // A recorder with none of the timeline's channels is not asked at all.
                if (any) {
                    query.endpoint = session->GetEndpoint();
                    queries.push_back(query);
                }
            });
        });
    }
    CalendarInfo calendar;
    // The slow queries run after the session callbacks have ended and the channel lock is free.
    // Queries exist only if there is a client, so m_client needs no test here; without any, the
    // default calendar is emitted.
    for (const CalendarQuery& query : queries) {
        CalendarInfo share;
        m_client->QueryCalendarMonth(query.endpoint, int(query.channelMask), year, month, share);
        calendar.Merge(share);
    }
    emit calendarUpdated(calendar);
}
