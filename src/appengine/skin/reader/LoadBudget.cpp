/*
 * Counts down what a load may still spend, using atomics that threads can share without a lock.
 * CHeldElements returns its share when destroyed or when given another.
 */
#include "appengine/skin/reader/LoadBudget.h"

#include "appengine/skin/reader/ReaderLimits.h"

namespace Tovik::AppEngine {

CLoadBudget::CLoadBudget()
    : CLoadBudget(ReaderLimits::kMaxLoadElements, ReaderLimits::kMaxLoadWorkerModels) {}

CLoadBudget::CLoadBudget(long long elements, int workerModels)
    : m_elements(elements)
    , m_workerModels(workerModels) {}

bool CLoadBudget::TakeElements(long long count) {
    long long left = m_elements.load(std::memory_order_relaxed);
    // A failed exchange reloads left, so the test runs again on the fresh value: with 5 left, two
    // threads taking 3 each cannot both succeed.
    do {
        if (count > left)
            return false;
    } while (!m_elements.compare_exchange_weak(left, left - count, std::memory_order_relaxed));
    return true;
}

void CLoadBudget::ReturnElements(long long count) {
    m_elements.fetch_add(count, std::memory_order_relaxed);
}

bool CLoadBudget::TakeWorkerModel() {
    int left = m_workerModels.load(std::memory_order_relaxed);
    do {
        if (left <= 0)
            return false;
    } while (!m_workerModels.compare_exchange_weak(left, left - 1, std::memory_order_relaxed));
    return true;
}

void CLoadBudget::ReturnWorkerModel() {
    m_workerModels.fetch_add(1, std::memory_order_relaxed);
}

CHeldElements::~CHeldElements() {
    if (m_budget)
        m_budget->ReturnElements(m_count);
}

// Takes nothing itself: count must already have been taken from budget, or the later return would
// raise it.
void CHeldElements::Hold(LoadBudget budget, long long count) {
    if (m_budget)
        m_budget->ReturnElements(m_count);
    m_budget = std::move(budget);
    m_count = count;
}

} // namespace Tovik::AppEngine
