#pragma once

#include "core/Command.h"
#include "core/Connect.h"
#include "datamodel/capture/Forward.h"
#include "serialization/Serialize.h"

#include <memory>
#include <type_traits>

// Value serializers of the model values that hold an object of any registered class: curves
// (Math::IFunction), surfaces (Math::IBinaryFunction) and custom properties
// (IDynamicPropertyValue). The value is written as a typed record (its class GUID and its own
// content), so that reading creates an object of the right class through the class registry.
//
// Reading: a complete read builds the value from the record's class (a description marked
// "is_reference" starts from a copy of the current value and keeps it when the class is the
// same); an incremental record without a class updates a copy of the current value; an
// incremental record with a class replaces it. A record that is missing, null or unreadable
// resets the object to its description's default on a complete read and changes nothing on an
// incremental one; no partial object is ever set.
//
// T is the capture-object interface served (TICaptureObject or TIConstCaptureObject of the
// three kinds; reading needs the writable one). The capture object is borrowed and outlives the
// serializer. No state between calls and no lock: the reader's or writer's thread, with the
// capture object's own synchronisation. Not for the audio thread.

namespace Tovik::DataModel::Detail {

template <class T>
struct TTypedCapture;

template <class V, class TInfo>
struct TTypedCapture<TIConstCaptureObject<const V&, TInfo>> {
    using Value = V;
    using Info = TInfo;
};

template <class V, class TInfo>
struct TTypedCapture<TICaptureObject<const V&, TInfo>>
    : TTypedCapture<TIConstCaptureObject<const V&, TInfo>> {};

} // namespace Tovik::DataModel::Detail

template <class T>
class ModelTypedValueSerializer : public virtual Tovik::Serialization::IValueSerialize {
public:
    explicit ModelTypedValueSerializer(T* object)
        : m_object(object) {}

    // The holder's result of writing the current value as a typed record.
    bool SerializeValue(Tovik::Serialization::IWriteDataHolder& holder) override;

protected:
    T* m_object;
};

template <class T>
class ModelTypedValueDeSerializer : public ModelTypedValueSerializer<T>,
                                    public virtual Tovik::Serialization::IValueSerializable {
public:
    using Value = typename Tovik::DataModel::Detail::TTypedCapture<T>::Value;
    using Info = typename Tovik::DataModel::Detail::TTypedCapture<T>::Info;
    using CreationHook = Tovik::Core::TIArgCommand<Value*>;
    using DescriptionHook = Tovik::Core::TIConnect<const Info>;

    // The creation hook (owned, may be null) prepares every object that a read creates before
    // it reads its content; the description hook (borrowed, may be null; usually another
    // interface of the creation hook's object) is given the object's description before each
    // read.
    explicit ModelTypedValueDeSerializer(T* object, CreationHook* creationHook = nullptr,
                                         DescriptionHook* descriptionHook = nullptr);
    ~ModelTypedValueDeSerializer() override;

    // True when a value was read; otherwise whether the holder is incremental.
    bool DeSerializeValue(const Tovik::Serialization::IReadDataHolder& holder) override;

protected:
    // Called after a read value was set, with the value that the capture object now keeps (its
    // own copy, or its current value when the read one was equal to it): the object to watch
    // for later changes. It stays valid until the capture object's value next changes.
    virtual void OnValueRead(const Value& kept);

private:
    std::unique_ptr<CreationHook> m_creationHook;
    DescriptionHook* m_descriptionHook;
};

extern template class ModelTypedValueSerializer<Tovik::DataModel::ICaptureCurve>;
extern template class ModelTypedValueSerializer<Tovik::DataModel::IConstCaptureCurve>;
extern template class ModelTypedValueSerializer<Tovik::DataModel::ICaptureSurface>;
extern template class ModelTypedValueSerializer<Tovik::DataModel::IConstCaptureSurface>;
extern template class ModelTypedValueSerializer<Tovik::DataModel::ICaptureCustomProperty>;
extern template class ModelTypedValueSerializer<Tovik::DataModel::IConstCaptureCustomProperty>;
extern template class ModelTypedValueDeSerializer<Tovik::DataModel::ICaptureCurve>;
extern template class ModelTypedValueDeSerializer<Tovik::DataModel::ICaptureSurface>;
extern template class ModelTypedValueDeSerializer<Tovik::DataModel::ICaptureCustomProperty>;
