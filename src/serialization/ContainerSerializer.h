#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <climits>
#include <cstddef>
#include <iterator>
#include <list>
#include <string>
#include <type_traits>
#include <utility>

// Container serializers: a container is stored as the item name followed by "Count" (an int
// holding the number of elements) and one entry per element, named by the item name followed by
// the element's index in decimal from 0 ("itemCount", "item0", "item1", ...). Texts are written
// with WriteString, integers with WriteInt and objects (ISerialize / IDeSerialize) with
// WriteObject. The item name is the owner's choice ("item" by convention).
//
// Reading brings the container to the stored count: existing elements read themselves in place,
// new elements (default value, then the initializer command when one is bound) are appended and
// read, surplus elements are removed. A missing count fails on a complete stream and keeps the
// current size on an incremental one; a negative count is refused. New elements are created only
// as far as the stream holds their entries (the first missing one ends the list), so an absurd
// count never makes the reader allocate or loop past the entries actually present. The result is
// true when the count and every element were read, and otherwise whether the stream is incremental;
// partial reads keep what was read.
//
// Containers of char* own their texts (new[] arrays): the reader replaces and frees them.
// The serializers borrow their container for their own lifetime. One thread at a time.

namespace Tovik::Serialization {

namespace Detail {

inline std::string MakeItemName(const std::string& itemName, int index) {
    return itemName + std::to_string(index);
}

inline bool WriteItem(IWriteDataStream& stream, const char* name, const int& value) {
    return stream.WriteInt(name, value);
}

inline bool WriteItem(IWriteDataStream& stream, const char* name, const char* text) {
    return stream.WriteString(name, text);
}

inline bool WriteItem(IWriteDataStream& stream, const char* name, const ISerialize& object) {
    return stream.WriteObject(name, object);
}

inline bool ReadItem(const IReadDataStream& stream, const char* name, int& value) {
    return stream.ReadInt(name, value);
}

inline bool ReadItem(const IReadDataStream& stream, const char* name, char*& text) {
    char* read = nullptr;
    if (!stream.ReadString(name, read))
        return false;
    delete[] text;
    text = read;
    return true;
}

inline bool ReadItem(const IReadDataStream& stream, const char* name, Core::CCharString& text) {
    char* read = nullptr;
    if (!stream.ReadString(name, read))
        return false;
    text = read;
    delete[] read;
    return true;
}

inline bool ReadItem(const IReadDataStream& stream, const char* name, IDeSerialize& object) {
    return stream.ReadObject(name, object);
}

// Gives up what an element owns before it leaves its container.
template <class T>
void ReleaseItem(T&) {}

inline void ReleaseItem(char*& text) {
    delete[] text;
    text = nullptr;
}

// How the read of a new element went: its entry was missing, it was there but did not read, or
// it was read.
enum class EItemRead { Absent, Failed, Read };

// A text or number that does not read counts as missing: the two cannot be told apart.
inline EItemRead ReadNewItem(const IReadDataStream& stream, const char* name, int& value) {
    return ReadItem(stream, name, value) ? EItemRead::Read : EItemRead::Absent;
}

inline EItemRead ReadNewItem(const IReadDataStream& stream, const char* name, char*& text) {
    return ReadItem(stream, name, text) ? EItemRead::Read : EItemRead::Absent;
}

inline EItemRead ReadNewItem(const IReadDataStream& stream, const char* name,
                             Core::CCharString& text) {
    return ReadItem(stream, name, text) ? EItemRead::Read : EItemRead::Absent;
}

// An object entry exists exactly when the stream hands it to the object.
inline EItemRead ReadNewItem(const IReadDataStream& stream, const char* name,
                             IDeSerialize& object) {
    class CProbe : public virtual IDeSerialize {
    public:
        explicit CProbe(IDeSerialize& target)
            : m_target(target) {}
        bool DeSerialize(const IReadDataStream& child) override {
            m_called = true;
            return m_target.DeSerialize(child);
        }
        bool m_called = false;

    private:
        IDeSerialize& m_target;
    } probe(object);
    if (stream.ReadObject(name, probe))
        return EItemRead::Read;
    return probe.m_called ? EItemRead::Failed : EItemRead::Absent;
}

template <class T>
void InitializeItem(T& item, Core::TIArgCommand<T&>* initializer) {
    if (initializer)
        initializer->Execute(item);
}

// Writes the count and the elements; the writes go on after a failure.
template <class Iterator>
bool WriteItems(IWriteDataStream& stream, const std::string& itemName, std::size_t count,
                Iterator first, Iterator last) {
    if (count > static_cast<std::size_t>(INT_MAX))
        return false;
    bool ok = stream.WriteInt((itemName + "Count").c_str(), static_cast<int>(count));
    int index = 0;
    for (; first != last; ++first, ++index)
        ok = WriteItem(stream, MakeItemName(itemName, index).c_str(), *first) && ok;
    return ok;
}

// Reads the stored count into count; false when the container must not be touched.
inline bool ReadCount(const IReadDataStream& stream, const std::string& itemName, int currentSize,
                      int& count) {
    if (!stream.ReadInt((itemName + "Count").c_str(), count)) {
        if (!stream.IsIncremental())
            return false;
        count = currentSize;
    }
    return count >= 0;
}

// The reading algorithm over an adapter that gives the container's size, its elements in order,
// appends one default element (and removes the last one) and cuts it to a size.
template <class Adapter>
bool ReadItems(const IReadDataStream& stream, const std::string& itemName, Adapter& container) {
    const bool incremental = stream.IsIncremental();
    int count = 0;
    if (!ReadCount(stream, itemName, container.Size(), count))
        return false;

    bool ok = true;
    int index = container.ReadExisting(stream, itemName, count, ok);
    for (; index < count; ++index) {
        // A complete stream appends nothing once a read failed; new elements exist only as far
        // as the stream holds their entries, whatever the count claims.
        if (!ok && !incremental)
            break;
        const EItemRead read =
            container.AppendRead(stream, MakeItemName(itemName, index).c_str(), incremental);
        if (read != EItemRead::Read)
            ok = false;
        if (read == EItemRead::Absent)
            break;
    }
    container.Truncate(count);
    return ok || incremental;
}

// Adapter over a standard sequence container (std::list, std::vector, std::deque).
template <class T, class Container>
class TStdContainerAdapter {
public:
    TStdContainerAdapter(Container& container, Core::TIArgCommand<T&>* initializer)
        : m_container(container)
        , m_initializer(initializer) {}

