#include "appengine/skin/reader/BuildTimeScriptEngine.h"
#include "scripting/engine/ASEngine.h"

namespace Tovik::AngelScriptEngine {

// The skin reader's build-time engine: a wrapper whose engine starts at the first script of a
// parse. Every skin widget load parses its document (and its sub-skins) more than once, and most
// documents hold no script: starting an engine with its add-ons for each would cost them all.
class CBuildTimeASEngine final : public AppEngine::IBuildTimeScriptEngine {
public:
    bool Init(Core::IMessageLog* log, bool option, bool useJit) override {
        m_engine.Shutdown();
        m_log = log;
        m_gcEnabled = option;
        m_jitEnabled = useJit;
        m_started = false;
        m_startedWell = false;
        return true;
    }

    bool AddScriptFile(const char* path, Core::IMessageLog* log) override {
        return Start() && m_engine.AddScriptFile(path, log);
    }

    bool BuildModule(Core::IMessageLog* log) override { return Start() && m_engine.Build(log); }

    bool EvaluateToString(const char* code, char*& out, Core::IMessageLog* log) override {
        out = nullptr;
        char* text = nullptr;
        const bool evaluated = Start() && m_engine.EvaluateString(code, &text, log);
        out = text;
        return evaluated && text;
    }

    void Shutdown() override {
        // The destructors of the scripts' globals run as the engine goes: what stops one is the
        // parse's to report.
        if (m_started)
            m_engine.SetMessageLog(m_log);
        m_engine.Shutdown();
        m_engine.SetMessageLog(nullptr);
        m_started = false;
        m_startedWell = false;
    }

    static AppEngine::IBuildTimeScriptEngine* Create() { return new CBuildTimeASEngine; }

private:
    // The engine of this parse, made once: a failed start fails every script of the parse.
    bool Start() {
        if (!m_started) {
            m_started = true;
            m_startedWell = m_engine.Init(m_log, m_gcEnabled, m_jitEnabled);
        }
        return m_startedWell;
    }

    CASEngine m_engine;
    Core::IMessageLog* m_log = nullptr;
    bool m_gcEnabled = true;
    bool m_jitEnabled = true;
    bool m_started = false;
    bool m_startedWell = false;
};

namespace {

// Skin readers made after the library has loaded run their scripts in this engine.
struct SBuildTimeASEngineRegistration {
    SBuildTimeASEngineRegistration() {
        AppEngine::SetDefaultBuildTimeScriptEngineFactory(&CBuildTimeASEngine::Create);
    }
};
const SBuildTimeASEngineRegistration g_buildTimeASEngineRegistration;

} // namespace

} // namespace Tovik::AngelScriptEngine
