#pragma once

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The storage shared by the typed value buffers (CDataBuffer and CIncrementalDataBuffer): one
// value with its type code, its size in bytes and its storage (new[] bytes, or a nested object
// of type N for type Object). An implementation detail of those two buffers, which hold it as a
// member; nothing else uses it.

namespace Tovik::Serialization::Detail {

// The type codes; their names in TypeName are part of the stored format.
enum EValueType : std::int32_t {
    kNone = 0,
    kObject = 1,
    kBool = 2,
    kInt32 = 3,
    kFloat32 = 4,
    kFloat64 = 5,
    kString = 6,
    kBytes = 7,
    kInt64 = 8,
};

constexpr int kValueTypeCount = 9;

// The stored name of a type code; "None" for a code outside the table.
const char* TypeName(int code);
// The code whose name matches the text exactly (letter case included); -1 when none does.
int FindTypeName(const char* text);

template <class T>
bool AreEqualNumbers(const T& stored, const T& value) {
    // A change to or from NaN must count as a change, while two NaNs are the same value.
    if (std::isnan(stored) || std::isnan(value))
        return std::isnan(stored) && std::isnan(value);
    return stored == value;
}

// One typed value. Freeing always leaves type None, size 0 and no storage. Owns its storage.
template <class N>
class TTypedValue {
public:
    // Any non-zero size serves for objects; every object value carries this one.
    static constexpr std::uint64_t kObjectSize = sizeof(N*);

    TTypedValue() = default;
    // Reserves size bytes, still of type None.
    explicit TTypedValue(std::size_t size)
        : m_size(size) {
        if (size != 0)
            m_bytes = new char[size];
    }
    ~TTypedValue() { Free(); }

    TTypedValue(const TTypedValue&) = delete;
    TTypedValue& operator=(const TTypedValue&) = delete;

    EValueType GetType() const { return m_type; }
    std::uint64_t GetSize() const { return m_size; }
    const char* GetBytes() const { return m_bytes; }
    // The nested object when the value is a well-formed object value, otherwise null.
    N* GetObject() const { return m_type == kObject && m_size == kObjectSize ? m_object : nullptr; }

    void Free() {
        delete m_object;
        m_object = nullptr;
        delete[] m_bytes;
        m_bytes = nullptr;
        m_size = 0;
        m_type = kNone;
    }

    // Frees the value and takes the object as the new one.
    void AdoptObject(N* object) {
        Free();
        m_object = object;
        m_size = kObjectSize;
        m_type = kObject;
    }

    // Frees the value and takes a new[] block (null for size 0) as Bytes.
    void AdoptBytes(char* bytes, std::uint64_t size) {
        Free();
        m_bytes = bytes;
        m_size = size;
        m_type = kBytes;
    }

    template <class T>
    void Store(EValueType type, const T& value) {
        if (m_type != type || m_size != sizeof(T))
            Free();
        m_size = sizeof(T);
        if (!m_bytes)
            m_bytes = new char[sizeof(T)];
        std::memcpy(m_bytes, &value, sizeof(T));
        m_type = type;
    }

    template <class T>
    bool Load(EValueType type, T& value) const {
        if (m_type != type || m_size != sizeof(T) || !m_bytes)
            return false;
        std::memcpy(&value, m_bytes, sizeof(T));
        return true;
    }

    // Null data with a non-zero size is refused: false, value freed.
    bool StoreData(const void* data, std::size_t size) {
        if (!data && size != 0) {
            Free();
            return false;
        }
        char* copy = nullptr;
        if (size != 0) {
            // Copied before the old value goes, in case the bytes are that value.
            copy = new char[size];
            std::memcpy(copy, data, size);
        }
        AdoptBytes(copy, size);
        return true;
    }

    // A null text gives a String without storage.
    void StoreString(const char* text) {
        char* copy = nullptr;
        std::size_t size = 0;
        if (text) {
            size = std::strlen(text) + 1;
            copy = new char[size];
            std::memcpy(copy, text, size);
        }
        Free();
        m_bytes = copy;
        m_size = size;
        m_type = kString;
    }

    // Bytes: a new[] copy, or null and 0 when empty.
    bool LoadData(void*& data, std::size_t& size) const {
        if (m_type != kBytes)
            return false;
        if (m_size == 0 || !m_bytes) {
            data = nullptr;
            size = 0;
            return true;
        }
        char* copy = new char[m_size];
        std::memcpy(copy, m_bytes, m_size);
        data = copy;
        size = m_size;
        return true;
    }

    // A block too large for an int is refused rather than reported with a wrapped size.
    bool LoadDataWithIntSize(void*& data, int& size) const {
        if (m_type != kBytes || m_size > static_cast<std::uint64_t>(INT_MAX))
            return false;
        std::size_t fullSize = 0;
        if (!LoadData(data, fullSize))
            return false;
        size = static_cast<int>(fullSize);
        return true;
    }

    // String: a new[] copy with its terminator, or null when there is no text.
    bool LoadString(char*& text) const {
        if (m_type != kString)
            return false;
        if (m_size == 0 || !m_bytes) {
            text = nullptr;
            return true;
        }
        char* copy = new char[m_size];
        std::memcpy(copy, m_bytes, m_size);
        // Stored texts always end with their terminator; this keeps a copy terminated anyway.
        copy[m_size - 1] = '\0';
        text = copy;
        return true;
    }

    bool LoadDataIntoBuffer(void* buffer, std::size_t& size) const {
        if (m_type != kBytes)
            return false;
        if (!buffer) {
            size = m_size;
            return true;
        }
        if (m_size == 0) {
            size = 0;
            return true;
        }
        if (size < m_size) {
            size = m_size;
            return false;
        }
        std::memcpy(buffer, m_bytes, m_size);
        size = m_size;
        return true;
    }

    // Two empty blocks are equal, whatever pointers they are given with.
    bool IsEqualData(const void* data, std::size_t size) const {
        if (m_type != kBytes || m_size != size)
            return false;
        if (size == 0)
            return true;
        return data && m_bytes && std::memcmp(data, m_bytes, size) == 0;
    }

    bool IsEqualString(const char* text) const {
        if (m_type != kString)
            return false;
        if (!text)
            return !m_bytes;
        return m_size != 0 && m_bytes && std::strcmp(m_bytes, text) == 0;
    }

    template <class T>
    bool IsEqualNumber(EValueType type, const T& value) const {
        T stored{};
        return Load(type, stored) && AreEqualNumbers(stored, value);
    }

    template <class T>
    bool IsEqualValue(EValueType type, const T& value) const {
        T stored{};
        return Load(type, stored) && stored == value;
    }

    // Same type, same size and equal storage (the same nested object for objects).
    bool IsEqual(const TTypedValue& other) const {
        if (m_type != other.m_type || m_size != other.m_size)
            return false;
        if (m_type == kObject)
            return m_object == other.m_object;
        if (m_size == 0 || m_bytes == other.m_bytes)
            return true;
        return m_bytes && other.m_bytes && std::memcmp(m_bytes, other.m_bytes, m_size) == 0;
    }

private:
    std::uint64_t m_size = 0;
    EValueType m_type = kNone;
    N* m_object = nullptr;
    char* m_bytes = nullptr;
};

} // namespace Tovik::Serialization::Detail