    int Size() const {
        const std::size_t size = m_container.size();
        return size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    }

    int ReadExisting(const IReadDataStream& stream, const std::string& itemName, int count,
                     bool& ok) {
        int index = 0;
        for (auto it = m_container.begin(); it != m_container.end() && index < count; ++it, ++index)
            ok = ReadItem(stream, MakeItemName(itemName, index).c_str(), *it) && ok;
        return index;
    }

    // Appends a new element that reads itself; it stays when it was read, or when it was
    // there but did not read and keepFailed is set. The element is built in its final place,
    // so element types need not be copyable.
    EItemRead AppendRead(const IReadDataStream& stream, const char* name, bool keepFailed) {
        T& item = m_container.emplace_back();
        InitializeItem(item, m_initializer);
        const EItemRead read = ReadNewItem(stream, name, item);
        if (read == EItemRead::Read || (read == EItemRead::Failed && keepFailed))
            return read;
        ReleaseItem(m_container.back());
        m_container.pop_back();
        return read;
    }

    void Truncate(int count) {
        if (Size() <= count)
            return;
        auto first = m_container.begin();
        std::advance(first, count);
        for (auto it = first; it != m_container.end(); ++it)
            ReleaseItem(*it);
        m_container.erase(first, m_container.end());
    }

private:
    Container& m_container;
    Core::TIArgCommand<T&>* m_initializer;
};

// Adapter over a framework vector (TDynamicVector and the like: GetSize, SetSize, operator[]).
template <class Vector>
class TVectorAdapter {
public:
    using T = std::remove_cvref_t<decltype(std::declval<Vector&>()[0])>;

    TVectorAdapter(Vector& vector, Core::TIArgCommand<T&>* initializer)
        : m_vector(vector)
        , m_initializer(initializer) {}

    int Size() const { return m_vector.GetSize(); }

    int ReadExisting(const IReadDataStream& stream, const std::string& itemName, int count,
                     bool& ok) {
        int index = 0;
        for (; index < m_vector.GetSize() && index < count; ++index)
            ok = ReadItem(stream, MakeItemName(itemName, index).c_str(), m_vector[index]) && ok;
        return index;
    }

