/*
 * Reads and writes a model object's state as a single named entry of a data stream, and brackets a
 * load so that the model sees it as one gesture. Which interfaces the object answers decides its
 * data type identifier and whether it can be stored at all.
 */
#include "appengine/skinui/actions/ObjectContent.h"

#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "serialization/xml/XmlDataObject.h"

namespace Tovik::AppEngine::GUIActions {

namespace {

constexpr const char* kContentEntry = "content";

template <class I>
bool Answers(Runtime::IDynamicObject& object) {
    return Runtime::QueryConstInterface<I>(object) != nullptr ||
           Runtime::QueryInterface<I>(object) != nullptr;
}

// Falls back to the const interface and casts the constness away, so callers should use the result
// only for reading, as both uses here do.
template <class I>
I* Find(Runtime::IDynamicObject& object) {
    if (I* found = Runtime::QueryInterface<I>(object))
        return found;
    return const_cast<I*>(Runtime::QueryConstInterface<I>(object));
}

} // namespace

// The first match wins, so the order settles the type of an object answering several interfaces.
// The identifier becomes part of the clipboard type, and reordering would change it.
const char* GetObjectDataType(Runtime::IDynamicObject& object) {
    using namespace DataModel;
    if (Answers<IConstCaptureParam>(object))
        return Runtime::TTypeInfoTraits<IConstCaptureParam>::GUID;
    if (Answers<IConstCaptureString>(object))
        return Runtime::TTypeInfoTraits<IConstCaptureString>::GUID;
    if (Answers<IConstCaptureCurve>(object))
        return Runtime::TTypeInfoTraits<IConstCaptureCurve>::GUID;
    if (Answers<IConstCaptureSurface>(object))
        return Runtime::TTypeInfoTraits<IConstCaptureSurface>::GUID;
    if (Answers<IConstCaptureCustomProperty>(object))
        return Runtime::TTypeInfoTraits<IConstCaptureCustomProperty>::GUID;
    if (Answers<IConstObjectsGroup>(object))
        return Runtime::TTypeInfoTraits<IConstObjectsGroup>::GUID;
    return "";
}

CContextMetadata::CContextMetadata(const char* context) {
    if (context && *context) {
        m_attributes.SetAttribute("ApplicativeContext", context);
        m_set = true;
    }
}

bool CObjectContentWriter::Serialize(Serialization::IWriteDataStream& stream) const {
    auto* serializer = Find<Serialization::IValueSerialize>(m_object);
    return serializer && Serialization::WriteValue(stream, kContentEntry, *serializer);
}

// The object must be writable as well as readable, since its present state is saved before the
// read.
bool CObjectContentReader::DeSerialize(const Serialization::IReadDataStream& stream) {
    auto* reader = Runtime::QueryInterface<Serialization::IValueDeSerialize>(m_object);
    auto* writer = Find<Serialization::IValueSerialize>(m_object);
    if (!reader || !writer)
        return false;
    // The state before, in the same layout, to put back when the read fails part-way.
    Serialization::CXmlDataObject backup("Backup", Serialization::CXmlDataObject::kAttributeMode);
    backup.SetMetadata(stream.GetMetadata());
    const bool saved = Serialization::WriteValue(backup, kContentEntry, *writer);
    if (Serialization::ReadValue(stream, kContentEntry, *reader))
        return true;
    if (saved)
        Serialization::ReadValue(backup, kContentEntry, *reader);
    return false;
}

CLoadGesture::CLoadGesture(Runtime::IDynamicObject& target, DataModel::ICaptureParam* alive) {
    m_capture = Runtime::QueryInterface<Core::ICapture>(target);
    if (m_capture)
        m_capture->BeginCapture();
    // An "alive" parameter already at 0 is left alone, and the destructor then does not raise it.
    if (alive && alive->GetValue() != 0) {
        m_alive = alive;
        m_alive->SetValue(0);
    }
}

// Undoes the constructor in reverse: "alive" returns to 1 while the capture is still open.
CLoadGesture::~CLoadGesture() {
    if (m_alive)
        m_alive->SetValue(1);
    if (m_capture)
        m_capture->EndCapture();
}

} // namespace Tovik::AppEngine::GUIActions
