#pragma once
// One media frame: numbers and times of its producer, a view of its payload,
// its format, and a side buffer of fixed size.

#include "InplaceBuffer.h"
#include "MediaFormat.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_array.hpp>

#include <cstdint>

class AvFrame
{
public:
    static constexpr uint32_t SIDE_BUFFER_SIZE = 8192;

    AvFrame();
    // Allocates an uninitialised payload of the given size.
    AvFrame(const MediaFormat& format, uint32_t payloadSize, int32_t number4, int32_t number1,
            int32_t number2, const boost::posix_time::ptime& time3);
    // copy: the payload is copied into the frame; otherwise the frame points at
    // the caller's bytes, which the caller keeps alive.
    AvFrame(const MediaFormat& format, const unsigned char* data, uint32_t length, int32_t number4,
            int32_t number1, int32_t number2, const boost::posix_time::ptime& time3, bool copy);
    AvFrame(const AvFrame& other);
    AvFrame& operator=(const AvFrame& other);
    virtual ~AvFrame();

    // A frame with its own copy of the payload.
    AvFrame DeepCopy() const;
    void SetPayload(const boost::shared_array<unsigned char>& storage, uint32_t size);

    int32_t m_number1 = -1;
    int32_t m_number2 = -1;
    boost::posix_time::ptime m_time3;
    int32_t m_number4 = 0;
    int64_t m_number5 = 0;
    boost::posix_time::ptime m_time6;
    InplaceBuffer<unsigned char> m_payload;
    MediaFormat m_format;
    bool m_flag = false;
    boost::shared_array<unsigned char> m_storage;
    boost::shared_array<unsigned char> m_sideBuffer;

private:
    void AllocateSideBuffer();
    void CopyFieldsFrom(const AvFrame& other);
};
