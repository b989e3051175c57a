#pragma once
// The sink set of a stream source. Sinks are held weakly, so that a source
// never keeps a sink (and its window) alive; one sink object is one entry,
// however its weak references were made.

#include "AvFrame.h"
#include "StreamSourceInterface.h"

#include <boost/smart_ptr/owner_less.hpp>
#include <boost/thread/mutex.hpp>

#include <set>

class StreamSourceAbstract : public virtual StreamSourceInterface
{
public:
    StreamSourceAbstract() = default;
    ~StreamSourceAbstract() override = default;

    void AddSink(const boost::weak_ptr<StreamSinkInterface>& sink) override;
    void RemoveSink(const boost::weak_ptr<StreamSinkInterface>& sink) override;
    void RemoveAllSinks() override;
    bool HasSinks() override;
    int32_t GetSinkCount() override;

    // Hands the frame to every live sink, outside the lock.
    virtual void DeliverFrame(const AvFrame& frame);
    virtual void OnFirstSink() {}
    virtual void OnNoSinks() {}

private:
    typedef std::set<boost::weak_ptr<StreamSinkInterface>,
                     boost::owner_less<boost::weak_ptr<StreamSinkInterface>>>
        SinkSet;

    boost::mutex m_sinksMutex;
    SinkSet m_sinks;
};
