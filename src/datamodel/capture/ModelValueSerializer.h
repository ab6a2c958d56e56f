#pragma once

#include "datamodel/capture/Forward.h"
#include "serialization/Serialize.h"

// Value serializers of the plain model values, parameters (a double) and strings: the value is
// written as the one unnamed value of the slot that the container names (the object's entry in
// a document). Reading sets the value on the capture object; a slot without a value resets the
// object to its description's default on a complete read and leaves it on an incremental one.
//
// T is the capture-object interface served: TICaptureObject or TIConstCaptureObject over double
// with IConstParamInfo or over const char* with IConstStringInfo (reading needs the writable
// one). The serializer borrows the capture object, which outlives it. It holds no state between
// calls and takes no lock: it runs on the reader's or writer's thread, and the capture object's
// own synchronisation (if any) makes that safe. Not for the audio thread.

template <class T>
class ModelValueSerializer : public virtual Tovik::Serialization::IValueSerialize {
public:
    explicit ModelValueSerializer(T* object)
        : m_object(object) {}

    // The holder's result of writing the current value.
    bool SerializeValue(Tovik::Serialization::IWriteDataHolder& holder) override;

protected:
    T* m_object;
};

template <class T>
class ModelValueDeSerializer : public ModelValueSerializer<T>,
                               public virtual Tovik::Serialization::IValueSerializable {
public:
    explicit ModelValueDeSerializer(T* object)
        : ModelValueSerializer<T>(object) {}

    // True when a value was read; otherwise whether the holder is incremental.
    bool DeSerializeValue(const Tovik::Serialization::IReadDataHolder& holder) override;
};

extern template class ModelValueSerializer<Tovik::DataModel::ICaptureParam>;
extern template class ModelValueSerializer<Tovik::DataModel::IConstCaptureParam>;
extern template class ModelValueSerializer<Tovik::DataModel::ICaptureString>;
extern template class ModelValueSerializer<Tovik::DataModel::IConstCaptureString>;
extern template class ModelValueDeSerializer<Tovik::DataModel::ICaptureParam>;
extern template class ModelValueDeSerializer<Tovik::DataModel::ICaptureString>;
