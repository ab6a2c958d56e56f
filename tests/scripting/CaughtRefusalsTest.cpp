// A native call that raised answers null: whatever it made is released, so a script that catches
// the refusal leaves the context whole for the next run and the engine's release.

#include "ScriptTestSupport.h"

#include "core/files/TempFolder.h"
#include "scripting/engine/ScriptLimits.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

// Small, for the time each row spends filling it; the requests the rows have refused are still
// blocks or more, the size from which each request is weighed against the budget.
constexpr long long kRefusalBudget = 16ll << 20;

// Fill takes blocks of the run's budget until one is refused: what is left is less than a
// block, so any larger request of the body is refused too. Each body is tried twice.
constexpr const char* kRefusalHelpers = R"(
void Fill(array<array<int8>@>@ hold) {
    try { while (true) hold.insertLast(array<int8>(1 << 20)); } catch {}
}
string Text(uint length) {
    string text = "x";
    while (text.length() < length) text += text;
    return text;
}
)";

struct SRefusal {
    const char* name;
    const char* body;
    // What the body works on, made once before it.
    const char* setup = "";
};

const SRefusal kRefusals[] = {
    {"any of a string", "any a(s); any b(s); any c(s); any d(s);", "string s; s.resize(5 << 20);"},
    {"any in an array", "array<any@> a = {any(s), any(s), any(s), any(s)};",
     "string s; s.resize(5 << 20);"},
    {"any copying an any", "any a(s); any b(a); any c(b); any d(c);",
     "string s; s.resize(5 << 20);"},
    // The copies caught inside a nested run, which succeeds: this run then raises for it.
    {"any in a nested run",
     "if (exec(\"string t; t.resize(5 << 20);"
     " try { any a(t); any b(t); any c(t); any d(t); } catch {}\")) throw(\"Out of memory\");",
     ""},
    {"dictionary listed", "dictionary d = {{\"a\", s}, {\"b\", s}, {\"c\", s}, {\"d\", s}};",
     "string s; s.resize(5 << 20);"},
    // The keys' array holds a handle of each key: more than a block's worth of them.
    {"dictionary's keys",
     "array<array<int8>@> hold; Fill(hold); array<string>@ keys = d.getKeys();",
     "dictionary d; for (int k = 0; k < 50000; ++k) d.set(\"\" + k, k);"},
    {"xml parsed", "array<array<int8>@> hold; Fill(hold); XmlNode@ x = XmlParse(t);",
     "string t = \"<r a=\\\"\" + Text(2 << 20) + \"\\\"/>\";"},
    {"xml file parsed",
     "array<array<int8>@> hold; Fill(hold); XmlNode@ x = XmlParseFile(\"$XML\");"},
};

std::string WithXmlFile(std::string text, const std::string& mark, const std::string& value) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, mark.size(), value);
    return text;
}

// Each refusal caught, through native and generic calls: the run succeeds and counts both
// refusals, the next runs go on in the same context, the heap stays within twice the budget, and
// the engine's release finds nothing left.
TEST(CaughtRefusals, LeaveTheContextWholeForTheNextRunAndTheRelease) {
    const Tovik::Tests::CTempFolder folder;
    const std::string xmlFile = folder / "big.xml";
    {
        std::ofstream xml(xmlFile);
        xml << "<r a=\"" << std::string(3 << 20, 'x') << "\"/>";
    }
    // The rows' engines are the subject, not the check of their texts.
    const CScriptCheckSessionScope checks;
    for (const bool generic : {false, true}) {
        for (const SRefusal& refusal : kRefusals) {
            SCOPED_TRACE(std::string(refusal.name) + (generic ? " (generic calls)" : ""));
            auto engine = std::make_unique<CGenericCallsEngine>();
            CRecordingLog log;
            ASSERT_TRUE(generic ? engine->InitGeneric(&log, true, false)
                                : engine->Init(&log, true, false));
            SScriptLimits limits;
            limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
            limits.heapBudgetBytes = kRefusalBudget;
            limits.engineHeapBudgetBytes = 4 * kRefusalBudget;
            engine->SetScriptLimits(limits);
            engine->SetMessageLog(&log);
            ASSERT_TRUE(engine->AddScriptCode("helpers", kRefusalHelpers, nullptr, 0));
            ASSERT_TRUE(engine->Build(nullptr));
            const std::string body = WithXmlFile(refusal.body, "$XML", xmlFile);
            const std::string code = std::string(refusal.setup) +
                                     "\nint caught = 0;\n"
                                     "for (int i = 0; i < 2; ++i) { try { " +
                                     body +
                                     " } catch { if (getExceptionInfo() == \"Out of memory\") "
                                     "++caught; } }\n"
                                     "return \"\" + caught;";
            CHeapHighWater heap;
            EXPECT_EQ(Evaluate(*engine, code.c_str()), "2");
            EXPECT_EQ(Evaluate(*engine, code.c_str()), "2");
            EXPECT_LE(heap.Growth(), 2 * kRefusalBudget);
            for (const SLogLine& line : log.lines)
                ADD_FAILURE() << line.text;
            engine.reset();
        }
    }
}

