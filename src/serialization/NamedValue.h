#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "core/RefCountItem.h"
#include "serialization/DataStream.h"
#include "serialization/Serialize.h"
#include "serialization/TypeSerializer.h"

#include <type_traits>

// Named values: a pair of entries "name" (text) and "value". Lists of them are how model states,
// attribute sets and similar records store their contents (see ContainerSerializer.h).

namespace Tovik::Serialization {

namespace Detail {

// How a named value stores its value: objects (the primary form, e.g. a model state) as an
// object entry, ints, doubles and texts with their own writes.
template <class T>
struct TNamedValueTraits {
    using Holder = T;
    static constexpr bool kIncrementalAlwaysRead = false;
    static bool Write(IWriteDataStream& stream, const T& value) {
        return stream.WriteObject("value", value);
    }
    static bool Read(const IReadDataStream& stream, T& value) {
        return stream.ReadObject("value", value);
    }
};

template <>
struct TNamedValueTraits<int> {
    using Holder = int;
    static constexpr bool kIncrementalAlwaysRead = false;
    static bool Write(IWriteDataStream& stream, const int& value) {
        return stream.WriteInt("value", value);
    }
    static bool Read(const IReadDataStream& stream, int& value) {
        return stream.ReadInt("value", value);
    }
};

template <>
struct TNamedValueTraits<double> {
    using Holder = double;
    static constexpr bool kIncrementalAlwaysRead = false;
    static bool Write(IWriteDataStream& stream, const double& value) {
        return stream.WriteDouble("value", value);
    }
    static bool Read(const IReadDataStream& stream, double& value) {
        return stream.ReadDouble("value", value);
    }
};

// Texts are held as framework strings; a missing text is no failure on an incremental stream.
template <>
struct TNamedValueTraits<char*> {
    using Holder = Core::CCharString;
    static constexpr bool kIncrementalAlwaysRead = true;
    static bool Write(IWriteDataStream& stream, const Core::CCharString& value) {
        return stream.WriteString("value", value);
    }
    static bool Read(const IReadDataStream& stream, Core::CCharString& value) {
        char* text = nullptr;
        if (!stream.ReadString("value", text))
            return false;
        value = text;
        delete[] text;
        return true;
    }
};

// Replaces the name with the stored one when present.
inline bool ReadName(const IReadDataStream& stream, Core::CCharString& name) {
    char* text = nullptr;
    if (!stream.ReadString("name", text))
        return false;
    name = text;
    delete[] text;
    return true;
}

} // namespace Detail

// A name and a value of type T: int, double, char* (a text, held as a framework string) or a
// serializable object. Writes "name" then "value"; reading replaces what is present. Holds
// copies of both. One thread at a time.
template <class T>
class TSerializableNamedValue : public virtual ISerializable {
    using Traits = Detail::TNamedValueTraits<T>;

public:
    using Value = typename Traits::Holder;

    TSerializableNamedValue()
        : m_value() {}
    TSerializableNamedValue(const char* name, const Value& value)
        : m_name(name)
        , m_value(value) {}
    TSerializableNamedValue(const TSerializableNamedValue& other) = default;
    TSerializableNamedValue& operator=(const TSerializableNamedValue& other) = default;

    const char* GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    const Value& GetValue() const { return m_value; }
    Value& GetValue() { return m_value; }
    void SetValue(const Value& value) { m_value = value; }

    // The AND of both writes; both are made.
    bool Serialize(IWriteDataStream& stream) const override {
        const bool nameWritten = stream.WriteString("name", m_name);
        const bool valueWritten = Traits::Write(stream, m_value);
        return nameWritten && valueWritten;
    }

    // True when both entries were read; for texts also whenever the stream is incremental.
    bool DeSerialize(const IReadDataStream& stream) override {
        const bool nameRead = Detail::ReadName(stream, m_name);
        const bool valueRead = Traits::Read(stream, m_value);
        if (Traits::kIncrementalAlwaysRead && stream.IsIncremental())
            return true;
        return nameRead && valueRead;
    }

private:
    Core::CCharString m_name;
    Value m_value;
};

// A name and an owned polymorphic object of interface T (null allowed), stored as "name" and a
// typed pointer under "value". The object and the optional initializer command (run on each
// object that a read creates) are held through reference-counted items: copies share them and
// the last release deletes them. One thread at a time.
template <class T>
class TSerializableNamedTypedPointer : public virtual ISerializable {
public:
    using Command = Core::TIArgCommand<T*>;

    TSerializableNamedTypedPointer() = default;
    // Takes ownership of the object.
    TSerializableNamedTypedPointer(const char* name, T* object)
        : m_name(name) {
        SetValue(object);
    }
    TSerializableNamedTypedPointer(const TSerializableNamedTypedPointer& other)
        : m_name(other.m_name) {
        Share(m_object, other.m_object);
        Share(m_command, other.m_command);
    }
    TSerializableNamedTypedPointer& operator=(const TSerializableNamedTypedPointer& other) {
        m_name = other.m_name;
        Share(m_object, other.m_object);
        Share(m_command, other.m_command);
        return *this;
    }
    ~TSerializableNamedTypedPointer() override {
        Share(m_object, nullptr);
        Share(m_command, nullptr);
    }

    const char* GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }

    T* GetValue() const { return m_object ? m_object->Get() : nullptr; }
    // Takes ownership of the object; the pointer already held changes nothing.
    void SetValue(T* object) { Replace(m_object, object); }

    Command* GetCreatedCommand() const { return m_command ? m_command->Get() : nullptr; }
    // Takes ownership of the command; the pointer already held changes nothing.
    void SetCreatedCommand(Command* command) { Replace(m_command, command); }

    bool Serialize(IWriteDataStream& stream) const override {
        const bool nameWritten = stream.WriteString("name", m_name);
        const bool valueWritten = stream.WriteObject("value", CTypeSerializer(GetValue()));
        return nameWritten && valueWritten;
    }

    // True when both entries were read, and whenever the stream is incremental. A value that
    // cannot be created or read leaves no object on a complete stream and keeps the held one on
    // an incremental stream.
    bool DeSerialize(const IReadDataStream& stream) override {
        const bool nameRead = Detail::ReadName(stream, m_name);
        T* object = GetValue();
        TRuntimeDeSerializer<T> reader(&object, GetCreatedCommand());
        const bool valueRead = stream.ReadObject("value", reader);
        const bool incremental = stream.IsIncremental();
        if (valueRead)
            SetValue(object);
        else if (!incremental)
            SetValue(nullptr);
        return (nameRead && valueRead) || incremental;
    }

private:
    template <class X>
    using Item = Core::IRefCountItem<X*>;

    template <class X>
    static void Share(Item<X>*& target, std::type_identity_t<Item<X>*> source) {
        if (source)
            source->AddRef();
        if (target)
            target->Release();
        target = source;
    }

    template <class X>
    static void Replace(Item<X>*& target, X* object) {
        if (target && target->Get() == object)
            return;
        if (!target && !object)
            return;
        Item<X>* item = object ? new Core::RefCountItem<X*, Core::OwnedPtr<X>>(object) : nullptr;
        Share(target, item);
        if (item)
            item->Release();
    }

    Core::CCharString m_name;
    Item<T>* m_object = nullptr;
    Item<Command>* m_command = nullptr;
};

} // namespace Tovik::Serialization
