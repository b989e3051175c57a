/*
 * Collects mark-to-measure intervals under one mutex and reports them period by period. Mark
 * starts an interval, Measure closes it, and Take reads the period and folds it into the running
 * totals.
 */
#include "IntervalMeter.h"

#include <algorithm>

void IntervalMeter::Measure()
{
    boost::mutex::scoped_lock lock(m_mutex);
    if (!m_lastMark.is_special()) {
        const double interval =
            double((boost::posix_time::microsec_clock::universal_time() - m_lastMark).total_microseconds()) /
            1000000.0;
        m_sum += interval;
        m_max = std::max(m_max, interval);
        ++m_count;
    }
    // Clearing the mark makes a second Measure without a new Mark add nothing.
    m_lastMark = boost::posix_time::ptime();
}

void IntervalMeter::Mark()
{
    boost::mutex::scoped_lock lock(m_mutex);
    m_lastMark = boost::posix_time::microsec_clock::universal_time();
}

uint32_t IntervalMeter::Take(double& average, double& maximum)
{
    boost::mutex::scoped_lock lock(m_mutex);
    const uint32_t count = m_count;
    // Intervals of 0.2 and 0.4 give 0.3; an empty period gives 0.
    average = count != 0 ? m_sum / count : 0.0;
    maximum = m_max;
    m_totalSum += m_sum;
    m_totalCount += count;
    m_totalMax = std::max(m_totalMax, m_max);
    m_sum = 0;
    m_max = 0;
    m_count = 0;
    m_lastMark = boost::posix_time::ptime();
    return count;
}
