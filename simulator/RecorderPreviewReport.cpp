/*
 * Logs live previews under one mutex: opening appends an entry, and closing only clears its open
 * flag, so ended previews stay listed in their order. The queries work on a copy, so callers hold
 * nothing that points into the shared vector.
 */
#include "RecorderPreviewReport.h"

namespace recsim {

void RecorderPreviewReport::Opened(const void* connection, uint32_t id, int channel, int stream)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(PreviewEntry{connection, id, channel, stream, true});
}

void RecorderPreviewReport::Closed(const void* connection, uint32_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (PreviewEntry& entry : m_entries) {
        // Closed entries stay in the list, so an id used again matches its old ones too; those
        // need no change.
        if (entry.open && entry.connection == connection && entry.id == id) {
            entry.open = false;
        }
    }
}

void RecorderPreviewReport::ClosedAll(const void* connection)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (PreviewEntry& entry : m_entries) {
        if (entry.connection == connection) {
            entry.open = false;
        }
    }
}

std::vector<PreviewEntry> RecorderPreviewReport::All() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

std::vector<PreviewEntry> RecorderPreviewReport::Open() const
{
    std::vector<PreviewEntry> open;
    // All() locks and copies; taking the mutex here as well would lock it twice.
    for (const PreviewEntry& entry : All()) {
        if (entry.open) {
            open.push_back(entry);
        }
    }
    return open;
}

size_t RecorderPreviewReport::OpenCount(int channel, int stream) const
{
    size_t count = 0;
    for (const PreviewEntry& entry : Open()) {
        count += entry.channel == channel && entry.stream == stream ? 1 : 0;
    }
    return count;
}

}  // namespace recsim
