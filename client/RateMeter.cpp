/*
 * Sums amounts between samples and turns each sum into a rate, kept in a ring for averaging. Both
 * methods take the mutex, so adding and sampling may run on different threads.
 */
#include "RateMeter.h"

#include <algorithm>

RateMeter::RateMeter()
    : m_lastSample(boost::posix_time::microsec_clock::universal_time())
{
}

void RateMeter::Add(int64_t amount)
{
    boost::mutex::scoped_lock lock(m_mutex);
    m_value += amount;
    // A negative amount can lower the sum, but not below zero.
    if (m_value < 0) {
        m_value = 0;
    }
    m_peak = std::max(m_peak, m_value);
}

double RateMeter::Sample(double& rate)
{
    boost::mutex::scoped_lock lock(m_mutex);
    const boost::posix_time::ptime now = boost::posix_time::microsec_clock::universal_time();
    const int64_t elapsedUs = (now - m_lastSample).total_microseconds();
    // An amount of 500 over half a second gives 1000 per second.
    rate = elapsedUs > 0 ? double(m_value) / (double(elapsedUs) / 1000000.0) : 0.0;
    m_ring[m_position] = rate;
    m_position = (m_position + 1) % RING_SIZE;
    m_lastSample = now;
    m_value = 0;
    m_peak = 0;
    double sum = 0;
    for (double r : m_ring) {
        sum += r;
    }
    return sum / RING_SIZE;
}