// Statements that call each function and behaviour the engine has registered, from its own
// lists, each in a block of its own with the variables its arguments need: numbers are 1, strings
// the string s (larger than a block), handles and callbacks null, other objects made by their
// default constructor or else by a registered function that returns one. Templates are walked
// through their instance of string.
class CRegistrationWalk {
public:
    explicit CRegistrationWalk(AngelScript::asIScriptEngine& engine)
        : m_engine(engine) {}

    std::vector<std::string> Calls() {
        using namespace AngelScript;
        FindMakers();
        std::vector<std::string> calls;
        for (asUINT i = 0; i < m_engine.GetGlobalFunctionCount(); ++i) {
            asIScriptFunction* function = m_engine.GetGlobalFunctionByIndex(i);
            Add(calls, *function, GlobalName(*function));
        }
        for (asITypeInfo* type : Types()) {
            const std::string name = m_engine.GetTypeDeclaration(type->GetTypeId(), true);
            for (asUINT j = 0; j < type->GetFactoryCount(); ++j)
                Add(calls, *type->GetFactoryByIndex(j), name);
            for (asUINT j = 0; j < type->GetBehaviourCount(); ++j) {
                asEBehaviours behaviour;
                asIScriptFunction* function = type->GetBehaviourByIndex(j, &behaviour);
                if (behaviour == asBEHAVE_CONSTRUCT)
                    Add(calls, *function, name + " made");
            }
            for (asUINT j = 0; j < type->GetMethodCount(); ++j) {
                asIScriptFunction* method = type->GetMethodByIndex(j);
                std::string made;
                const std::string declared = Declare(type->GetTypeId(), "o", made);
                Add(calls, *method, std::string("o.") + method->GetName(), declared, made);
            }
        }
        return calls;
    }

private:
    std::vector<AngelScript::asITypeInfo*> Types() {
        using namespace AngelScript;
        std::vector<asITypeInfo*> types;
        for (asUINT i = 0; i < m_engine.GetObjectTypeCount(); ++i) {
            asITypeInfo* type = m_engine.GetObjectTypeByIndex(i);
            if (type->GetFlags() & asOBJ_TEMPLATE)
                type =
                    m_engine.GetTypeInfoByDecl((std::string(type->GetName()) + "<string>").c_str());
            if (type)
                types.push_back(type);
        }
        return types;
    }

    static std::string GlobalName(AngelScript::asIScriptFunction& function) {
        const std::string space = function.GetNamespace();
        return (space.empty() ? "" : space + "::") + function.GetName();
    }

    static bool MadeByDefault(AngelScript::asITypeInfo& type) {
        using namespace AngelScript;
        for (asUINT j = 0; j < type.GetFactoryCount(); ++j) {
            if (type.GetFactoryByIndex(j)->GetParamCount() == 0)
                return true;
        }
        for (asUINT j = 0; j < type.GetBehaviourCount(); ++j) {
            asEBehaviours behaviour;
            asIScriptFunction* function = type.GetBehaviourByIndex(j, &behaviour);
            if (behaviour == asBEHAVE_CONSTRUCT && function->GetParamCount() == 0)
                return true;
        }
        return false;
    }

    // A variable of the object type, made by default or by its maker (which may raise: its
    // assignment goes to *made, for the try block).
    std::string Declare(int typeId, const std::string& variable, std::string& made) {
        const std::string name = m_engine.GetTypeDeclaration(typeId, true);
        AngelScript::asITypeInfo* type = m_engine.GetTypeInfoById(typeId);
        const auto maker = m_made.find(typeId & AngelScript::asTYPEID_MASK_SEQNBR);
        if (type && !MadeByDefault(*type) && maker != m_made.end()) {
            made += "@" + variable + " = " + maker->second + ";";
            return name + "@ " + variable + ";";
        }
        return name + " " + variable + ";";
    }

