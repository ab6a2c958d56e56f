#pragma once

// The walk over the model's script types with large arguments, shared by the walk of a hand-made
// model (ASModelProxiesTest.cpp) and that of a model loaded from a skin document
// (ASModelWalkTest.cpp).

#include "scripting/ScriptTestSupport.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "system/HeapBytes.h"

#include <angelscript.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Tovik::AppEngineAngelScript::Walks {

// The calls of a walk over the model's script types: each method of a type of the Tv namespace
// that a global of the engine holds (or a member of such a global, as a skin's sub-objects are),
// called on the first of them with large arguments (strings the long text g_text, read-only
// dictionaries g_dict, which holds it under nested keys, the model's objects the first global of
// their type, numbers 1), each in a block of its own.
class CModelTypesWalk {
public:
    explicit CModelTypesWalk(AngelScript::asIScriptEngine& engine)
        : m_engine(engine) {
        for (AngelScript::asUINT i = 0; i < engine.GetGlobalPropertyCount(); ++i) {
            const char* name = nullptr;
            const char* nameSpace = nullptr;
            int typeId = 0;
            engine.GetGlobalPropertyByIndex(i, &name, &nameSpace, &typeId);
            if (name && (!nameSpace || !*nameSpace))
                m_globals.emplace(Bare(typeId), name);
        }
        // The members of the globals' types, one level down.
        const std::map<int, std::string> globals = m_globals;
        for (const auto& [typeId, name] : globals) {
            AngelScript::asITypeInfo* type = engine.GetTypeInfoById(typeId);
            for (AngelScript::asUINT i = 0; type && i < type->GetPropertyCount(); ++i) {
                const char* member = nullptr;
                int memberType = 0;
                bool isPrivate = false;
                bool isProtected = false;
                type->GetProperty(i, &member, &memberType, &isPrivate, &isProtected);
                if (member && !isPrivate && !isProtected)
                    m_globals.emplace(Bare(memberType), name + "." + member);
            }
        }
    }

    std::vector<std::string> Calls() const {
        std::vector<std::string> calls;
        for (AngelScript::asUINT i = 0; i < m_engine.GetObjectTypeCount(); ++i) {
            AngelScript::asITypeInfo* type = m_engine.GetObjectTypeByIndex(i);
            const auto global = m_globals.find(type->GetTypeId());
            if (std::string(type->GetNamespace()) != "Tv" || global == m_globals.end())
                continue;
            for (AngelScript::asUINT j = 0; j < type->GetMethodCount(); ++j) {
                AngelScript::asIScriptFunction& method = *type->GetMethodByIndex(j);
                std::string declared;
                std::string arguments;
                for (AngelScript::asUINT k = 0; k < method.GetParamCount(); ++k) {
                    int typeId = 0;
                    AngelScript::asDWORD flags = 0;
                    method.GetParam(k, &typeId, &flags);
                    arguments += (k ? ", " : "") + Argument(typeId, flags, k, declared);
                }
                calls.push_back("{ " + declared + " try { " + global->second + "." +
                                method.GetName() + "(" + arguments + "); } catch {} }");
            }
        }
        return calls;
    }

private:
    static int Bare(int typeId) {
        return typeId & ~(AngelScript::asTYPEID_OBJHANDLE | AngelScript::asTYPEID_HANDLETOCONST);
    }

    std::string Argument(int typeId, AngelScript::asDWORD flags, AngelScript::asUINT index,
                         std::string& declared) const {
        using namespace AngelScript;
        if (typeId == asTYPEID_BOOL)
            return "false";
        if (typeId > asTYPEID_VOID && typeId <= asTYPEID_DOUBLE)
            return "1";
        if (typeId & asTYPEID_OBJHANDLE)
            return "null";
        const std::string name = m_engine.GetTypeDeclaration(typeId, true);
        if (name == "string")
            return "g_text";
        if (name == "dictionary" && (flags & asTM_CONST))
            return "g_dict";
        if (const auto global = m_globals.find(Bare(typeId)); global != m_globals.end())
            return global->second;
        // A read-only view of a kind takes a global of the writable kind.
        if (name.rfind("Tv::Const", 0) == 0) {
            const int writable = m_engine.GetTypeIdByDecl(("Tv::" + name.substr(9)).c_str());
            if (const auto global = m_globals.find(Bare(writable)); global != m_globals.end())
                return global->second;
        }
        const std::string variable = "v" + std::to_string(index);
        declared += name + " " + variable + ";";
        return variable;
    }

    AngelScript::asIScriptEngine& m_engine;
    std::map<int, std::string> m_globals;
};

