/*
 * Makes sinks for one window and keeps a weak reference to the newest, so a refresh reaches that
 * sink while someone else still owns it and otherwise does nothing.
 */
#include "RsVideoOutput.h"

RsVideoOutput::RsVideoOutput(RsWindow window)
    : m_window(window)
{
}

RsVideoOutput::Ptr RsVideoOutput::Create(RsWindow window)
{
    return Ptr(new RsVideoOutput(window));
}

RsVideoOutput::SinkPtr RsVideoOutput::CreateSink(const RsVideoOutputSink::ListenerPtr& listener,
                                                 const VideoRect& outputRect, RsVideoOutputSink::DrawCallback chained,
                                                 void* chainedUser)
{
    SinkPtr sink(new RsVideoOutputSink(listener, m_window, outputRect, chained, chainedUser));
    m_sink = sink;
    return sink;
}

void RsVideoOutput::Refresh()
{
    if (SinkPtr sink = m_sink.lock()) {
        sink->Refresh();
    }
}
