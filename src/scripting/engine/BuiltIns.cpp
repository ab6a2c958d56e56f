// The framework's built-in script functions (print, rand, system, exec, compile, eval, compileEval
// and the type "bytecode") and their registration. Apart from the wrapper because they are what
// scripts call, each a contained native call into the rest.

#include "scripting/engine/ASEngine.h"

#include "core/files/Shell.h"
#include "scripting/engine/ASEngineParts.h"
#include "scripting/engine/CollectorGate.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/WeighedRequest.h"
#include "system/Clock.h"

#include <angelscript.h>
#include <angelscript/scriptany.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// The fragment as a bytecode item, or null; the fragment goes also when the item cannot be made.
IBytecode* MakeBytecode(IASScript* fragment) {
    std::unique_ptr<IASScript> owned(fragment);
    if (!owned)
        return nullptr;
    IBytecode* item = new CBytecodeItem(owned.get());
    owned.release();
    return item;
}

// Compiles the code as a local script of the return type and runs it in the given context (a
// new one when none is given).
int ExecuteLocalScript(CASEngine& wrapper, asIScriptEngine& engine, const char* code, void* result,
                       int typeId, asIScriptModule* module, asIScriptContext* context) {
    const auto release = [](auto* object) {
        object->Release();
    };
    const auto letGo = [&wrapper](asIScriptFunction* function) {
        wrapper.LetGoOfCompiled(*function);
    };
    const std::unique_ptr<asIScriptFunction, decltype(letGo)> function(
        CompileLocalScript(wrapper, engine, code, typeId, module, nullptr, 0), letGo);
    if (!function)
        return -1;
    std::unique_ptr<asIScriptContext, decltype(release)> made(nullptr, release);
    if (!context) {
        made.reset(engine.CreateContext());
        context = made.get();
    }
    if (!context)
        return -1;
    return RunInContext(engine, *context, *function, result, typeId);
}

// The text as an expression whose value is returned in an any: "x*2;" gives "return any(x*2);".
// A text that says "return" anywhere (even inside a longer name) returns its own any handle.
std::string WrapExpression(const std::string& code) {
    if (code.find("return") != std::string::npos)
        return code;
    std::string text = "return any(";
    text.append(code, 0, !code.empty() && code.back() == ';' ? code.size() - 1 : code.size());
    text += ");";
    return text;
}

} // namespace

