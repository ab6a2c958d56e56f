#include "core/text/DpiFunctions.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Tovik::System {

namespace {

// Constant-initialised, so a registration made while the library loads finds them ready
// whatever the order of static initialisation.
std::mutex g_mutex;
const CDpiFunctions* g_registered = nullptr; // guarded by g_mutex
const CDpiFunctions* g_answer = nullptr;     // written once, before g_decided is set
std::atomic<bool> g_decided{false};

bool TableSwitchedOff() {
    const char* value = std::getenv("TOVIK_DPI_FUNCTIONS");
    return value && std::strcmp(value, "none") == 0;
}

} // namespace

bool RegisterDpiFunctions(const CDpiFunctions* table) {
    std::lock_guard lock(g_mutex);
    if (g_decided.load(std::memory_order_relaxed) || !table)
        return false;
    g_registered = table;
    return true;
}

const CDpiFunctions* GetDpiFunctions() {
    if (g_decided.load(std::memory_order_acquire))
        return g_answer;
    std::lock_guard lock(g_mutex);
    if (!g_decided.load(std::memory_order_relaxed)) {
        g_answer = TableSwitchedOff() ? nullptr : g_registered;
        g_decided.store(true, std::memory_order_release);
    }
    return g_answer;
}

} // namespace Tovik::System
