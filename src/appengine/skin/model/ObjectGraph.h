#pragma once

#include <unordered_set>
#include <vector>

namespace Tovik::AppEngine {

// Whether target can be reached from start by following the links that forEachNext gives (a
// group's member groups, a selector's candidates, the objects a formula reads), start itself
// included. Each node is visited once and the walk keeps its own list, so that a graph with
// cycles, shared parts or long chains ends in time and stack proportional to its size.
// forEachNext(node, add) calls add(next) for each node linked from node; null nodes are skipped.
template <class TNode, class TForEachNext>
bool Reaches(const TNode* start, const TNode* target, TForEachNext forEachNext) {
    std::vector<const TNode*> pending{start};
    std::unordered_set<const TNode*> visited;
    const auto add = [&pending](const TNode* next) {
        pending.push_back(next);
    };
    while (!pending.empty()) {
        const TNode* node = pending.back();
        pending.pop_back();
        if (!node || !visited.insert(node).second)
            continue;
        if (node == target)
            return true;
        forEachNext(*node, add);
    }
    return false;
}

} // namespace Tovik::AppEngine
