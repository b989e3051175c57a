#pragma once
// Finds simulated recorders: one UDP probe to each configured loopback port,
// then the answers that arrive within the search window.

#include "RSNet.h"

#include <atomic>
#include <cstdint>
#include <vector>

class RsNetSearch {
public:
    static std::vector<RSNetFoundDevice> Run(const std::vector<uint16_t>& ports, int windowMs,
                                             const std::atomic<bool>* cancel = nullptr);
};
