#pragma once

#include <atomic>
#include <memory>

// What one load may spend, shared by every reader that the load starts: the build pass of a skin,
// the items its collections build (then or later), its sub-skins and their reloads, and the
// worker models of all of them. A reader that starts another hands the budget on through its
// context, so that work refused once stays refused however the document splits it up.
//
// Threads: any; worker models are built on their own threads while their loader waits.
namespace Tovik::AppEngine {

class CLoadBudget {
public:
    CLoadBudget();
    CLoadBudget(long long elements, int workerModels);

    // Takes count elements; false (nothing taken) when fewer are left.
    bool TakeElements(long long count);
    // Gives back what a built part that is going took (a collection's item that is removed).
    void ReturnElements(long long count);
    long long GetElementsLeft() const { return m_elements.load(std::memory_order_relaxed); }

    // One more worker model alive; false (not counted) at the ceiling.
    bool TakeWorkerModel();
    void ReturnWorkerModel();

private:
    std::atomic<long long> m_elements;
    std::atomic<int> m_workerModels;
};

using LoadBudget = std::shared_ptr<CLoadBudget>;

// Elements that a built part (a collection's item, a sub-skin's content) took from its load's
// budget, given back when the part goes: a collection that grows and shrinks, or a sub-skin that
// reloads, while the skin runs never runs dry.
class CHeldElements {
public:
    CHeldElements() = default;
    ~CHeldElements();
    CHeldElements(const CHeldElements&) = delete;
    CHeldElements& operator=(const CHeldElements&) = delete;

    // Gives back what was held, then holds count elements of the budget.
    void Hold(LoadBudget budget, long long count);
    // Gives back what is held.
    void Release() { Hold(nullptr, 0); }

private:
    LoadBudget m_budget;
    long long m_count = 0;
};

} // namespace Tovik::AppEngine
