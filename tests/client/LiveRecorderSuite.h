#pragma once
// What the live video tests against a simulated recorder share: the network
// library started once per suite with short waits, and a camera tile (a video
// output with one sink reporting to a recording listener).

#include "RSNet.h"
#include "RecordingSinkListener.h"
#include "RsVideoOutput.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

class LiveRecorderSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_NE(RSNetInit(), 0);
        RSNetTiming timing = {};
        timing.reconnectIntervalMs = 100;
        timing.connectTimeoutMs = 2000;
        RSNetSetTiming(&timing);
    }
    static void TearDownTestSuite() { RSNetRelease(); }
};

struct LiveTile {
    LiveTile() = default;
    LiveTile(RsWindow window, const VideoRect& outputRect)
        : output(RsVideoOutput::Create(window))
        , listener(boost::make_shared<RecordingSinkListener>())
        , sink(output->CreateSink(listener, outputRect, nullptr, nullptr))
    {
    }

    RsVideoOutput::Ptr output;
    boost::shared_ptr<RecordingSinkListener> listener;
    RsVideoOutput::SinkPtr sink;
};
