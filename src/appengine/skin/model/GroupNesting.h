#pragma once

#include "core/Disconnect.h"
#include "datamodel/capture/Forward.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

// Which groups hold each group, for every model of one skin: its own, its sub-skins' and its
// collection items' (a group of one may hold a group of another), as they share one pixel and one
// window budget. Groups are only compared, never reached through it. One thread (the skin's).
class CGroupHolders {
public:
    std::unordered_map<const DataModel::IConstObjectsGroup*,
                       std::vector<const DataModel::IConstObjectsGroup*>>
        holders;
};

using SharedGroupHolders = std::shared_ptr<CGroupHolders>;

// Keeps the chains of groups that a skin builds (a group holding a group holding ...) within
// what its stored state keeps, and free of cycles. A group may not join one that it is or holds,
// directly or through others (the two would announce each other's changes without end), nor
// make a chain longer than DataModel::kMaxGroupNesting groups. It notes which groups hold each
// group it let join, in the holders it shares with the skin's other nestings, so that a check
// walks the groups above the holder and below the member once each, and never deeper than the
// bound allows: loading a long chain costs time in proportion to the groups, whatever their order.
// Each nesting is one model's (or one script engine's) share: Disconnect forgets the joins it
// noted, and only those, when its model goes. A group that leaves without Left keeps its holders
// until then (a later check may count a chain as longer than it is, never shorter).
// One thread.
class CGroupNesting : public virtual Core::IDisconnect {
public:
    enum class EJoin { kJoins, kHoldsHolder, kTooDeep };

    // Holders of its own (null holders: the same).
    CGroupNesting();
    explicit CGroupNesting(SharedGroupHolders holders);
    ~CGroupNesting() override;

    CGroupNesting(const CGroupNesting&) = delete;
    CGroupNesting& operator=(const CGroupNesting&) = delete;

    EJoin Check(const DataModel::IConstObjectsGroup& holder,
                const DataModel::IConstObjectsGroup& member) const;
    void Joined(const DataModel::IConstObjectsGroup& holder,
                const DataModel::IConstObjectsGroup& member);
    // Nothing for a join this nesting did not note.
    void Left(const DataModel::IConstObjectsGroup& holder,
              const DataModel::IConstObjectsGroup& member);
    // True the first time only: each load, and each script engine, reports its first refusal for
    // depth (a chain of thousands of groups would report one per link otherwise). Not shared with
    // the other nestings of the skin: the holders live as long as the skin's widget, which loads
    // one skin after another, and every one of them is told of its own refusal.
    bool FirstTooDeep() { return !std::exchange(m_reportedTooDeep, true); }
    // Forgets the joins it noted.
    void Disconnect() override;

    // The message for a member left out for depth.
    static std::string TooDeepMessage(const char* holderName, const char* memberName);

private:
    using Join = std::pair<const DataModel::IConstObjectsGroup*,
                           const DataModel::IConstObjectsGroup*>; // holder, member
    void Forget(const Join& join);

    SharedGroupHolders m_holders;
    std::map<Join, int> m_joins; // how many times each pair joined through this nesting
    bool m_reportedTooDeep = false;
};

} // namespace Tovik::AppEngine
