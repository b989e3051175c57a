#pragma once
// How the video output and the GUI see a channel's stream. The slots without a
// name are kept for their place; nothing in the client calls them.

#include "AvFrame.h"

#include <cstdint>
#include <string>
#include <utility>

class VideoStreamSource
{
public:
    virtual AvFrame GetFrame() { return AvFrame(); }
    // Frame-loss ratio and bit rate in bits per second.
    virtual std::pair<double, double> GetStreamStats() { return std::make_pair(0.0, 0.0); }
    virtual double Reserved3() { return 0.0; }
    virtual void Reserved4() {}
    virtual bool Reserved5() { return false; }
    virtual std::string GetName() = 0;
    virtual void Reserved7(int32_t, int32_t) {}
    virtual void Reserved8(int32_t, int32_t) {}
    virtual void Reserved9() {}
    virtual void Reserved10(int32_t) {}
    virtual void Reserved11(int32_t, int32_t) {}
    virtual double Reserved12() { return 0.0; }
    // The statistics overlay on or off.
    virtual void SetStats(bool) {}

protected:
    // Owners hold the implementation, never delete through this interface.
    ~VideoStreamSource() = default;
};
