#pragma once
// Accumulates amounts and turns them into a rate per second at each sample.

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>

class RateMeter
{
public:
    static constexpr int RING_SIZE = 10;

    RateMeter();

    void Add(int64_t amount);
    // Writes the rate since the last sample (0 when no time has passed) and
    // returns the average of the last RING_SIZE rates.
    double Sample(double& rate);

private:
    boost::mutex m_mutex;
    int64_t m_value = 0;  // 64 bits: a second of a fast stream in bits overflows 32
    int64_t m_peak = 0;
    boost::posix_time::ptime m_lastSample;
    double m_ring[RING_SIZE] = {};
    int m_position = 0;
};
