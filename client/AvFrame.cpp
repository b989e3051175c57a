/*
 * Builds and copies media frames whose payload is shared between copies while the side buffer
 * belongs to one frame. m_payload only points at the bytes and m_storage owns them, if the frame
 * owns them at all, so the two are set together. A write to the payload through one copy shows in
 * the others until DeepCopy separates them.
 */
#include "AvFrame.h"

#include <cstring>

AvFrame::AvFrame()
{
    AllocateSideBuffer();
}

AvFrame::AvFrame(const MediaFormat& format, uint32_t payloadSize, int32_t number4, int32_t number1,
                 int32_t number2, const boost::posix_time::ptime& time3)
    : m_number1(number1)
    , m_number2(number2)
    , m_time3(time3)
    , m_number4(number4)
    , m_format(format)
{
    AllocateSideBuffer();
    m_storage.reset(new unsigned char[payloadSize]);
    m_payload.Set(m_storage.get(), payloadSize);
}

AvFrame::AvFrame(const MediaFormat& format, const unsigned char* data, uint32_t length, int32_t number4,
                 int32_t number1, int32_t number2, const boost::posix_time::ptime& time3, bool copy)
    : m_number1(number1)
    , m_number2(number2)
    , m_time3(time3)
    , m_number4(number4)
    , m_format(format)
{
    AllocateSideBuffer();
    if (copy) {
        m_storage.reset(new unsigned char[length]);
        // An empty payload may come with a null pointer, which memcpy must not get even for zero
        // bytes.
        if (length != 0) {
            std::memcpy(m_storage.get(), data, length);
        }
        m_payload.Set(m_storage.get(), length);
    } else {
        // m_storage stays empty, so plain copies of this frame also depend on the caller's bytes.
        m_payload.Set(const_cast<unsigned char*>(data), length);
    }
}

AvFrame::AvFrame(const AvFrame& other)
{
    AllocateSideBuffer();
    CopyFieldsFrom(other);
}

AvFrame& AvFrame::operator=(const AvFrame& other)
{
    if (this != &other) {
        CopyFieldsFrom(other);
    }
    return *this;
}

AvFrame::~AvFrame() = default;

void AvFrame::AllocateSideBuffer()
{
    // The trailing () zeroes the buffer, which copying reads in full.
    m_sideBuffer.reset(new unsigned char[SIDE_BUFFER_SIZE]());
}

void AvFrame::CopyFieldsFrom(const AvFrame& other)
{
    m_number1 = other.m_number1;
    m_number2 = other.m_number2;
    m_time3 = other.m_time3;
    m_number4 = other.m_number4;
    m_number5 = other.m_number5;
    m_time6 = other.m_time6;
    m_format = other.m_format;
    m_flag = other.m_flag;
    // The side buffer is each frame's own; the payload is shared.
    std::memcpy(m_sideBuffer.get(), other.m_sideBuffer.get(), SIDE_BUFFER_SIZE);
    m_storage = other.m_storage;
    m_payload = other.m_payload;
}

AvFrame AvFrame::DeepCopy() const
{
    AvFrame copy(*this);
    // Drops only the copy's reference to the shared payload; an empty source then leaves the copy
    // without one.
    copy.m_storage.reset();
    copy.m_payload = InplaceBuffer<unsigned char>();
    if (!m_payload.Empty()) {
        // Also done for a frame that points at a caller's bytes, so the result owns its payload
        // either way.
        copy.m_storage.reset(new unsigned char[m_payload.Size()]);
        std::memcpy(copy.m_storage.get(), m_payload.Data(), m_payload.Size());
        copy.m_payload.Set(copy.m_storage.get(), m_payload.Size());
    }
    return copy;
}

void AvFrame::SetPayload(const boost::shared_array<unsigned char>& storage, uint32_t size)
{
    m_storage = storage;
    m_payload.Set(storage.get(), size);
}
