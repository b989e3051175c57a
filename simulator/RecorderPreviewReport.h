#pragma once
// The live previews a simulated recorder serves, as tests see them: which
// channel and stream each connection asked for, and when each ended (stopped
// by the client, ended by the recorder with code 204, or gone with its
// connection).

#include <cstdint>
#include <mutex>
#include <vector>

namespace recsim {

struct PreviewEntry {
    const void* connection = nullptr;  // tells connections apart; never dereferenced
    uint32_t id = 0;                   // the client's preview id on that connection
    int channel = 0;
    int stream = 0;                    // 0 main, 1 sub, 2 mobile
    bool open = true;
};

class RecorderPreviewReport {
public:
    void Opened(const void* connection, uint32_t id, int channel, int stream);
    // Nothing when the preview is not open.
    void Closed(const void* connection, uint32_t id);
    void ClosedAll(const void* connection);

    // Every preview served so far, in the order they opened.
    std::vector<PreviewEntry> All() const;
    std::vector<PreviewEntry> Open() const;
    size_t OpenCount(int channel, int stream) const;

private:
    mutable std::mutex m_mutex;
    std::vector<PreviewEntry> m_entries;
};

}  // namespace recsim
