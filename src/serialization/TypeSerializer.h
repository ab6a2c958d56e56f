#pragma once

#include "core/Command.h"
#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <memory>

// Typed pointers: an owned polymorphic object stored with its class GUID, so that a reader can
// recreate it through the object factory registry. Stored form: "isNull" (bool); when not null,
// "type" (the class GUID) and one object entry holding the object's own entries, named by the
// name-safe Base64 of "content" followed by the class GUID (a valid XML name). Readers also find
// that object under the plain name "content".

namespace Tovik::Serialization {

namespace Detail {

// The name of the content entry for an object of that class (a null GUID counts as empty).
std::unique_ptr<char[]> MakeContentName(const char* classGUID);

// Lets the object read its content: under the encoded name first, then under "content".
bool ReadTypedContent(const IReadDataStream& stream, const char* classGUID, IDeSerialize& object);

} // namespace Detail

// Writes one typed pointer. Borrows the object, which may be null (stored as "isNull" only).
class CTypeSerializer : public virtual ISerialize {
public:
    explicit CTypeSerializer(const ITypeSerializable* object);

    bool Serialize(IWriteDataStream& stream) const override;

private:
    const ITypeSerializable* m_object;
};

// Reads one typed pointer into a pointer variable of type T* (T is an interface with its
// interface GUID, deriving from ITypeSerializable). A stored class equal to the current object's
// class reads into the current object; another class creates a new object for T's interface
// GUID, runs the initializer command on it and lets it read its content; a new object that
// cannot read its content is deleted and the variable becomes null.
//
// The reader only sets the variable: whoever holds the objects disposes of the one that is
// replaced. It either uses the caller's variable or, default-constructed, holds its own (records
// kept in vectors, one per element). The initializer command is borrowed. One thread at a time.
template <class T>
class TRuntimeDeSerializer : public virtual IDeSerialize {
public:
    // A reader with its own variable, starting at null.
    TRuntimeDeSerializer() noexcept
        : m_target(&m_object) {}
    // A reader bound to the caller's variable; a null address binds nothing (reads then fail).
    explicit TRuntimeDeSerializer(T** variable, Core::TIArgCommand<T*>* initializer = nullptr)
        : m_target(variable)
        , m_initializer(initializer) {}

    TRuntimeDeSerializer(const TRuntimeDeSerializer& other) { *this = other; }
    TRuntimeDeSerializer& operator=(const TRuntimeDeSerializer& other) {
        if (this != &other) {
            m_object = other.m_object;
            m_target = other.m_target == &other.m_object ? &m_object : other.m_target;
            m_initializer = other.m_initializer;
        }
        return *this;
    }

    // The variable's current object (null when unbound).
    T* GetObject() const { return m_target ? *m_target : nullptr; }
    void SetObject(T* object) {
        if (m_target)
            *m_target = object;
    }
    void SetInitializer(Core::TIArgCommand<T*>* initializer) { m_initializer = initializer; }

    bool DeSerialize(const IReadDataStream& stream) override {
        if (!m_target)
            return false;
        const bool incremental = stream.IsIncremental();
        bool isNull = false;
        if (stream.ReadBool("isNull", isNull)) {
            if (isNull) {
                *m_target = nullptr;
                return true;
            }
        } else if (!incremental) {
            return false;
        }

        T* const current = *m_target;
        char* type = nullptr;
        if (!stream.ReadString("type", type)) {
            // An incremental record without a class updates the current object.
            if (!incremental || !current)
                return false;
            return Detail::ReadTypedContent(stream, current->GetClassGUID(), *current);
        }
        const std::unique_ptr<char[]> typeText(type);

        if (current && Core::StringUtils::AreEqual(current->GetClassGUID(), type))
            return Detail::ReadTypedContent(stream, type, *current);

        T* created =
            static_cast<T*>(Runtime::CreateObject(type, Runtime::TInterfaceGUID<T>::Value));
        if (!created) {
            *m_target = nullptr;
            return false;
        }
        if (m_initializer)
            m_initializer->Execute(created);
        if (!Detail::ReadTypedContent(stream, type, *created)) {
            delete created;
            *m_target = nullptr;
            return false;
        }
        *m_target = created;
        return true;
    }

private:
    T* m_object = nullptr;
    T** m_target = nullptr;
    Core::TIArgCommand<T*>* m_initializer = nullptr;
};

// Probes a stored typed pointer without reading anything into an object: records that it ran,
// whether the stream is incremental and, on an incremental stream only, whether "isNull" and
// "type" are present. Owners use it to decide whether an incremental read should start from
// (a clone of) their current object. Always succeeds.
class CTypeDeSerializerTester : public virtual IDeSerialize {
public:
    bool DeSerialize(const IReadDataStream& stream) override;

    bool WasCalled() const { return m_called; }
    bool IsIncremental() const { return m_incremental; }
    bool HasIsNull() const { return m_hasIsNull; }
    bool HasType() const { return m_hasType; }

private:
    bool m_incremental = false;
    bool m_called = false;
    bool m_hasIsNull = false;
    bool m_hasType = false;
};

} // namespace Tovik::Serialization
