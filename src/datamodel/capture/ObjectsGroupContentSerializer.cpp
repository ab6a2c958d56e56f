#include "datamodel/capture/ObjectsGroupContentSerializer.h"

#include "datamodel/capture/ObjectsDictionaryPersistence.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "serialization/DataStream.h"
#include "serialization/EmptyDataObject.h"

namespace Tovik::DataModel {

bool CObjectsGroupContentSerializer::Serialize(Serialization::IWriteDataStream& stream) const {
    return WriteObjectsDictionary(stream, m_group->GetObjects(), m_policy);
}

bool CObjectsGroupContentDeSerializer::DeSerialize(const Serialization::IReadDataStream& stream) {
    m_called = true;
    ReadObjectsDictionary(stream, m_group->GetObjects(), m_policy);
    return true;
}

} // namespace Tovik::DataModel

using Tovik::DataModel::CObjectsGroupContentDeSerializer;
using Tovik::DataModel::CObjectsGroupContentSerializer;

bool CObjectsGroupContentValueSerializer::SerializeValue(
    Tovik::Serialization::IWriteDataHolder& holder) {
    return holder.WriteObject(CObjectsGroupContentSerializer(m_group, m_policy));
}

CObjectsGroupContentValueDeSerializer::CObjectsGroupContentValueDeSerializer(
    Tovik::DataModel::IObjectsGroup* group,
    const Tovik::DataModel::IDataModelPersistencyPolicy* policy)
    : CObjectsGroupContentValueSerializer(group, policy)
    , m_writableGroup(group) {}

bool CObjectsGroupContentValueDeSerializer::DeSerializeValue(
    const Tovik::Serialization::IReadDataHolder& holder) {
    CObjectsGroupContentDeSerializer content(m_writableGroup, m_policy);
    const bool read = holder.ReadObject(content);
    if (!content.WasCalled()) {
        Tovik::Serialization::CEmptyDataObject empty(holder.IsIncremental(), holder.GetMetadata());
        content.DeSerialize(empty);
    }
    return read;
}
