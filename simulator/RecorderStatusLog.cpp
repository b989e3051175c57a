/*
 * Keeps received commands in arrival order behind one mutex. Readers get copies or counts made
 * under that lock, so a result stays as it was while other threads go on adding. Entries leave
 * only through Clear, all of them at once.
 */
#include "RecorderStatusLog.h"

namespace recsim {

void RecorderStatusLog::Add(const void* connection, uint32_t mainCode, uint32_t subCode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(StatusCommandEntry{connection, mainCode, subCode});
}

std::vector<StatusCommandEntry> RecorderStatusLog::All() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

std::vector<uint32_t> RecorderStatusLog::SubCodes(uint32_t mainCode) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<uint32_t> codes;
    for (const StatusCommandEntry& entry : m_entries) {
        if (entry.mainCode == mainCode) {
            codes.push_back(entry.subCode);
        }
    }
    return codes;
}

size_t RecorderStatusLog::Count(uint32_t mainCode, uint32_t subCode) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t count = 0;
    for (const StatusCommandEntry& entry : m_entries) {
        // Repeats count each time: after (1,5), (1,6), (1,5), asking for main code 1 and sub code
        // 5 gives 2.
        count += entry.mainCode == mainCode && entry.subCode == subCode ? 1 : 0;
    }
    return count;
}

void RecorderStatusLog::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

}  // namespace recsim
