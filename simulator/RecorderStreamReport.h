#pragma once
// The streams a simulated recorder serves, as tests see them: live previews
// and record plays alike. For each: which connection asked for which channel
// and stream (and, for a record play, from which second to which), how often
// it was asked for more data or moved, and how it ended: stopped by the
// client, ended by the recorder, or gone with its connection.

#include <cstdint>
#include <mutex>
#include <vector>

namespace recsim {

enum StreamEnd {
    STREAM_END_NONE,        // still open
    STREAM_END_STOPPED,     // the client stopped it
    STREAM_END_RECORDER,    // the recorder ended it (a preview's 204)
    STREAM_END_CONNECTION,  // its connection went first
};

struct StreamEntry {
    const void* connection = nullptr;  // tells connections apart; never dereferenced
    uint32_t id = 0;                   // the client's id on that connection
    int channel = 0;
    int stream = 0;                    // 0 main, 1 sub, 2 mobile
    bool open = true;
    StreamEnd end = STREAM_END_NONE;
    int64_t beginSecond = 0;           // record plays: the span asked for, recorder seconds
    int64_t endSecond = 0;
    uint32_t dataRequests = 0;         // record plays: asked for more data
    uint32_t repositions = 0;          // record plays: moved to another span
};

class RecorderStreamReport {
public:
    void Opened(const void* connection, uint32_t id, int channel, int stream, int64_t beginSecond = 0,
                int64_t endSecond = 0);
    // Nothing when the stream is not open.
    void Closed(const void* connection, uint32_t id, StreamEnd how = STREAM_END_STOPPED);
    void ClosedAll(const void* connection);
    void DataRequested(const void* connection, uint32_t id);
    void Repositioned(const void* connection, uint32_t id, int64_t beginSecond, int64_t endSecond);

    // Every stream served so far, in the order they opened.
    std::vector<StreamEntry> All() const;
    std::vector<StreamEntry> Open() const;
    size_t OpenCount(int channel, int stream) const;
    // The streams of a channel, in the order they opened.
    std::vector<StreamEntry> OfChannel(int channel) const;
    uint32_t DataRequests() const;

private:
    // With the lock held: the open entry, or null.
    StreamEntry* FindOpen(const void* connection, uint32_t id);

    mutable std::mutex m_mutex;
    std::vector<StreamEntry> m_entries;
};

}  // namespace recsim
