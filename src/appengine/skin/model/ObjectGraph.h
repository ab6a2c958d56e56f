#pragma once

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <utility>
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

// The number of nodes on the longest path from start along the links that forEachNext gives
// (start included; 0 without a start), and whether the walk met stop. A path longer than limit
// ends the walk at once and answers limit + 1. Each node is walked once and remembers the longest
// path below it, so shared parts cost one walk however many paths lead there; a link back to a
// node on the current path (a cycle) adds nothing. The walk keeps its own list, so a long chain
// takes no stack. forEachNext(node, add) as for Reaches.
template <class TNode, class TForEachNext>
int LongestPath(const TNode* start, int limit, const TNode* stop, bool& metStop,
                TForEachNext forEachNext) {
    struct SStep {
        const TNode* node;
        std::vector<const TNode*> next;
        std::size_t index = 0;
        int below = 0; // the longest path found below the node so far
    };
    metStop = false;
    if (!start)
        return 0;
    std::unordered_map<const TNode*, int> lengths; // 0 while the node is on the path
    std::vector<SStep> path;
    const auto enter = [&](const TNode* node) {
        metStop = metStop || node == stop;
        lengths.emplace(node, 0);
        SStep step{node, {}};
        forEachNext(*node, [&step](const TNode* next) {
            if (next)
                step.next.push_back(next);
        });
        path.push_back(std::move(step));
    };
    enter(start);
    while (!path.empty()) {
        if (static_cast<int>(path.size()) > limit)
            return limit + 1;
        SStep& step = path.back();
        if (step.index < step.next.size()) {
            const TNode* next = step.next[step.index++];
            if (const auto found = lengths.find(next); found != lengths.end())
                step.below = std::max(step.below, found->second);
            else
                enter(next);
            continue;
        }
        const int length = step.below + 1;
        lengths[step.node] = length;
        path.pop_back();
        if (!path.empty())
            path.back().below = std::max(path.back().below, length);
    }
    return lengths[start];
}

} // namespace Tovik::AppEngine