    EItemRead AppendRead(const IReadDataStream& stream, const char* name, bool keepFailed) {
        const int index = m_vector.GetSize();
        m_vector.SetSize(index + 1, false);
        // A slot within the capacity may still hold an element that was cut off earlier.
        T& item = m_vector[index];
        item = T();
        InitializeItem(item, m_initializer);
        const EItemRead read = ReadNewItem(stream, name, item);
        if (read == EItemRead::Read || (read == EItemRead::Failed && keepFailed))
            return read;
        ReleaseItem(item);
        m_vector.SetSize(index, false);
        return read;
    }

    void Truncate(int count) {
        if (m_vector.GetSize() <= count)
            return;
        for (int index = count; index < m_vector.GetSize(); ++index)
            ReleaseItem(m_vector[index]);
        m_vector.SetSize(count, true);
    }

private:
    Vector& m_vector;
    Core::TIArgCommand<T&>* m_initializer;
};

} // namespace Detail

// Writes a standard sequence container (std::list<T> and the like) of texts, ints or objects.
template <class Container>
class TStdContainerSerializer : public virtual ISerialize {
public:
    TStdContainerSerializer(const Container& container, const char* itemName)
        : m_container(container)
        , m_itemName(itemName ? itemName : "") {}

    bool Serialize(IWriteDataStream& stream) const override {
        return Detail::WriteItems(stream, m_itemName, m_container.size(), m_container.begin(),
                                  m_container.end());
    }

private:
    const Container& m_container;
    std::string m_itemName;
};

// Reads a standard sequence container of T (texts as char*, ints or objects).
template <class T, class Container = std::list<T>>
class TStdContainerDeSerializer : public virtual IDeSerialize {
public:
    TStdContainerDeSerializer(Container& container, const char* itemName,
                              Core::TIArgCommand<T&>* initializer = nullptr)
        : m_container(container)
        , m_itemName(itemName ? itemName : "")
        , m_initializer(initializer) {}

    bool DeSerialize(const IReadDataStream& stream) override {
        Detail::TStdContainerAdapter<T, Container> adapter(m_container, m_initializer);
        return Detail::ReadItems(stream, m_itemName, adapter);
    }

private:
    Container& m_container;
    std::string m_itemName;
    Core::TIArgCommand<T&>* m_initializer;
};

// Writes a framework vector (GetSize and operator[]) of texts, ints or objects.
template <class Vector>
class TVectorSerializer : public virtual ISerialize {
public:
    TVectorSerializer(const Vector& vector, const char* itemName)
        : m_vector(vector)
        , m_itemName(itemName ? itemName : "") {}

    bool Serialize(IWriteDataStream& stream) const override {
        const int size = m_vector.GetSize();
        bool ok = stream.WriteInt((m_itemName + "Count").c_str(), size);
        for (int index = 0; index < size; ++index) {
            const std::string name = Detail::MakeItemName(m_itemName, index);
            ok = Detail::WriteItem(stream, name.c_str(), m_vector[index]) && ok;
        }
        return ok;
    }

private:
    const Vector& m_vector;
    std::string m_itemName;
};

// Reads a framework vector (GetSize, SetSize and operator[]); elements are appended one at a
// time, so the vector must keep its contents when it grows (TDynamicVector).
template <class Vector>
class TVectorDeSerializer : public virtual IDeSerialize {
public:
    using Item = typename Detail::TVectorAdapter<Vector>::T;

    TVectorDeSerializer(Vector& vector, const char* itemName,
                        Core::TIArgCommand<Item&>* initializer = nullptr)
        : m_vector(vector)
        , m_itemName(itemName ? itemName : "")
        , m_initializer(initializer) {}

    bool DeSerialize(const IReadDataStream& stream) override {
        Detail::TVectorAdapter<Vector> adapter(m_vector, m_initializer);
        return Detail::ReadItems(stream, m_itemName, adapter);
    }

private:
    Vector& m_vector;
    std::string m_itemName;
    Core::TIArgCommand<Item&>* m_initializer;
};

// The reader of the framework's dynamic vectors; the same algorithm as TVectorDeSerializer.
template <class Vector>
using TDynamicVectorDeSerializer = TVectorDeSerializer<Vector>;

} // namespace Tovik::Serialization
