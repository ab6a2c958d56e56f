#include "scriptjit/ScriptJit.h"

#include <angelscript.h>

#include <atomic>

namespace Tovik::Platform {

namespace {

std::atomic<std::uint64_t> g_scriptJitOffered{0};

class CDecliningJitCompiler final : public AngelScript::asIJITCompiler {
public:
    int CompileFunction(AngelScript::asIScriptFunction*,
                        AngelScript::asJITFunction* output) override {
        g_scriptJitOffered.fetch_add(1, std::memory_order_relaxed);
        // A negative answer tells the engine that this function has no native form.
        if (output)
            *output = nullptr;
        return -1;
    }

    // Nothing was ever handed out, so nothing comes back to free.
    void ReleaseJITFunction(AngelScript::asJITFunction) override {}
};

} // namespace

AngelScript::asIJITCompiler* CreateScriptJitCompiler(unsigned /*options*/) {
    return new CDecliningJitCompiler;
}

std::uint64_t ScriptJitFunctionsOffered() {
    return g_scriptJitOffered.load(std::memory_order_relaxed);
}

} // namespace Tovik::Platform
