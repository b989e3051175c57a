#pragma once
// A source of media frames with a set of weakly held sinks.

#include "StreamSinkInterface.h"

#include <boost/weak_ptr.hpp>

#include <cstdint>

class StreamSourceInterface
{
public:
    virtual void AddSink(const boost::weak_ptr<StreamSinkInterface>& sink) = 0;
    virtual void RemoveSink(const boost::weak_ptr<StreamSinkInterface>& sink) = 0;
    virtual void RemoveAllSinks() = 0;
    virtual bool HasSinks() = 0;
    virtual int32_t GetSinkCount() = 0;
    virtual ~StreamSourceInterface() = default;
};
