#pragma once
// A sink that notices changes of the media format before it processes a frame.

#include "AvFrame.h"
#include "MediaFormat.h"
#include "StreamSinkInterface.h"

class StreamSinkAbstract : public StreamSinkInterface
{
public:
    StreamSinkAbstract() = default;
    ~StreamSinkAbstract() override = default;

    void OnFrame(const AvFrame& frame) override;
    virtual void ProcessFrame(const AvFrame& frame) = 0;
    virtual void OnFormatChanged(const MediaFormat& oldFormat, const MediaFormat& newFormat,
                                 const AvFrame& frame);

protected:
    MediaFormat m_format;
};