    // The argument of the parameter, declaring what it needs.
    std::string Argument(int typeId, AngelScript::asDWORD flags, int index, std::string& declared,
                         std::string& made) {
        using namespace AngelScript;
        const bool out = flags & (asTM_OUTREF | asTM_INOUTREF);
        const std::string variable = "v" + std::to_string(index);
        asITypeInfo* type = m_engine.GetTypeInfoById(typeId);
        if (typeId == asTYPEID_BOOL || (typeId > asTYPEID_VOID && typeId <= asTYPEID_DOUBLE)) {
            if (!out)
                return typeId == asTYPEID_BOOL ? "false" : "1";
        } else if (!type) {
            // A variable type (?): the string.
            if (!out)
                return "s";
            declared += "int " + variable + ";";
            return variable;
        } else if (type->GetFlags() & asOBJ_ENUM) {
            if (!out)
                return std::string(m_engine.GetTypeDeclaration(typeId, true)) + "(0)";
        } else if ((type->GetFlags() & asOBJ_FUNCDEF) || (typeId & asTYPEID_OBJHANDLE)) {
            if (!out)
                return "null";
        } else if (std::string(type->GetName()) == "string" && !out) {
            return "s";
        } else {
            declared += Declare(typeId, variable, made);
            return variable;
        }
        declared += std::string(m_engine.GetTypeDeclaration(typeId, true)) + " " + variable + ";";
        return variable;
    }

    // The call's arguments, or nothing when one needs a variable (for the makers).
    bool SimpleArguments(AngelScript::asIScriptFunction& function, std::string& arguments) {
        std::string declared;
        std::string made;
        arguments = Arguments(function, declared, made);
        return declared.empty() && made.empty();
    }

    std::string Arguments(AngelScript::asIScriptFunction& function, std::string& declared,
                          std::string& made) {
        std::string arguments;
        for (AngelScript::asUINT i = 0; i < function.GetParamCount(); ++i) {
            int typeId = 0;
            AngelScript::asDWORD flags = 0;
            function.GetParam(i, &typeId, &flags);
            arguments +=
                (i ? ", " : "") + Argument(typeId, flags, static_cast<int>(i), declared, made);
        }
        return arguments;
    }

    // For each object type without a default constructor, a call that returns a handle of it
    // (or a reference): a global function, or a method of a type that has one already.
    void FindMakers() {
        using namespace AngelScript;
        const auto consider = [&](asIScriptFunction& function, const std::string& callee) {
            asDWORD flags = 0;
            const int typeId = function.GetReturnTypeId(&flags);
            const bool reference = (flags & asTM_INOUTREF) && (typeId & asTYPEID_MASK_OBJECT);
            if (!(typeId & asTYPEID_OBJHANDLE) && !reference)
                return;
            if (m_made.count(typeId & asTYPEID_MASK_SEQNBR))
                return;
            std::string arguments;
            if (SimpleArguments(function, arguments))
                m_made[typeId & asTYPEID_MASK_SEQNBR] = callee + "(" + arguments + ")";
        };
        for (int round = 0; round < 4; ++round) {
            for (asUINT i = 0; i < m_engine.GetGlobalFunctionCount(); ++i) {
                asIScriptFunction* function = m_engine.GetGlobalFunctionByIndex(i);
                consider(*function, GlobalName(*function));
            }
            for (asITypeInfo* type : Types()) {
                const auto owner = m_made.find(type->GetTypeId() & asTYPEID_MASK_SEQNBR);
                const std::string name = m_engine.GetTypeDeclaration(type->GetTypeId(), true);
                const std::string object = MadeByDefault(*type)    ? name + "()"
                                           : owner != m_made.end() ? owner->second
                                                                   : std::string();
                if (object.empty())
                    continue;
                for (asUINT j = 0; j < type->GetMethodCount(); ++j) {
                    asIScriptFunction* method = type->GetMethodByIndex(j);
                    consider(*method, object + "." + method->GetName());
                }
            }
        }
    }

