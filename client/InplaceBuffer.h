/*
 * Pairs a pointer with an element count and hands both out unchanged. Copies share the same
 * memory, and nothing here frees it, so the owner must outlive every view.
 */
#pragma once
// A view of bytes that someone else owns.

#include <cstdint>

template <typename T>
class InplaceBuffer
{
public:
    InplaceBuffer() = default;
    InplaceBuffer(T* data, uint32_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    virtual ~InplaceBuffer() = default;
    InplaceBuffer(const InplaceBuffer&) = default;
    InplaceBuffer& operator=(const InplaceBuffer&) = default;

    T* Data() const { return m_data; }
    uint32_t Size() const { return m_size; }
    // A null pointer counts as empty even when the size is not zero.
    bool Empty() const { return m_data == nullptr || m_size == 0; }
    void Set(T* data, uint32_t size)
    {
        m_data = data;
        m_size = size;
    }

private:
    T* m_data = nullptr;
    uint32_t m_size = 0;
};
