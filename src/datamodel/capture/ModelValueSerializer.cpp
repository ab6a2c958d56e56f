/*
 * Moves plain numbers and texts between a data holder and a capture object. The overloads of
 * WriteValue and ReadValue choose the holder call by type, which lets one template body serve both
 * kinds. ReadValue touches the object only after a successful read, so DeSerializeValue alone
 * decides what a failed one does.
 */
#include "datamodel/capture/ModelValueSerializer.h"

#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "serialization/DataStream.h"

#include <memory>

namespace {

using Tovik::Serialization::IReadDataHolder;
using Tovik::Serialization::IWriteDataHolder;

bool WriteValue(IWriteDataHolder& holder, double value) {
    return holder.WriteDouble(value);
}

bool WriteValue(IWriteDataHolder& holder, const char* text) {
    return holder.WriteString(text);
}

bool ReadValue(const IReadDataHolder& holder, Tovik::DataModel::ICaptureParam& object) {
    double value = 0.0;
    if (!holder.ReadDouble(value))
        return false;
    object.SetValue(value);
    return true;
}

// ReadString hands over a char array that the caller must free with delete[], hence the array form
// of unique_ptr.
bool ReadValue(const IReadDataHolder& holder, Tovik::DataModel::ICaptureString& object) {
    char* text = nullptr;
    if (!holder.ReadString(text))
        return false;
    const std::unique_ptr<char[]> copy(text); // the object keeps its own copy
    object.SetValue(copy.get());
    return true;
}

} // namespace

template <class T>
bool ModelValueSerializer<T>::SerializeValue(IWriteDataHolder& holder) {
    return WriteValue(holder, this->m_object->GetValue());
}

template <class T>
bool ModelValueDeSerializer<T>::DeSerializeValue(const IReadDataHolder& holder) {
    T& object = *this->m_object;
    if (ReadValue(holder, object))
        return true;
    // A parameter with default 0.5 that holds 0.8 goes back to 0.5 and reports false when a
    // complete read fails; an incremental one leaves 0.8 and reports true.
    if (!holder.IsIncremental())
        object.SetValue(object.GetInfo().GetDefault());
    return holder.IsIncremental();
}

template class ModelValueSerializer<Tovik::DataModel::ICaptureParam>;
template class ModelValueSerializer<Tovik::DataModel::IConstCaptureParam>;
template class ModelValueSerializer<Tovik::DataModel::ICaptureString>;
template class ModelValueSerializer<Tovik::DataModel::IConstCaptureString>;
template class ModelValueDeSerializer<Tovik::DataModel::ICaptureParam>;
template class ModelValueDeSerializer<Tovik::DataModel::ICaptureString>;
