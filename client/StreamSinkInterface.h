#pragma once

class AvFrame;

// A receiver of media frames.
class StreamSinkInterface
{
public:
    virtual void OnFrame(const AvFrame& frame) = 0;
    virtual ~StreamSinkInterface() = default;
};