bool CASEngine::RegisterBuiltIns(asIScriptEngine& engine, bool generic) {
    // Only the last registration decides the answer: the others report through the messages.
    int result = 0;
    if (generic) {
        const auto global = [&](const char* declaration, asGENFUNC_t function) {
            result = engine.RegisterGlobalFunction(declaration, asFUNCTION(function),
                                                   asCALL_GENERIC, this);
        };
        global("void print(const string &in)", GenericPrint);
        global("double rand(double min=0,double max=1)", GenericRand);
        global("int system(const string &in)", GenericSystem);
        global("int system(const string &in,string& out)", GenericSystemWithOutput);
        engine.RegisterObjectType("bytecode", 0, asOBJ_REF);
        engine.RegisterObjectBehaviour("bytecode", asBEHAVE_ADDREF, "void f()",
                                       asFUNCTION(GenericCallFirstOperation), asCALL_GENERIC);
        engine.RegisterObjectBehaviour("bytecode", asBEHAVE_RELEASE, "void f()",
                                       asFUNCTION(GenericReleaseBytecode), asCALL_GENERIC);
        global("bool exec(const string &in)", GenericExec);
        global("bool exec(const bytecode &in)", GenericExecBytecode);
        global("bytecode@ compile(const string &in)", GenericCompile);
        global("any@ eval(const string &in)", GenericEval);
        global("any@ eval(const bytecode &in)", GenericEvalBytecode);
        global("bytecode@ compileEval(const string &in)", GenericCompileEval);
        return result >= 0;
    }
    const auto global = [&](const char* declaration, const asSFuncPtr& method) {
        result = engine.RegisterGlobalFunction(declaration, method, asCALL_THISCALL_ASGLOBAL, this);
    };
    global("void print(const string &in)", asMETHOD(CASEngine, Print));
    global("double rand(double min=0,double max=1)", asMETHOD(CASEngine, Rand));
    global("int system(const string &in)", asMETHOD(CASEngine, System));
    global("int system(const string &in,string& out)", asMETHOD(CASEngine, SystemWithOutput));
    engine.RegisterObjectType("bytecode", 0, asOBJ_REF);
    engine.RegisterObjectBehaviour("bytecode", asBEHAVE_ADDREF, "void f()",
                                   asMETHOD(IBytecode, AddRef), asCALL_THISCALL);
    engine.RegisterObjectBehaviour("bytecode", asBEHAVE_RELEASE, "void f()",
                                   asMETHOD(IBytecode, Release), asCALL_THISCALL);
    global("bool exec(const string &in)", asMETHOD(CASEngine, Exec));
    global("bool exec(const bytecode &in)", asMETHOD(CASEngine, ExecBytecode));
    global("bytecode@ compile(const string &in)", asMETHOD(CASEngine, Compile));
    global("any@ eval(const string &in)", asMETHOD(CASEngine, Eval));
    global("any@ eval(const bytecode &in)", asMETHOD(CASEngine, EvalBytecode));
    global("bytecode@ compileEval(const string &in)", asMETHOD(CASEngine, CompileEval));
    return result >= 0;
}

// ---------------------------------------------------------------------------------------------
// The built-in script functions

void CASEngine::Print(const std::string& text) {
    Contained("print", 0, [&] {
        LogFromAnyThread(2, text, true);
        return 0;
    });
}

double CASEngine::Rand(double min, double max) {
    // Draws from several threads take turns, so that none sees the generator half advanced.
    const std::lock_guard lock(m_randomMutex);
    return m_random.NextDouble(min, max);
}

namespace {

// The nearest deadline of the runs under way on the calling thread (kNoDeadline for none).
long long NearestRunDeadline() {
    long long deadline = SRunBudget::kNoDeadline;
    const long long now = System::GetSteadyClock().GetCounter();
    for (const SRunBudget* budget = CurrentRunBudget(); budget; budget = budget->previous) {
        const long long left = RunTimeLeft(*budget, now);
        if (left != SRunBudget::kNoDeadline)
            deadline = std::min(deadline, now + left);
    }
    return deadline;
}

} // namespace

long long CASEngine::ActiveRunTimeLeftMs() {
    const long long deadline = NearestRunDeadline();
    if (deadline == SRunBudget::kNoDeadline)
        return -1;
    const System::IClock& clock = System::GetSteadyClock();
    const long long perMs = std::max(clock.GetFrequency() / 1000, 1ll);
    const long long left = deadline - clock.GetCounter();
    return left <= 0 ? 0 : (left + perMs - 1) / perMs;
}

std::function<bool()> CASEngine::CommandMayGoOn() const {
    return [this, deadline = NearestRunDeadline()] {
        return !m_stoppingThreads.load() && System::GetSteadyClock().GetCounter() < deadline;
    };
}

void CASEngine::StopAfterCommand() {
    // The command ended because the run may not go on: the run stops here, naming the call's row,
    // rather than at a later suspension point (a global initialiser has none after it).
    if (asIScriptContext* context = asGetActiveContext();
        context && context->GetEngine() == m_engine)
        StopOverdueRun(*context);
}

int CASEngine::System(const std::string& command) {
    return Contained("system", -1, [&] {
        const std::function<bool()> mayGoOn = CommandMayGoOn();
        int result = -1;
        {
            // The wait touches no script object: the engine's collections go on meanwhile.
            const CCollectorGate::CStepOut waiting;
            result = static_cast<int>(Tovik::System::ExecuteCommand(
                command.empty() ? nullptr : command.c_str(), nullptr, {}, mayGoOn));
        }
        if (!mayGoOn())
            StopAfterCommand();
        return result;
    });
}

