/*
 * Keeps a mutex-guarded set of sinks and passes frames to those still alive. OnFirstSink,
 * OnNoSinks and the sinks' OnFrame run with the mutex released, because it is not recursive and
 * they may call back into the source. GetSinkCount also purges expired entries, so the hooks
 * depend on live sinks.
 */
#include "StreamSourceAbstract.h"

#include <boost/shared_ptr.hpp>

void StreamSourceAbstract::AddSink(const boost::weak_ptr<StreamSinkInterface>& sink)
{
    // Holding the sink for the whole call keeps its new entry from expiring before GetSinkCount
    // counts it.
    boost::shared_ptr<StreamSinkInterface> strong = sink.lock();
    bool inserted = false;
    {
        boost::mutex::scoped_lock lock(m_sinksMutex);
        if (m_sinks.find(sink) == m_sinks.end()) {
            m_sinks.insert(sink);
            inserted = true;
        }
    }
    if (inserted && GetSinkCount() == 1) {
        OnFirstSink();
    }
}

void StreamSourceAbstract::RemoveSink(const boost::weak_ptr<StreamSinkInterface>& sink)
{
    {
        boost::mutex::scoped_lock lock(m_sinksMutex);
        auto range = m_sinks.equal_range(sink);
        m_sinks.erase(range.first, range.second);
    }
    if (!HasSinks()) {
        OnNoSinks();
    }
}

void StreamSourceAbstract::RemoveAllSinks()
{
    {
        boost::mutex::scoped_lock lock(m_sinksMutex);
        m_sinks.clear();
    }
    OnNoSinks();
}

bool StreamSourceAbstract::HasSinks()
{
    return GetSinkCount() != 0;
}

int32_t StreamSourceAbstract::GetSinkCount()
{
    boost::mutex::scoped_lock lock(m_sinksMutex);
    for (auto it = m_sinks.begin(); it != m_sinks.end();) {
        if (it->expired()) {
            it = m_sinks.erase(it);
        } else {
            ++it;
        }
    }
    return int32_t(m_sinks.size());
}

void StreamSourceAbstract::DeliverFrame(const AvFrame& frame)
{
    if (frame.m_format.code == 0) {
        return;
    }
    // Sinks may add or remove sinks during delivery; one removed meanwhile can still receive this
    // frame.
    SinkSet copy;
    {
        boost::mutex::scoped_lock lock(m_sinksMutex);
        copy = m_sinks;
    }
    for (const auto& weak : copy) {
        boost::shared_ptr<StreamSinkInterface> sink = weak.lock();
        if (sink) {
            sink->OnFrame(frame);
        }
    }
    if (!copy.empty() && GetSinkCount() == 0) {
        OnNoSinks();
    }
}
