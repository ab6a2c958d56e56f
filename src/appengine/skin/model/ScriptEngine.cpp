#include "appengine/skin/model/ScriptEngine.h"

#include <atomic>

namespace Tovik::AppEngine {

namespace {
std::atomic<IAppScriptEngineFactory*> g_defaultFactory{nullptr};
} // namespace

IAppScriptEngineFactory* GetDefaultAppScriptEngineFactory() {
    return g_defaultFactory.load(std::memory_order_acquire);
}

void SetDefaultAppScriptEngineFactory(IAppScriptEngineFactory* factory) {
    g_defaultFactory.store(factory, std::memory_order_release);
}

} // namespace Tovik::AppEngine
