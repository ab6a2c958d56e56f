#pragma once

#include <climits>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace Tovik::Core {

// Capacity rule of exponentially growing vectors (the framework string's buffer). Growth is by
// half the capacity at least, rounded up to a multiple of 4, so repeated appends cost amortised
// constant time; a vector shrinks only below two thirds of its capacity. Holds no state.
class CExpGrowthStrategy {
public:
    // The capacity a vector of the given capacity should have for the requested size.
    static constexpr int GetTargetCapacity(int capacity, int size) noexcept {
        if (size > capacity) {
            const long long grown = static_cast<long long>(capacity) * 3 / 2;
            return RoundUp4(size > grown ? size : grown, size);
        }
        if (size >= (2 * static_cast<long long>(capacity)) / 3) {
            return capacity;
        }
        // Rounding up must never turn a shrink into a growth (a capacity that is not a multiple
        // of 4, from a vector built with an exact capacity).
        const int shrunk = RoundUp4(size, size);
        return shrunk < capacity ? shrunk : capacity;
    }

private:
    // Rounds up to a multiple of 4; where that leaves the int range, the largest multiple of 4
    // that is still at least the requested size, else the size itself.
    static constexpr int RoundUp4(long long value, int size) noexcept {
        const long long rounded = (value + 3) / 4 * 4;
        if (rounded <= INT_MAX) {
            return static_cast<int>(rounded);
        }
        constexpr int largest = INT_MAX / 4 * 4;
        return size <= largest ? largest : size;
    }
};

// Capacity rule that grows by a fixed step (1 in every vector of the framework): growth
// reallocates to the requested size or capacity + step, whichever is larger; a vector shrinks
// once the size falls more than one step below the capacity.
class CStepGrowthStrategy {
public:
    int GetTargetCapacity(int capacity, int size) const noexcept {
        if (size > capacity) {
            const long long stepped = static_cast<long long>(capacity) + m_step;
            return size >= stepped ? size : static_cast<int>(stepped > INT_MAX ? INT_MAX : stepped);
        }
        if (static_cast<long long>(size) < static_cast<long long>(capacity) - m_step) {
            return size;
        }
        return capacity;
    }

private:
    int m_step = 1;
};

// Copier of the copying vector that moves kept elements as bytes: for characters, numbers and
// other trivially copyable elements.
template <typename T>
struct TMemoryCopier {
    static_assert(std::is_trivially_copyable_v<T>, "byte copies need trivially copyable elements");

    static void Copy(T* destination, const T* source, int count) noexcept {
        if (count > 0) {
            std::memcpy(destination, source, static_cast<std::size_t>(count) * sizeof(T));
        }
    }
};

// Copier of the copying vector that assigns kept elements one by one with the element's own
// assignment (class elements, pointers, numbers).
template <typename T>
struct TEqualOperatorCopier {
    static void Copy(T* destination, const T* source, int count) {
        for (int i = 0; i < count; ++i) {
            destination[i] = source[i];
        }
    }
};

// A raw growable array whose resize drops the contents whenever it reallocates.
//
// Storage is an array-new allocation of capacity elements: class elements are default-constructed
// on allocation and destroyed on release, so every slot 0..capacity-1 always holds a constructed
// element; plain elements (numbers, characters, pointers) are not initialised. Resizing within the
// capacity neither builds nor clears elements. The vector owns its storage. No lock: one thread at
// a time (the owner's). SetSize allocates only when the capacity changes; GetSize, GetData and
// indexing never allocate. Indices are not checked: callers stay within 0..GetSize()-1.
template <typename T, typename TGrowth>
class TNCDynamicVector {
public:
    TNCDynamicVector() noexcept = default;

    explicit TNCDynamicVector(int count) {
        if (count > 0) {
            m_data = Allocate(count);
            m_size = m_capacity = count;
        }
    }

    TNCDynamicVector(const TNCDynamicVector&) = delete;
    TNCDynamicVector& operator=(const TNCDynamicVector&) = delete;

    virtual ~TNCDynamicVector() { ReleaseStorage(); }

