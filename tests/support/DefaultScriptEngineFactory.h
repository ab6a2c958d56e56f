#pragma once

#include "appengine/skin/model/ScriptEngine.h"

namespace Tovik::Testing {

// Sets the process-wide script engine factory (null included) for the scope's life and puts the
// previous one back: skin models loaded meanwhile without an injected factory get this one. The
// script engine registers its own when the library loads, so a test that counts on models
// without engine asks for null here. The test's thread only.
class CDefaultAppScriptEngineFactoryScope {
public:
    explicit CDefaultAppScriptEngineFactoryScope(
        AppEngine::IAppScriptEngineFactory* factory = nullptr)
        : m_previous(AppEngine::GetDefaultAppScriptEngineFactory()) {
        AppEngine::SetDefaultAppScriptEngineFactory(factory);
    }
    ~CDefaultAppScriptEngineFactoryScope() {
        AppEngine::SetDefaultAppScriptEngineFactory(m_previous);
    }
    CDefaultAppScriptEngineFactoryScope(const CDefaultAppScriptEngineFactoryScope&) = delete;
    CDefaultAppScriptEngineFactoryScope&
    operator=(const CDefaultAppScriptEngineFactoryScope&) = delete;

private:
    AppEngine::IAppScriptEngineFactory* m_previous;
};

} // namespace Tovik::Testing