    // The call in a block that declares its variables, the objects made and the call inside a
    // try block.
    void Add(std::vector<std::string>& calls, AngelScript::asIScriptFunction& function,
             const std::string& callee, std::string declared = {}, std::string made = {}) {
        // What waits for a message that never comes ends only at the run's deadline.
        if (callee.ends_with("Forever"))
            return;
        const std::string arguments = Arguments(function, declared, made);
        // A constructor is a declaration with arguments.
        const std::string call = callee.ends_with(" made")
                                     ? callee + (arguments.empty() ? "" : "(" + arguments + ")")
                                     : callee + "(" + arguments + ")";
        calls.push_back("{ " + declared + " try { " + made + " " + call + "; } catch {} }");
    }

    AngelScript::asIScriptEngine& m_engine;
    std::map<int, std::string> m_made;
};

// The function of the engine's modules with the name, or null.
AngelScript::asIScriptFunction* FindScriptFunction(AngelScript::asIScriptEngine& engine,
                                                   const std::string& name) {
    for (AngelScript::asUINT i = 0; i < engine.GetModuleCount(); ++i) {
        if (auto* function = engine.GetModuleByIndex(i)->GetFunctionByName(name.c_str()))
            return function;
    }
    return nullptr;
}

// Every registered function and behaviour called with the skin's budget nearly taken, each inside
// a try block and in a run of its own, whose end would find what a raised call left, through
// native and generic calls, twice: the engine's release finds the context whole and the process
// goes on.
TEST(CaughtRefusals, EveryRegistrationCalledWithTheBudgetTakenLeavesTheEngineWhole) {
    for (const bool generic : {false, true}) {
        SCOPED_TRACE(generic ? "generic calls" : "native calls");
        auto engine = std::make_unique<CGenericCallsEngine>();
        CRecordingLog log;
        ASSERT_TRUE(generic ? engine->InitGeneric(&log, true, false)
                            : engine->Init(&log, true, false));
        for (const char* group : {"Tv::Graphics", "Tv::GUI", "OpenGL"})
            ASSERT_TRUE(engine->RegisterAPI(group));
        // A global takes the skin's budget: each run's larger requests are refused.
        SScriptLimits limits;
        limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
        limits.engineHeapBudgetBytes = kRefusalBudget;
        engine->SetScriptLimits(limits);
        engine->SetMessageLog(&log);
        AngelScript::asIScriptEngine& library = *engine->GetScriptEngine();

        // The calls that compile as the walk writes them, each a function of its own.
        const std::vector<std::string> calls = CRegistrationWalk(library).Calls();
        AngelScript::asIScriptModule* scratch =
            library.GetModule("walk", AngelScript::asGM_ALWAYS_CREATE);
        ASSERT_NE(scratch, nullptr);
        std::string walk = std::string(kRefusalHelpers) + "string s = Text(2 << 20);\n"
                                                          "array<array<int8>@> g_taken;\n"
                                                          "void Take() { Fill(g_taken); }\n";
        int walked = 0;
        std::string skipped;
        for (const std::string& call : calls) {
            AngelScript::asIScriptFunction* compiled = nullptr;
            if (scratch->CompileFunction("walk", ("void f() { string s; " + call + " }").c_str(), 0,
                                         0, &compiled) < 0) {
                skipped += call + "\n";
                continue;
            }
            compiled->Release();
            walk += "void w" + std::to_string(walked++) + "() { " + call + " }\n";
        }
        library.DiscardModule("walk");
        // Most registrations can be called as the walk writes them; the rest need arguments it
        // cannot make (an ambiguous overload, a list, a callback).
        EXPECT_GE(static_cast<std::size_t>(walked) * 10, calls.size() * 9) << skipped;
        ASSERT_TRUE(engine->AddScriptCode("walk", walk.c_str(), nullptr, 0));
        ASSERT_TRUE(engine->Build(nullptr));
        AngelScript::asIScriptFunction* take = FindScriptFunction(library, "Take");
        ASSERT_NE(take, nullptr);
        EXPECT_EQ(engine->RunCallback(*take), AngelScript::asEXECUTION_FINISHED);
        log.lines.clear();
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < walked; ++i) {
                AngelScript::asIScriptFunction* call =
                    FindScriptFunction(library, "w" + std::to_string(i));
                ASSERT_NE(call, nullptr);
                EXPECT_EQ(engine->RunCallback(*call), AngelScript::asEXECUTION_FINISHED) << i;
            }
        }
        for (const SLogLine& line : log.lines) {
            if (line.text.starts_with("Exception") || line.text.starts_with("Error"))
                ADD_FAILURE() << line.text.substr(0, 300);
        }
        engine.reset();
    }
}

} // namespace
