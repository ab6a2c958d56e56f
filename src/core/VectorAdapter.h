#pragma once

#include "core/ContainerInterfaces.h"

#include <utility>

namespace Tovik::Core {

// Sees an element of type T through its interface I (T derives from I).
template <typename I, typename T>
struct TIdentityConverter {
    static I* Convert(T& element) noexcept { return &element; }
    static const I* Convert(const T& element) noexcept { return &element; }
};

} // namespace Tovik::Core

namespace Tovik::Containers {

namespace Detail {

// The current count of an array: its GetCount() when it has one, else its size().
template <typename TArray>
int ArrayCount(const TArray& array) noexcept {
    if constexpr (requires { array.GetCount(); })
        return array.GetCount();
    else
        return static_cast<int>(array.size());
}

// Elements start .. start + count - 1 of an array (TArray const or not). A negative count shows
// the elements from start to the array's end; a count never reaches past that end (a range set
// before the array shrank stays safe).
template <typename TArray>
class TArrayRange {
public:
    TArrayRange(TArray& array, int start, int count) noexcept
        : m_array(&array)
        , m_start(start)
        , m_count(count) {}

    int GetCount() const noexcept {
        const int arrayCount = ArrayCount(*m_array);
        const int available = arrayCount > m_start ? arrayCount - m_start : 0;
        return m_count < 0 || m_count > available ? available : m_count;
    }
    auto& At(int index) const noexcept { return (*m_array)[m_start + index]; }
    void SetCount(int count) noexcept { m_count = count; }

private:
    TArray* m_array;
    int m_start;
    int m_count;
};

} // namespace Detail

// Array-range views: elements start .. start + count - 1 of an array (anything with operator[]
// and GetCount() or size()) presented as a vector of the elements' interface I, element i being
// array element start + i as TConverter sees it. A count of -1 follows the array's current count.
// The array is borrowed and must outlive the view; the view allocates nothing, takes no lock and
// follows the array owner's thread rules (reads are safe on the audio thread when the owner's
// are).
template <typename T, typename I, typename TArray,
          typename TConverter = Core::TIdentityConverter<I, T>>
class TConstVectorAdapter : public virtual IConstVector<I> {
public:
    explicit TConstVectorAdapter(const TArray& array, int start = 0, int count = -1) noexcept
        : m_range(array, start, count) {}

    int GetCount() const override { return m_range.GetCount(); }
    const I* GetItem(int index) const override { return TConverter::Convert(m_range.At(index)); }
    // -1 shows every element from the start on.
    void SetCount(int count) noexcept { m_range.SetCount(count); }

private:
    Detail::TArrayRange<const TArray> m_range;
};

// The writable form of TConstVectorAdapter: the same range, with mutable access to the elements.
template <typename T, typename I, typename TArray,
          typename TConverter = Core::TIdentityConverter<I, T>>
class TVectorAdapter : public virtual IVector<I> {
public:
    explicit TVectorAdapter(TArray& array, int start = 0, int count = -1) noexcept
        : m_range(array, start, count) {}

    int GetCount() const override { return m_range.GetCount(); }
    const I* GetItem(int index) const override {
        return TConverter::Convert(std::as_const(m_range.At(index)));
    }
    I* GetItem(int index) override { return TConverter::Convert(m_range.At(index)); }
    // -1 shows every element from the start on.
    void SetCount(int count) noexcept { m_range.SetCount(count); }

private:
    Detail::TArrayRange<TArray> m_range;
};

} // namespace Tovik::Containers
