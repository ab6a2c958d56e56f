#pragma once

#include "core/CharString.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/Forward.h"
#include "serialization/Serialize.h"

#include <memory>

namespace Tovik::Runtime {
class IDynamicObject;
} // namespace Tovik::Runtime

namespace Tovik::Core {
class ICapture;
} // namespace Tovik::Core

// The state of one model object as the entry "content" of a document or a clipboard block, the
// kind of object it is (its data type), and the gesture that brackets a load into it. Used by
// the object file actions and by copy and paste. The model's thread only; never the audio thread.
namespace Tovik::AppEngine::GUIActions {

// Prefix of the object clipboard type: followed by the object's data type.
inline constexpr const char* kObjectClipboardTypePrefix = "{A94BDC9F-2AAA-4E3B-B357-9653AF2678CC}";

// The interface GUID of the first read-only kind the object answers (parameter, string, curve,
// surface, custom property, group of objects), "" when none.
const char* GetObjectDataType(Runtime::IDynamicObject& object);

// The metadata given to the object's serialiser: "ApplicativeContext" when the context is set.
class CContextMetadata {
public:
    explicit CContextMetadata(const char* context);
    // Null for an empty context.
    const Containers::IConstNamedAttributes* Get() const { return m_set ? &m_attributes : nullptr; }

private:
    Containers::CNamedAttributes m_attributes;
    bool m_set = false;
};

// Writes the object's state as the entry "content" (its own value serialiser); false when the
// object has none or it fails.
class CObjectContentWriter : public virtual Serialization::ISerialize {
public:
    explicit CObjectContentWriter(Runtime::IDynamicObject& object)
        : m_object(object) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

private:
    Runtime::IDynamicObject& m_object;
};

// Reads the entry "content" into the object. All or nothing: when the entry is missing or does
// not read, the object gets back the state it had before (a copy taken first), so a refused
// document never leaves it half-read.
class CObjectContentReader : public virtual Serialization::IDeSerialize {
public:
    explicit CObjectContentReader(Runtime::IDynamicObject& object)
        : m_object(object) {}
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

private:
    Runtime::IDynamicObject& m_object;
};

// One load into a target: begins a gesture on it when it has one and holds the model's "alive"
// parameter at 0 meanwhile (when it was not 0); both undone by the destructor.
class CLoadGesture {
public:
    CLoadGesture(Runtime::IDynamicObject& target, DataModel::ICaptureParam* alive);
    ~CLoadGesture();
    CLoadGesture(const CLoadGesture&) = delete;
    CLoadGesture& operator=(const CLoadGesture&) = delete;

private:
    Core::ICapture* m_capture = nullptr;
    DataModel::ICaptureParam* m_alive = nullptr;
};

} // namespace Tovik::AppEngine::GUIActions
