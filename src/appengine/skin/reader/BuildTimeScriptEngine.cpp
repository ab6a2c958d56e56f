/*
 * Holds one factory pointer behind a setter and a getter; the last value set wins, and setting
 * null takes it away.
 */
#include "appengine/skin/reader/BuildTimeScriptEngine.h"

namespace Tovik::AppEngine {

namespace {
BuildTimeScriptEngineFactory g_defaultBuildTimeFactory = nullptr;
}

BuildTimeScriptEngineFactory GetDefaultBuildTimeScriptEngineFactory() {
    return g_defaultBuildTimeFactory;
}

void SetDefaultBuildTimeScriptEngineFactory(BuildTimeScriptEngineFactory factory) {
    g_defaultBuildTimeFactory = factory;
}

} // namespace Tovik::AppEngine
