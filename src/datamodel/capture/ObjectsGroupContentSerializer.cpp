#include "datamodel/capture/ObjectsGroupContentSerializer.h"

#include "datamodel/capture/ObjectsDictionaryPersistence.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "serialization/DataStream.h"
#include "serialization/EmptyDataObject.h"

#include <algorithm>
#include <vector>

namespace Tovik::DataModel {

namespace {

// The groups whose content is being written (or read) on this thread. A group met again inside
// its own content (it holds itself, directly or through other groups) adds nothing more, so
// the walk ends.
class CGroupVisit {
public:
    CGroupVisit(std::vector<const IConstObjectsGroup*>& visiting, const IConstObjectsGroup* group)
        : m_visiting(visiting)
        , m_entered(std::find(visiting.begin(), visiting.end(), group) == visiting.end()) {
        if (m_entered)
            m_visiting.push_back(group);
    }
    ~CGroupVisit() {
        if (m_entered)
            m_visiting.pop_back();
    }
    CGroupVisit(const CGroupVisit&) = delete;
    CGroupVisit& operator=(const CGroupVisit&) = delete;

    bool Entered() const { return m_entered; }

private:
    std::vector<const IConstObjectsGroup*>& m_visiting;
    const bool m_entered;
};

thread_local std::vector<const IConstObjectsGroup*> t_writing;
thread_local std::vector<const IConstObjectsGroup*> t_reading;

} // namespace

bool CObjectsGroupContentSerializer::Serialize(Serialization::IWriteDataStream& stream) const {
    const CGroupVisit visit(t_writing, m_group);
    return !visit.Entered() || WriteObjectsDictionary(stream, m_group->GetObjects(), m_policy);
}

bool CObjectsGroupContentDeSerializer::DeSerialize(const Serialization::IReadDataStream& stream) {
    m_called = true;
    const CGroupVisit visit(t_reading, m_group);
    if (visit.Entered())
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
