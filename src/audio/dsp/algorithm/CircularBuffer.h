#pragma once

#include "core/ContainerInterfaces.h"

#include <algorithm>
#include <memory>

namespace Tovik::Core {

// A ring of samples whose size is a power of two, so that positions wrap with a mask, and a
// write position that the ring step advances. Resizing drops the contents: new storage is not
// initialised (Clear zeroes it). Sizes are capped at 2^30.
//
// Ownership: the ring owns its storage; a copy duplicates it. One thread at a time. SetCount and
// copying allocate; Clear and Step never do, so a ring sized beforehand is safe on the audio
// thread.
template <class T>
class TCircularBuffer : public virtual Containers::ICount {
public:
    static constexpr int kMaxSize = 1 << 30;

    explicit TCircularBuffer(int size = 0) { SetCount(size); }
    TCircularBuffer(const TCircularBuffer& other)
        : m_data(other.m_size > 0 ? new T[other.m_size] : nullptr)
        , m_mask(other.m_mask)
        , m_writePosition(other.m_writePosition)
        , m_size(other.m_size) {
        std::copy(other.m_data.get(), other.m_data.get() + other.m_size, m_data.get());
    }
    TCircularBuffer& operator=(const TCircularBuffer& other) {
        if (this != &other) {
            TCircularBuffer copy(other);
            std::swap(m_data, copy.m_data);
            m_mask = copy.m_mask;
            m_writePosition = copy.m_writePosition;
            m_size = copy.m_size;
        }
        return *this;
    }
    ~TCircularBuffer() override = default;

    int GetCount() const override { return m_size; }
    // Raises the size to a power of two (0 stays 0, 1 gives 2, negative gives 0) and replaces the
    // storage when that size differs from the current one. Returns the size.
    int SetCount(int count) override {
        const int size = RoundUp(count);
        if (size != m_size) {
            m_data.reset(size > 0 ? new T[size] : nullptr);
            m_size = size;
            m_mask = size > 0 ? size - 1 : 0;
        }
        return m_size;
    }

    // Zeroes every sample and restarts at position 0.
    void Clear() noexcept {
        std::fill(m_data.get(), m_data.get() + m_size, T());
        m_writePosition = 0;
    }
    // Writes a sample at the next position.
    void Write(T input) noexcept {
        m_writePosition = (m_writePosition + 1) & m_mask;
        m_data[m_writePosition] = input;
    }
    // Returns the sample written delay steps ago (1 to the size), then writes the input. The
    // read comes first, so a ring of delay samples suffices.
    T Step(T input, int delay) noexcept {
        const T output = m_data[(m_writePosition - delay + 1) & m_mask];
        Write(input);
        return output;
    }

    int GetMask() const { return m_mask; }
    int GetWritePosition() const { return m_writePosition; }

private:
    static int RoundUp(int count) {
        if (count <= 0)
            return 0;
        if (count >= kMaxSize)
            return kMaxSize;
        int size = 2;
        while (size < count)
            size <<= 1;
        return size;
    }

    std::unique_ptr<T[]> m_data;
    int m_mask = 0;
    int m_writePosition = 0;
    int m_size = 0;
};

} // namespace Tovik::Core
