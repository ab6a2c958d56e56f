#include "appengine/skin/loader/ModelActionRegistry.h"

#include <cstring>

namespace Tovik::AppEngine {

namespace {

struct CEntry {
    const char* name;
    ModelActionFactoryMaker maker;
};

// A fixed table, constant-initialised: registrations from any translation unit's static
// initialisation find it ready, and nothing is allocated or torn down with the library.
constexpr std::size_t kCapacity = 16;
CEntry g_entries[kCapacity] = {};
std::size_t g_count = 0;

} // namespace

bool RegisterModelActionFactory(const char* name, ModelActionFactoryMaker maker) {
    if (!name || !*name || !maker || g_count == kCapacity)
        return false;
    for (std::size_t i = 0; i < g_count; ++i)
        if (std::strcmp(g_entries[i].name, name) == 0)
            return false;
    g_entries[g_count++] = {name, maker};
    return true;
}

std::size_t GetModelActionFactoryCount() {
    return g_count;
}

const char* GetModelActionFactoryName(std::size_t index) {
    return index < g_count ? g_entries[index].name : nullptr;
}

ModelActionFactoryMaker GetModelActionFactoryMaker(std::size_t index) {
    return index < g_count ? g_entries[index].maker : nullptr;
}

} // namespace Tovik::AppEngine
