/*
 * Writes a model value as a typed record and reads one back into its capture object. A read first
 * probes the record, decides whether a copy of the current value is the starting point, and lets
 * the runtime deserializer fill or replace that copy. Only a successful read with an object
 * reaches SetValue; otherwise the holder's mode decides between the default and no change.
 */
#include "datamodel/capture/ModelTypedValueSerializer.h"

#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/DynamicPropertyValue.h"
#include "math/functions/Function.h"
#include "serialization/DataStream.h"
#include "serialization/TypeSerializer.h"

using Tovik::Serialization::CTypeDeSerializerTester;
using Tovik::Serialization::CTypeSerializer;
using Tovik::Serialization::IReadDataHolder;
using Tovik::Serialization::IWriteDataHolder;
using Tovik::Serialization::TRuntimeDeSerializer;

template <class T>
bool ModelTypedValueSerializer<T>::SerializeValue(IWriteDataHolder& holder) {
    return holder.WriteObject(CTypeSerializer(&this->m_object->GetValue()));
}

template <class T>
ModelTypedValueDeSerializer<T>::ModelTypedValueDeSerializer(T* object, CreationHook* creationHook,
                                                            DescriptionHook* descriptionHook)
    : ModelTypedValueSerializer<T>(object)
    , m_creationHook(creationHook)
    , m_descriptionHook(descriptionHook) {}

template <class T>
ModelTypedValueDeSerializer<T>::~ModelTypedValueDeSerializer() = default;

template <class T>
void ModelTypedValueDeSerializer<T>::OnValueRead(const Value&) {}

template <class T>
bool ModelTypedValueDeSerializer<T>::DeSerializeValue(const IReadDataHolder& holder) {
    T& object = *this->m_object;
    const Info& info = object.GetInfo();
    const bool incremental = holder.IsIncremental();

    // This first pass only finds out whether the record exists and names a class; the real read
    // below goes over it again.
    CTypeDeSerializerTester probe;
    holder.ReadObject(probe);
    const bool update = probe.WasCalled() && incremental && !probe.HasType();
    Value* start = nullptr;
    if (update || Tovik::Serialization::MetadataIsReference(info))
        start = object.GetValue().Clone();

    // Connected before the read, because the creation hook may need the description while it
    // prepares new objects.
    if (m_descriptionHook)
        m_descriptionHook->Connect(&info);

    // The reader works through the address of read, so it may keep start or put another object
    // there. Start is a clone, so a failed read leaves the live value untouched.
    Value* read = start;
    TRuntimeDeSerializer<Value> reader(&read, m_creationHook.get());
    const bool ok = holder.ReadObject(reader);
    if (ok && read) {
        object.SetValue(*read);
        // The kept value is passed rather than *read, which is deleted below.
        OnValueRead(object.GetValue());
    } else if (!incremental) {
        object.SetValue(info.GetDefault());
    }

    // Both pointers may name one object, which must be deleted only once.
    if (start != read)
        delete start;
    delete read;
    return ok || incremental;
}

template class ModelTypedValueSerializer<Tovik::DataModel::ICaptureCurve>;
template class ModelTypedValueSerializer<Tovik::DataModel::IConstCaptureCurve>;
template class ModelTypedValueSerializer<Tovik::DataModel::ICaptureSurface>;
template class ModelTypedValueSerializer<Tovik::DataModel::IConstCaptureSurface>;
template class ModelTypedValueSerializer<Tovik::DataModel::ICaptureCustomProperty>;
template class ModelTypedValueSerializer<Tovik::DataModel::IConstCaptureCustomProperty>;
template class ModelTypedValueDeSerializer<Tovik::DataModel::ICaptureCurve>;
template class ModelTypedValueDeSerializer<Tovik::DataModel::ICaptureSurface>;
template class ModelTypedValueDeSerializer<Tovik::DataModel::ICaptureCustomProperty>;
