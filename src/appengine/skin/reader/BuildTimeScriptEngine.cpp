#include "appengine/skin/reader/BuildTimeScriptEngine.h"

namespace Tovik::AppEngine {

namespace {
BuildTimeScriptEngineFactory g_defaultFactory = nullptr;
}

BuildTimeScriptEngineFactory GetDefaultBuildTimeScriptEngineFactory() {
    return g_defaultFactory;
}

void SetDefaultBuildTimeScriptEngineFactory(BuildTimeScriptEngineFactory factory) {
    g_defaultFactory = factory;
}

} // namespace Tovik::AppEngine
