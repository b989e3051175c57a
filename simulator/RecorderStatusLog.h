#pragma once
// The status commands (main and sub code) a simulated recorder takes, in the
// order they arrive, so tests see which requests a client sends per device
// type and how often its periodic rounds come.

#include <cstdint>
#include <mutex>
#include <vector>

namespace recsim {

struct StatusCommandEntry {
    const void* connection = nullptr;  // tells connections apart; never dereferenced
    uint32_t mainCode = 0;
    uint32_t subCode = 0;
};

class RecorderStatusLog {
public:
    void Add(const void* connection, uint32_t mainCode, uint32_t subCode);
    std::vector<StatusCommandEntry> All() const;
    // The sub codes taken with the main code, in order.
    std::vector<uint32_t> SubCodes(uint32_t mainCode) const;
    size_t Count(uint32_t mainCode, uint32_t subCode) const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::vector<StatusCommandEntry> m_entries;
};

}  // namespace recsim
