#include "datamodel/capture/ObjectsGroupContentSerializer.h"

#include "datamodel/capture/ObjectsDictionaryPersistence.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "serialization/DataStream.h"
#include "serialization/EmptyDataObject.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>
#include <vector>

namespace Tovik::DataModel {

namespace {

// One walk of group contents on this thread: the groups whose content is being written (or
// read) and those done since the walk began with its outermost group. A group met again, inside
// its own content (it holds itself, directly or through other groups) or after its content was
// done (two groups of the walk hold it), adds nothing more: each group's content is stored once,
// where the walk first meets it, and read from there. Stores that hold it more than once still
// read, from its first place. A group below kMaxGroupNesting others is neither written nor read:
// no stored state holds it, and a chain of thousands of groups would exhaust the stack.
struct SGroupWalk {
    std::vector<const IConstObjectsGroup*> visiting;
    std::unordered_set<const IConstObjectsGroup*> done;
};

class CGroupVisit {
public:
    // marksDone: whether entering counts as doing the group's content (a reset from a missing
    // entry does not: the content may still come from another place of the walk).
    CGroupVisit(SGroupWalk& walk, const IConstObjectsGroup* group, bool marksDone = true)
        : m_walk(walk)
        , m_tooDeep(walk.visiting.size() >= static_cast<std::size_t>(kMaxGroupNesting))
        , m_entered(!m_tooDeep && Enter(walk, group, marksDone)) {}
    ~CGroupVisit() {
        if (m_entered)
            m_walk.visiting.pop_back();
    }
    CGroupVisit(const CGroupVisit&) = delete;
    CGroupVisit& operator=(const CGroupVisit&) = delete;

    bool Entered() const { return m_entered; }
    // Nested too deep to be stored.
    bool TooDeep() const { return m_tooDeep; }

private:
    static bool Enter(SGroupWalk& walk, const IConstObjectsGroup* group, bool marksDone) {
        if (walk.visiting.empty())
            walk.done.clear(); // a new walk
        if (walk.done.count(group) != 0 ||
            std::find(walk.visiting.begin(), walk.visiting.end(), group) != walk.visiting.end())
            return false;
        walk.visiting.push_back(group);
        if (marksDone)
            walk.done.insert(group);
        return true;
    }

    SGroupWalk& m_walk;
    const bool m_tooDeep;
    const bool m_entered;
};

thread_local SGroupWalk t_writing;
thread_local SGroupWalk t_reading;

} // namespace

bool CObjectsGroupContentSerializer::Serialize(Serialization::IWriteDataStream& stream) const {
    const CGroupVisit visit(t_writing, m_group);
    if (visit.TooDeep())
        return false; // the store would not hold the whole content
    return !visit.Entered() || WriteObjectsDictionary(stream, m_group->GetObjects(), m_policy);
}

bool CObjectsGroupContentDeSerializer::DeSerialize(const Serialization::IReadDataStream& stream) {
    m_called = true;
    const CGroupVisit visit(t_reading, m_group);
    if (visit.Entered())
        ReadObjectsDictionary(stream, m_group->GetObjects(), m_policy);
    return true;
}

void CObjectsGroupContentDeSerializer::ReadMissing(const Serialization::IReadDataStream& empty) {
    const CGroupVisit visit(t_reading, m_group, false);
    if (visit.Entered())
        ReadObjectsDictionary(empty, m_group->GetObjects(), m_policy);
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
        content.ReadMissing(empty);
    }
    return read;
}
