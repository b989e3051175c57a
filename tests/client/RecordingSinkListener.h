/*
 * Writes down the sink callbacks as short texts in the order they arrive, and for snapshots,
 * frames and stream loss also the values that came along. One mutex covers the writes, so
 * callbacks may arrive on another thread than the test's. TakeCalls hands out the texts so far and
 * leaves an empty list, while the value lists keep growing.
 */
#pragma once
// A video output sink listener that writes down what it was told.

#include "VideoOutputSinkListener.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class RecordingSinkListener : public VideoOutputSinkListener
{
public:
    struct Snapshot {
        std::vector<unsigned char> rgb;
        int width = 0;
        int height = 0;
        int bytesPerLine = 0;
        qint64 timeMs = 0;
    };

    void VideoOutputSink_OnSnapshot(const unsigned char* rgb, int width, int height, int bytesPerLine,
                                    qint64 timeMs) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copies bytesPerLine * height bytes, row padding included, so the record stays valid when
        // the caller reuses its buffer: 8 bytes per line and 2 lines give 16 bytes.
        snapshots.push_back(Snapshot{std::vector<unsigned char>(rgb, rgb + bytesPerLine * height), width, height,
                                     bytesPerLine, timeMs});
        calls.push_back("snapshot");
    }
    void VideoOutputSink_OnFrame(qint64 timeMs, bool) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        frameTimes.push_back(timeMs);
        calls.push_back("frame");
    }
    void VideoOutputSink_OnStreamLoss(bool lost) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        losses.push_back(lost);
        calls.push_back(lost ? "loss" : "no loss");
    }
    void VideoOutputSink_OnStub(bool, bool) override { Add("stub"); }
    void VideoOutputSink_OnBuffering() override { Add("buffering"); }
    void VideoOutputSink_OnError() override { Add("error"); }
    void VideoOutputSink_OnDisconnect() override { Add("disconnect"); }
    void VideoOutputSink_OnResetZoom() override { Add("reset zoom"); }

    std::vector<std::string> TakeCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> taken;
        // Taking and emptying happen under one lock, so no call is lost or handed out twice.
        taken.swap(calls);
        return taken;
    }

    std::vector<std::string> calls;
    std::vector<qint64> frameTimes;
    std::vector<bool> losses;
    std::vector<Snapshot> snapshots;

private:
    void Add(const char* call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        calls.push_back(call);
    }

    std::mutex m_mutex;
};
