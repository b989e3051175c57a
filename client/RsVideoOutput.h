#pragma once
// One native window of the GUI that sinks show streams in.

#include "RsVideoOutputSink.h"

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

class RsVideoOutput
{
public:
    typedef boost::shared_ptr<RsVideoOutput> Ptr;
    typedef boost::shared_ptr<RsVideoOutputSink> SinkPtr;

    static Ptr Create(RsWindow window);
    virtual ~RsVideoOutput() = default;

    // A new sink bound to the window; remembered (weakly) as the current one.
    SinkPtr CreateSink(const RsVideoOutputSink::ListenerPtr& listener, const VideoRect& outputRect,
                       RsVideoOutputSink::DrawCallback chained, void* chainedUser);
    void Refresh();
    RsWindow GetWindow() const { return m_window; }

private:
    explicit RsVideoOutput(RsWindow window);

    const RsWindow m_window;
    boost::weak_ptr<RsVideoOutputSink> m_sink;
};
