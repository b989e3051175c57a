/*
 * Records each stream as one entry, appended when it opens and never removed, so ended streams
 * stay readable together with how they ended. Later events find the open entry by connection and
 * id and change it in place; an event that matches none is dropped. One mutex guards the list, and
 * the readers work on copies.
 */
#include "RecorderStreamReport.h"

namespace recsim {

// The pointer leads into m_entries, and a push_back may move the entries, so it is good only while
// the caller still holds the lock.
StreamEntry* RecorderStreamReport::FindOpen(const void* connection, uint32_t id)
{
    // From the newest: a client may reuse an id once the stream it named ended.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->open && it->connection == connection && it->id == id) {
            return &*it;
        }
    }
    return nullptr;
}

void RecorderStreamReport::Opened(const void* connection, uint32_t id, int channel, int stream, int64_t beginSecond,
                                  int64_t endSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    StreamEntry entry;
    entry.connection = connection;
    entry.id = id;
    entry.channel = channel;
    entry.stream = stream;
    entry.beginSecond = beginSecond;
    entry.endSecond = endSecond;
    m_entries.push_back(entry);
}

void RecorderStreamReport::Closed(const void* connection, uint32_t id, StreamEnd how)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (StreamEntry* entry = FindOpen(connection, id)) {
        entry->open = false;
        entry->end = how;
    }
}

void RecorderStreamReport::ClosedAll(const void* connection)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (StreamEntry& entry : m_entries) {
        // Entries that ended earlier keep their own reason; only those still open are marked.
        if (entry.open && entry.connection == connection) {
            entry.open = false;
            entry.end = STREAM_END_CONNECTION;
        }
    }
}

void RecorderStreamReport::DataRequested(const void* connection, uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (StreamEntry* entry = FindOpen(connection, id)) {
        ++entry->dataRequests;
    }
}

void RecorderStreamReport::Repositioned(const void* connection, uint32_t id, int64_t beginSecond, int64_t endSecond)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (StreamEntry* entry = FindOpen(connection, id)) {
        ++entry->repositions;
        // The new span overwrites the old one, so an entry shows just the latest.
        entry->beginSecond = beginSecond;
        entry->endSecond = endSecond;
    }
}

std::vector<StreamEntry> RecorderStreamReport::All() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

std::vector<StreamEntry> RecorderStreamReport::Open() const
{
    std::vector<StreamEntry> open;
    // All takes the lock itself, so m_mutex must not be held here: std::mutex is not recursive.
    for (const StreamEntry& entry : All()) {
        if (entry.open) {
            open.push_back(entry);
        }
    }
    return open;
}

size_t RecorderStreamReport::OpenCount(int channel, int stream) const
{
    size_t count = 0;
    for (const StreamEntry& entry : Open()) {
        count += entry.channel == channel && entry.stream == stream ? 1 : 0;
    }
    return count;
}

std::vector<StreamEntry> RecorderStreamReport::OfChannel(int channel) const
{
    std::vector<StreamEntry> out;
    for (const StreamEntry& entry : All()) {
        if (entry.channel == channel) {
            out.push_back(entry);
        }
    }
    return out;
}

uint32_t RecorderStreamReport::DataRequests() const
{
    uint32_t count = 0;
    // Ended streams count too, so closing one does not lower the sum.
    for (const StreamEntry& entry : All()) {
        count += entry.dataRequests;
    }
    return count;
}

}  // namespace recsim