// The walk's bounds, and the dictionary its loads read.
struct SModelTypesWalkBounds {
    // Script code that defines `dictionary Grown()`, which makes the read-only dictionary of the
    // calls; it sees the long text g_text.
    std::string grown = R"(
dictionary Grown() {
    dictionary d = {{"", g_text}, {"type", g_text}, {"value", g_text}};
    dictionary@ inner = {{"", g_text}, {"data", g_text}};
    d.set("content", @inner);
    return d;
}
)";
    long long runMs = 5000;
    long long heapBudgetBytes = 64ll << 20;
    // Past the deadline on a busy machine under the sanitizers; a call no deadline bounds takes
    // minutes.
    std::chrono::seconds margin{20};
    // What the process may hold after a call more than the skin counted, or the skin count more
    // than the process holds: the call's scratch that its allocator keeps, the library's blocks
    // that a call made or freed, never a copy of the long text.
    long long slack = 1ll << 20;
};

// Walks the methods of the engine's model types with large arguments (CModelTypesWalk), with the
// skin's budget free and taken: each call runs twice (what a second call keeps more is a copy
// that nothing counts); no call runs far past the run's deadline, none leaves the process holding
// more than it counted to the skin, nor the skin counting more than the process holds (a count
// that outlives what it counted), and the skin never holds more than its budget. Builds the
// engine's main module again with the walk's code. Answers the number of calls walked.
inline std::size_t WalkModelTypesWithLargeArguments(AngelScriptEngine::CASEngine& wrapper,
                                                    const SModelTypesWalkBounds& bounds = {}) {
    AngelScript::asIScriptEngine& engine = *wrapper.GetScriptEngine();
    AngelScriptEngine::SScriptLimits limits;
    limits.timeBudgetMs = bounds.runMs;
    limits.heapBudgetBytes = bounds.heapBudgetBytes;
    limits.engineHeapBudgetBytes = bounds.heapBudgetBytes;
    wrapper.SetScriptLimits(limits);
    // The calls that compile as the walk writes them (an overloaded name is ambiguous).
    std::vector<std::string> calls;
    AngelScript::asIScriptModule* scratch =
        engine.GetModule("walk-scratch", AngelScript::asGM_ALWAYS_CREATE);
    for (const std::string& call : CModelTypesWalk(engine).Calls()) {
        AngelScript::asIScriptFunction* compiled = nullptr;
        if (scratch->CompileFunction(
                "scratch", ("void f() { string g_text; dictionary g_dict; " + call + " }").c_str(),
                0, 0, &compiled) < 0)
            continue;
        compiled->Release();
        calls.push_back(call);
    }
    engine.DiscardModule("walk-scratch");
    std::string walk = R"(
string Text(uint length) { string t = "x"; while (t.length() < length) t += t; return t; }
string g_text = Text(2 << 20);
dictionary g_dict = Grown();
array<array<int8>@> g_taken;
void Take() { try { while (true) g_taken.insertLast(array<int8>(1 << 20)); } catch {} }
void Free() { g_taken.resize(0); }
void Tick() {}
)";
    walk += bounds.grown;
    for (std::size_t i = 0; i < calls.size(); ++i)
        walk += "void w" + std::to_string(i) + "() " + calls[i] + "\n";
    AngelScriptEngine::Testing::CRecordingLog log;
    EXPECT_TRUE(wrapper.AddScriptCode("walk", walk.c_str(), &log, 0));
    const bool built = wrapper.Build(&log);
    for (const auto& line : log.lines)
        ADD_FAILURE() << line.text.substr(0, 300);
    EXPECT_TRUE(built);
    if (!built)
        return 0;
    log.lines.clear();
    wrapper.SetMessageLog(&log);
    const auto run = [&engine, &wrapper](const std::string& name) {
        AngelScript::asIScriptFunction* function = nullptr;
        for (AngelScript::asUINT i = 0; i < engine.GetModuleCount() && !function; ++i)
            function = engine.GetModuleByIndex(i)->GetFunctionByName(name.c_str());
        EXPECT_NE(function, nullptr) << name;
        if (function)
            wrapper.RunCallback(*function);
    };
    const auto held = [&wrapper] {
        return wrapper.GetEngineHeap()->Held();
    };
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "budget taken" : "budget free");
        if (taken)
            run("Take");
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const long long heapBefore = System::HeapBytesInUse();
            const long long heldBefore = held();
            run("w" + std::to_string(i));
            const auto start = std::chrono::steady_clock::now();
            run("w" + std::to_string(i));
            EXPECT_LT(std::chrono::steady_clock::now() - start,
                      std::chrono::milliseconds(bounds.runMs) + bounds.margin)
                << calls[i];
            const long long kept = System::HeapBytesInUse() - heapBefore;
            const long long counted = held() - heldBefore;
            EXPECT_LE(kept - counted, bounds.slack) << calls[i];
            EXPECT_LE(counted - kept, bounds.slack) << calls[i];
            EXPECT_LE(held(), bounds.heapBudgetBytes) << calls[i];
        }
        if (taken)
            run("Free");
    }
    wrapper.SetMessageLog(nullptr);
    for (const auto& line : log.lines)
        ADD_FAILURE() << line.text.substr(0, 300);
    return calls.size();
}

} // namespace Tovik::AppEngineAngelScript::Walks