int CASEngine::SystemWithOutput(const std::string& command, std::string& output) {
    return Contained("system", -1, [&] {
        // Filled here and handed over at the end: the script's string may sit where only the script
        // library's own alignment holds.
        // The command is ended once its output would take the heap past the run's budget.
        std::string captured;
        bool cut = false;
        const std::function<bool()> mayGoOn = CommandMayGoOn();
        unsigned result = 0;
        {
            // The output goes to a string of its own until the command ends.
            const CCollectorGate::CStepOut waiting;
            result = Tovik::System::ExecuteCommand(
                command.empty() ? nullptr : command.c_str(), &captured,
                [&cut](std::size_t bytes) {
                    // The library copies the output into the script's string once more.
                    cut = RefusesBoundedScriptRequest(2 * bytes);
                    return !cut;
                },
                mayGoOn);
        }
        output = std::move(captured);
        if (cut)
            RaiseScriptOutOfMemory();
        else if (!mayGoOn())
            StopAfterCommand();
        return static_cast<int>(result);
    });
}

// A run of a local script in the context that the calling thread uses (ContextForRun).
int CASEngine::RunLocalScript(const char* code, void* result, int typeId) {
    asIScriptContext* made = nullptr;
    asIScriptContext* context = ContextForRun(&made);
    if (!context)
        return -1;
    int answer = -1;
    {
        const CRunScope run(*this);
        answer = ExecuteLocalScript(*this, *m_engine, code, result, typeId, m_mainModule, context);
    }
    if (made)
        made->Release();
    return answer;
}

bool CASEngine::Exec(const std::string& code) {
    return Contained("exec", false, [&] {
        if (!PrepareModule() || !m_engine || !m_context || !MayRunLocalScript(code.c_str(), 0))
            return false;
        return RunLocalScript(code.c_str(), nullptr, 0) == asEXECUTION_FINISHED;
    });
}

bool CASEngine::ExecBytecode(IBytecode& bytecode) {
    return Contained("exec", false, [&] { return bytecode.Get().Execute(nullptr); });
}

IBytecode* CASEngine::Compile(const std::string& code) {
    return Contained("compile", static_cast<IBytecode*>(nullptr), [&] {
        IASScript* fragment = CompileScript(code.c_str(), nullptr, nullptr, 0);
        return MakeBytecode(fragment);
    });
}

CScriptAny* CASEngine::Eval(const std::string& code) {
    return Contained("eval", static_cast<CScriptAny*>(nullptr), [&]() -> CScriptAny* {
        if (!PrepareModule() || !m_engine || !m_context)
            return nullptr;
        CScriptAny* any = nullptr;
        const std::string expression = WrapExpression(code);
        if (!MayRunLocalScript(expression.c_str(), m_anyHandleTypeId))
            return nullptr;
        if (RunLocalScript(expression.c_str(), &any, m_anyHandleTypeId) != asEXECUTION_FINISHED)
            return nullptr;
        return any;
    });
}

CScriptAny* CASEngine::EvalBytecode(IBytecode& bytecode) {
    return Contained("eval", static_cast<CScriptAny*>(nullptr), [&] {
        CScriptAny* any = nullptr;
        return bytecode.Get().Evaluate(&any, m_anyHandleTypeId, nullptr) ? any : nullptr;
    });
}

IBytecode* CASEngine::CompileEval(const std::string& code) {
    return Contained("compileEval", static_cast<IBytecode*>(nullptr), [&] {
        IASScript* fragment =
            CompileExpression(WrapExpression(code).c_str(), m_anyHandleTypeId, nullptr);
        return MakeBytecode(fragment);
    });
}

} // namespace Tovik::AngelScriptEngine
