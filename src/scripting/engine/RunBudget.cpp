#include "scripting/engine/RunBudget.h"

#include "system/HeapBytes.h"

#include <angelscript.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace Tovik::AngelScriptEngine {

namespace {

thread_local SRunBudget* t_runBudget = nullptr;

void* BoundedScriptAlloc(std::size_t size) {
    if (RefusesBoundedScriptRequest(size))
        return nullptr;
    return std::malloc(size);
}

void FreeScriptMemory(void* memory) {
    std::free(memory);
}

} // namespace

void CEngineHeap::Begin(long long heapStart) {
    const std::lock_guard lock(m_mutex);
    if (m_liveRuns++ == 0)
        m_periodStart = heapStart;
}

void CEngineHeap::End(long long heapNow) {
    const std::lock_guard lock(m_mutex);
    if (--m_liveRuns == 0)
        m_ended = std::max(m_ended + heapNow - m_periodStart, 0ll);
}

long long CEngineHeap::HeldLocked(long long heapNow) const {
    return m_liveRuns > 0 ? m_ended + heapNow - m_periodStart : m_ended;
}

long long CEngineHeap::Held(long long heapNow) {
    const std::lock_guard lock(m_mutex);
    return HeldLocked(heapNow);
}

bool CEngineHeap::Exceeds(long long heapNow, long long more) {
    const std::lock_guard lock(m_mutex);
    return m_budgetBytes > 0 && HeldLocked(heapNow) + more > m_budgetBytes;
}

void CEngineHeap::SetBudget(long long bytes) {
    const std::lock_guard lock(m_mutex);
    m_budgetBytes = bytes;
}

long long CEngineHeap::GetBudget() {
    const std::lock_guard lock(m_mutex);
    return m_budgetBytes;
}

bool RefusesBoundedScriptRequest(std::size_t size) {
    const SRunBudget* budget = t_runBudget;
    if (size < kBoundedScriptRequestBytes || !budget)
        return false;
    const long long inUse = System::HeapBytesInUse();
    const auto requested = static_cast<long long>(size);
    for (; budget; budget = budget->previous) {
        if (inUse - budget->heapStart + requested > budget->heapBudgetBytes)
            return true;
        if (budget->engineHeap && budget->engineHeap->Exceeds(inUse, requested))
            return true;
    }
    return false;
}

SRunBudget* CurrentRunBudget() {
    return t_runBudget;
}

void SetCurrentRunBudget(SRunBudget* budget) {
    t_runBudget = budget;
}

SRunBudget* FindRunBudget(const void* owner) {
    for (SRunBudget* budget = t_runBudget; budget; budget = budget->previous) {
        if (budget->owner == owner)
            return budget;
    }
    return nullptr;
}

bool HasTimedRunBudget() {
    for (const SRunBudget* budget = t_runBudget; budget; budget = budget->previous) {
        if (!budget->scriptThread)
            return true;
    }
    return false;
}

void InstallBoundedScriptMemory() {
    // The library's own functions are malloc and free: memory it took before is freed alike.
    static std::once_flag once;
    std::call_once(once, [] {
        AngelScript::asSetGlobalMemoryFunctions(BoundedScriptAlloc, FreeScriptMemory);
    });
}

} // namespace Tovik::AngelScriptEngine
