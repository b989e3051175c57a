#pragma once
// Measures the time between a mark and the next measurement, over a period.

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/mutex.hpp>

#include <cstdint>

class IntervalMeter
{
public:
    // Adds the seconds since the last mark, if there is one, and forgets the mark.
    void Measure();
    void Mark();
    // The average and the largest interval of the period, in seconds; returns
    // how many intervals the period held and starts a new period.
    uint32_t Take(double& average, double& maximum);

private:
    boost::mutex m_mutex;
    boost::posix_time::ptime m_lastMark;  // not-a-date-time: no mark
    double m_sum = 0;
    double m_max = 0;
    uint32_t m_count = 0;
    double m_totalSum = 0;
    double m_totalMax = 0;
    uint64_t m_totalCount = 0;
};