    // Sets the size to the given count (a negative one counts as 0). The growth strategy decides
    // the capacity; a smaller capacity is applied only with shrink set. On reallocation the
    // elements are replaced by fresh storage (default elements for class types).
    virtual void SetSize(int size, bool shrink) {
        if (size < 0) {
            size = 0;
        }
        const int target = m_growth.GetTargetCapacity(m_capacity, size);
        if (NeedsReallocation(target, shrink)) {
            T* data = Allocate(target);
            delete[] m_data;
            m_data = data;
            m_capacity = target;
        }
        m_size = size;
    }

    int GetSize() const noexcept { return m_size; }
    int GetCapacity() const noexcept { return m_capacity; }

    // The element array; null while the capacity is 0.
    T* GetData() noexcept { return m_data; }
    const T* GetData() const noexcept { return m_data; }

    T& operator[](int index) noexcept { return m_data[index]; }
    const T& operator[](int index) const noexcept { return m_data[index]; }

protected:
    static T* Allocate(int capacity) { return capacity > 0 ? new T[capacity] : nullptr; }

    bool NeedsReallocation(int target, bool shrink) const noexcept {
        return target > m_capacity || (target < m_capacity && shrink);
    }

    // Destroys the elements and frees the storage; the vector is left empty.
    void ReleaseStorage() noexcept {
        delete[] m_data;
        m_data = nullptr;
        m_size = m_capacity = 0;
    }

    // Hands the storage to the caller (who frees it with delete[]); the vector is left empty.
    T* TakeStorage() noexcept {
        T* data = m_data;
        m_data = nullptr;
        m_size = m_capacity = 0;
        return data;
    }

    // Frees the current storage and adopts an array-new allocation of the given capacity.
    void AdoptStorage(T* data, int size, int capacity) noexcept {
        if (data != m_data) {
            delete[] m_data;
        }
        m_data = data;
        m_size = size;
        m_capacity = capacity;
    }

    void SwapStorage(TNCDynamicVector& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    T* m_data = nullptr;
    int m_size = 0;
    int m_capacity = 0;
    [[no_unique_address]] TGrowth m_growth;
};

// The growable array that keeps its first elements when it reallocates: the first
// min(old size, new capacity) elements are carried into the new storage by the copier
// (TMemoryCopier or TEqualOperatorCopier). Same ownership, threading and allocation rules as
// TNCDynamicVector.
template <typename T, typename TGrowth, template <typename> class TCopier>
class TDynamicVector : public TNCDynamicVector<T, TGrowth> {
    using Base = TNCDynamicVector<T, TGrowth>;

public:
    TDynamicVector() noexcept = default;

    // count elements, copied from source when it is given.
    explicit TDynamicVector(int count, const T* source = nullptr)
        : Base(count) {
        if (source != nullptr && this->m_data != nullptr) {
            TCopier<T>::Copy(this->m_data, source, count);
        }
    }

    TDynamicVector(const TDynamicVector& other)
        : Base(other.m_size) {
        if (other.m_data != nullptr && this->m_data != nullptr) {
            TCopier<T>::Copy(this->m_data, other.m_data, other.m_size);
        }
    }

    // Takes the other's size and elements, growing through the strategy when needed.
    TDynamicVector& operator=(const TDynamicVector& other) {
        if (this != &other) {
            SetSize(other.m_size, false);
            if (other.m_size > 0) {
                TCopier<T>::Copy(this->m_data, other.m_data, other.m_size);
            }
        }
        return *this;
    }

    void SetSize(int size, bool shrink) override {
        if (size < 0) {
            size = 0;
        }
        const int target = this->m_growth.GetTargetCapacity(this->m_capacity, size);
        if (this->NeedsReallocation(target, shrink)) {
            // The new storage is owned here until the copy succeeded, so a throwing element
            // assignment or allocation leaves the vector as it was.
            std::unique_ptr<T[]> data(Base::Allocate(target));
            const int kept = this->m_size < target ? this->m_size : target;
            if (kept > 0) {
                TCopier<T>::Copy(data.get(), this->m_data, kept);
            }
            delete[] this->m_data;
            this->m_data = data.release();
            this->m_capacity = target;
        }
        this->m_size = size;
    }
};

} // namespace Tovik::Core
