#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

namespace Tovik::Core {

// Allocator object of a CValueArray: hands out and takes back raw blocks of a byte size. The
// array owns its allocator object and deletes it with itself.
class IValueArrayAllocator {
public:
    virtual void* Allocate(std::size_t byteCount) = 0;
    virtual void Free(void* data, std::size_t byteCount) = 0;
    virtual IValueArrayAllocator* Clone() const = 0;

    virtual ~IValueArrayAllocator() = default;
};

// A growable array of plain values of type T (copied as raw values, never constructed or
// destroyed). The array owns its data and its allocator object (a clone of the one it was given,
// when given one); without an allocator object the data is a new[] block.
//
// While the zero-fill flag is set (every constructor sets it) elements that a size increase
// brings into use start at zero. Views that expose the array as a value vector read its size and
// elements through GetSizePointer and GetDataPointer, which point at the array's own fields; the
// array is therefore neither copyable nor movable. No lock: the owner serialises access; GetSize,
// GetData and indexing never allocate. Indices are not checked.
template <typename T>
class CValueArray {
    static_assert(std::is_trivially_copyable_v<T>, "CValueArray holds plain values");
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned element type");

public:
    // size elements (none for 0): copies of values[0..size-1] when values is given, zeros
    // otherwise. The array keeps a clone of the allocator object, never the given object. A
    // negative size counts as 0: stored as it is, it would make a later growth write before the
    // new block.
    CValueArray(int size, const T* values, const IValueArrayAllocator* allocator)
        : m_capacity(size > 0 ? size : 0)
        , m_size(m_capacity) {
        if (allocator != nullptr) {
            m_allocator = allocator->Clone();
        }
        if (size > 0) {
            try {
                m_data = Allocate(size);
            } catch (...) {
                delete m_allocator;
                throw;
            }
            if (values != nullptr) {
                std::memcpy(static_cast<void*>(m_data), values, Bytes(size));
            } else {
                std::memset(static_cast<void*>(m_data), 0, Bytes(size));
            }
        }
    }

    explicit CValueArray(int size)
        : CValueArray(size, nullptr, nullptr) {}

    CValueArray(const CValueArray&) = delete;
    CValueArray& operator=(const CValueArray&) = delete;

    ~CValueArray() {
        FreeData(m_data, m_capacity);
        delete m_allocator;
    }

    // Nothing when n equals the size. Growth past the capacity reallocates to exactly n elements
    // keeping the values worth keeping; with the zero-fill flag set, elements coming into use
    // start at zero. Shrinking keeps the capacity and the data. A negative n counts as 0.
    void SetSize(int n) {
        if (n < 0) {
            n = 0;
        }
        if (n == m_size) {
            return;
        }
        if (n > m_capacity) {
            const int kept = SetCapacity(n);
            if (kept < n) {
                std::memset(static_cast<void*>(m_data + kept), 0, Bytes(n - kept));
            }
            m_capacity = n;
        } else if (m_zeroFill && n > m_size) {
            std::memset(static_cast<void*>(m_data + m_size), 0, Bytes(n - m_size));
        }
        m_size = n;
    }

    int GetSize() const noexcept { return m_size; }
    int GetCapacity() const noexcept { return m_capacity; }
    bool IsZeroFill() const noexcept { return m_zeroFill; }

    // Null while nothing is allocated.
    T* GetData() noexcept { return m_data; }
    const T* GetData() const noexcept { return m_data; }
    T& operator[](int index) noexcept { return m_data[index]; }
    const T& operator[](int index) const noexcept { return m_data[index]; }

    // Stable pointers to the array's own size and data fields, valid for its lifetime.
    const int* GetSizePointer() const noexcept { return m_sizePointer; }
    T* const* GetDataPointer() const noexcept { return m_dataPointer; }

private:
    static std::size_t Bytes(int count) noexcept {
        return static_cast<std::size_t>(count) * sizeof(T);
    }

    T* Allocate(int count) {
        if (m_allocator != nullptr) {
            void* block = m_allocator->Allocate(Bytes(count));
            if (block == nullptr) {
                throw std::bad_alloc();
            }
            return static_cast<T*>(block);
        }
        return new T[static_cast<std::size_t>(count)];
    }

    void FreeData(T* data, int capacity) noexcept {
        if (data == nullptr) {
            return;
        }
        if (m_allocator != nullptr) {
            m_allocator->Free(data, Bytes(capacity));
        } else {
            delete[] data;
        }
    }

    // Moves the data to a new block of n elements (none when n < 1), keeping the first
    // min(n, k) elements where k is the count worth keeping (the size with zero-fill, the
    // capacity without); leaves the capacity field to the caller and returns k. Private: the
    // capacity field is consistent only once SetSize has recorded it.
    int SetCapacity(int n) {
        const int worthKeeping = m_zeroFill ? m_size : m_capacity;
        if (n != m_capacity) {
            T* data = nullptr;
            if (n >= 1) {
                data = Allocate(n);
                const int copied = n < worthKeeping ? n : worthKeeping;
                if (copied > 0) {
                    std::memcpy(static_cast<void*>(data), m_data, Bytes(copied));
                }
            }
            FreeData(m_data, m_capacity);
            m_data = data;
        }
        return worthKeeping;
    }

    int m_capacity = 0;
    int m_size = 0;
    bool m_zeroFill = true;
    T* m_data = nullptr;
    IValueArrayAllocator* m_allocator = nullptr;
    const int* m_sizePointer = &m_size;
    T* const* m_dataPointer = &m_data;
};

extern template class CValueArray<double>;

} // namespace Tovik::Core
