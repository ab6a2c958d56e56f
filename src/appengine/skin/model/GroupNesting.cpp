/*
 * Decides whether one group may become a member of another, and keeps the record that the decision
 * needs. Check walks down from the member through the groups' real contents and up from the holder
 * through the shared holders map, then compares the combined length with the limit. The upward
 * walk sees only what Joined has noted, so callers check first, add the member, then call Joined,
 * and call Left when it goes. Each nesting also counts its own joins, so that Disconnect can
 * withdraw exactly its share of the map.
 */
#include "appengine/skin/model/GroupNesting.h"

#include "appengine/skin/model/ObjectGraph.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/ObjectsGroup.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

namespace {

using DataModel::IConstObjectsGroup;

// The groups among a group's members.
void ForEachMemberGroup(const IConstObjectsGroup& group, auto add) {
    const Runtime::IConstDynamicObjectsDictionary& members = group.GetObjects();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        members.CreateNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next())
        if (Runtime::IDynamicObject* member = members.GetObject(names->GetValue()))
            if (auto* inner = Runtime::QueryInterface<IConstObjectsGroup>(*member))
                add(inner);
}

} // namespace

CGroupNesting::CGroupNesting()
    : CGroupNesting(nullptr) {}

// Null is replaced by a fresh map here, so the other methods use the holders without testing them.
CGroupNesting::CGroupNesting(SharedGroupHolders holders)
    : m_holders(holders ? std::move(holders) : std::make_shared<CGroupHolders>()) {}

CGroupNesting::~CGroupNesting() {
    Disconnect();
}

CGroupNesting::EJoin CGroupNesting::Check(const IConstObjectsGroup& holder,
                                          const IConstObjectsGroup& member) const {
    constexpr int limit = DataModel::kMaxGroupNesting;
    bool holdsHolder = false;
    // The downward walk looks for the holder as it measures. A cycle is answered before any depth,
    // so a member that both holds the holder and nests too deep is reported as the cycle.
    const int below = LongestPath(
        &member, limit, &holder, holdsHolder,
        [](const IConstObjectsGroup& node, auto add) { ForEachMemberGroup(node, add); });
    if (holdsHolder)
        return EJoin::kHoldsHolder;
    bool unused = false;
    const auto& holders = m_holders->holders;
    const int above =
        LongestPath(&holder, limit, static_cast<const IConstObjectsGroup*>(nullptr), unused,
                    [&holders](const IConstObjectsGroup& node, auto add) {
                        if (const auto found = holders.find(&node); found != holders.end())
                            for (const IConstObjectsGroup* above : found->second)
                                add(above);
                    });
    // The two lengths together are the chain the join would create: 3 groups ending at the holder
    // and 2 starting at the member make 5. A sum equal to the limit still joins.
    return above + below > limit ? EJoin::kTooDeep : EJoin::kJoins;
}

// A pair may join more than once, for example under two names. Two joins leave two equal entries
// in the map and a count of 2, and one Left takes away one of each.
void CGroupNesting::Joined(const IConstObjectsGroup& holder, const IConstObjectsGroup& member) {
    m_holders->holders[&member].push_back(&holder);
    ++m_joins[Join(&holder, &member)];
}

void CGroupNesting::Left(const IConstObjectsGroup& holder, const IConstObjectsGroup& member) {
    const auto noted = m_joins.find(Join(&holder, &member));
    if (noted == m_joins.end())
        return;
    if (--noted->second == 0)
        m_joins.erase(noted);
    Forget(Join(&holder, &member));
}

// Removes a single occurrence, since equal entries may stand for other joins, including those of
// another nesting that shares the map.
void CGroupNesting::Forget(const Join& join) {
    auto& holders = m_holders->holders;
    const auto found = holders.find(join.second);
    if (found == holders.end())
        return;
    std::vector<const IConstObjectsGroup*>& above = found->second;
    if (const auto place = std::find(above.begin(), above.end(), join.first); place != above.end())
        above.erase(place);
    if (above.empty())
        holders.erase(found);
}

void CGroupNesting::Disconnect() {
    // Forget changes only the shared map, so the iteration over the joins stays valid. Clearing
    // them afterwards makes the destructor's call do nothing after an explicit one.
    for (const auto& [join, count] : m_joins)
        for (int i = 0; i < count; ++i)
            Forget(join);
    m_joins.clear();
}

std::string CGroupNesting::TooDeepMessage(const char* holderName, const char* memberName) {
    // Null names become empty text, because appending a null pointer to a std::string is
    // undefined.
    return std::string("Group '") + (holderName ? holderName : "") + "': groups nest at most " +
           std::to_string(DataModel::kMaxGroupNesting) + " deep, so '" +
           (memberName ? memberName : "") +
           "' is left out (so is any other group that would nest deeper).";
}

} // namespace Tovik::AppEngine
