/*
 * Builds small dictionaries of model parameters, hands them to the AngelScript application engine
 * and checks what scripts can then reach, write and still do after the model goes. CAppEngineScene
 * carries most tests: parameters go in through AddParam, Build turns the dictionary into script
 * types and objects, and Run compiles one command, executes it and leaves its effect in the
 * parameter values. The order matters, since objects must be in the dictionary before Build and a
 * command needs a compile before it has a script. Messages gather in a shared recording log, where
 * the tests read refusals, conflicts and printed text. Later tests use the engine directly for
 * compiling in steps, disconnecting, script threads and garbage collection.
 */
#include "scripting/app/ASAppScriptEngine.h"
#include "scripting/app/ASCommand.h"

#include "core/EventProvider.h"
#include "core/Ownership.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/Collection.h"
#include "scripting/ScriptTestSupport.h"
#include "scripting/check/ScriptCheck.h"
#include "scripting/model/ASModelTypes.h"

#include <angelscript.h>
#include <angelscript/scripthandle.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tovik::AppEngineAngelScript {
namespace {

using AngelScriptEngine::CASCommand;
using AngelScriptEngine::Testing::CRecordingLog;

// A parameter of the model as a dynamic object.
struct SAppEngineParam {
    // The object holds pointers into this same struct, so an instance has to stay at its address
    // for as long as the object is in use.
    explicit SAppEngineParam(double start) {
        // Cleared before the first SetValue, so that the start value and the later writes of
        // scripts go in under the same setting.
        value.m_clipValue = false;
        value.SetValue(start);
        DataModel::IConstCaptureParam* constView = &value;
        DataModel::ICaptureParam* writable = &value;
        // Both interfaces lead to the one value member. The false leaves its lifetime to this
        // struct, because deleting a member through a holder would be an error.
        object.AddInterface(new Core::TOwnership<DataModel::IConstCaptureParam>(constView, false),
                            Runtime::TTypeInfoTraits<DataModel::IConstCaptureParam>::GUID);
        object.AddInterface(new Core::TOwnership<DataModel::ICaptureParam>(writable, false),
                            Runtime::TTypeInfoTraits<DataModel::ICaptureParam>::GUID);
    }
    // Declared before the object, so it is destroyed after it and the holders inside the object do
    // not outlive what they point to.
    DataModel::Objects::CCaptureParam value;
    Runtime::CDynamicObject object;
};

// An object that answers only the collection interface: an empty collection that never changes.
class CAppEngineCollectionStandIn : public DataModel::IConstCollection,
                                    public Runtime::IDynamicObject {
public:
    int GetCount() const override { return 0; }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return m_changing; }
    Core::IEventProvider& GetChangedEvent() const override { return m_changed; }
    DataModel::ICollectionItem* GetItem(int) const override { return nullptr; }
    bool PreCompile() override { return true; }
    void Disconnect() override {}
    const void* GetConstInterface(const char* guid) const override {
        // Shares the lookup with the writable version; the cast changes nothing, as GetInterface
        // below only compares the text and returns an address.
        return const_cast<CAppEngineCollectionStandIn*>(this)->GetInterface(guid);
    }
    void* GetInterface(const char* guid) override {
        // The GUID is compared by its text, not its address. The cast to the interface comes
        // before the conversion to void*, because with two base classes the address of the base
        // can differ from that of the whole object, and a caller casts the void* straight back to
        // the interface.
        return std::string(guid) == Runtime::TTypeInfoTraits<DataModel::IConstCollection>::GUID
                   ? static_cast<DataModel::IConstCollection*>(this)
                   : nullptr;
    }

private:
    // Mutable because the const getters above hand out references that listeners can change.
    mutable Core::TArgEventProvider<int> m_changing;
    mutable Core::CEventProvider m_changed;
};

// A model dictionary of parameters and an engine made by the process-wide factory, with a log.
class CAppEngineScene {
public:
    // Null options leave the choice to the factory; the first test expects both the JIT compiler
    // and automatic collection on in that case.
    explicit CAppEngineScene(const AppEngine::ScriptEngineOptions* options = nullptr)
        : m_engine(CASAppScriptEngineFactory::GetInstance().CreateEngine(options)) {}

    // The cast is to a reference, so an engine of another class throws std::bad_cast instead of
    // giving a null pointer.
    CASAppScriptEngine& Engine() { return dynamic_cast<CASAppScriptEngine&>(*m_engine); }
    AngelScript::asIScriptEngine& Script() { return *Engine().GetWrapper().GetScriptEngine(); }

    DataModel::Objects::CCaptureParam& AddParam(const std::string& id, double start = 0.0) {
        // Held through unique_ptr because the vector may move its elements as it grows, while the
        // dictionary and the returned reference need the parameter to stay in place.
        m_params.push_back(std::make_unique<SAppEngineParam>(start));
        objects.AddObject(id.c_str(), &m_params.back()->object, false);
        return m_params.back()->value;
    }
    // Finds the parameter by the address of its value, so two parameters with equal numbers are
    // still told apart. A value that AddParam did not return ends in the exception.
    Runtime::IDynamicObject& ObjectOf(const DataModel::Objects::CCaptureParam& value) {
        for (auto& param : m_params)
            if (&param->value == &value)
                return param->object;
        throw std::logic_error("no such parameter");
    }
    // Prepares the types and builds the objects as the loader does (the build with the log).
    void Build() {
        // The types come first, since the objects built in the next step are instances of them.
        m_engine->PrepareObjectTypes(objects, &log);
        m_engine->BuildObjects(objects, &log);
    }
    // Runs the code as a compiled command; false when it did not compile.
    bool Run(const std::string& code, const char* thisId = nullptr) {
        // The command is owned here and goes when Run returns, so each call leaves behind only its
        // effects on the parameters and the script globals.
        std::unique_ptr<Core::ICommand> command(
            m_engine->CreateScriptCommand(code.c_str(), thisId, "test", 1));
        // Compiles whatever is waiting, not just this command. On failure the whole log so far
        // becomes test failures, including lines from before this call, and the command is not
        // executed.
        if (!m_engine->CompileScripts(&log)) {
            for (const auto& line : log.lines)
                ADD_FAILURE() << line.text;
            return false;
        }
        command->Execute();
        return true;
    }
    // The declaration of the global's type ("" when there is no such global).
    std::string GlobalType(const char* name) {
        // AngelScript answers a negative number for an unknown name, which must be caught before
        // the cast to an unsigned index.
        const int index = Script().GetGlobalPropertyIndexByName(name);
        if (index < 0)
            return "";
        int typeId = 0;
        // The two null arguments skip the name and the namespace; only the type id is wanted.
        Script().GetGlobalPropertyByIndex(static_cast<AngelScript::asUINT>(index), nullptr, nullptr,
                                          &typeId);
        // The true asks for the namespace as well, which is why the tests compare with
        // "Tv::_ObjectClass" and not "_ObjectClass".
        return Script().GetTypeDeclaration(typeId, true);
    }
    // Picks the messages of one type, in the order they were logged. In these tests 0 carries
    // refused objects and compile errors, 1 carries class conflicts and identifiers that are too
    // deep.
    std::vector<std::string> Lines(int type) const {
        std::vector<std::string> out;
        for (const auto& line : log.lines)
            if (line.type == type)
                out.push_back(line.text);
        return out;
    }

    CRecordingLog log;
    Runtime::CDynamicObjectsDictionary objects;

private:
    std::vector<std::unique_ptr<SAppEngineParam>> m_params;
    // Declared last, so it is destroyed first, while the parameters, the dictionary and the log
    // that it was given still exist.
    std::unique_ptr<AppEngine::IAppScriptEngine> m_engine;
};

bool AppEngineTextStartsWith(const std::string& text, const std::string& prefix) {
    // Searching backwards from position 0 tries that one position, so a prefix found further into
    // the text does not count.
    return text.rfind(prefix, 0) == 0;
}

} // namespace

TEST(ASAppScriptEngineFactory, IsTheProcessDefaultAndAppliesItsOptions) {
    EXPECT_EQ(AppEngine::GetDefaultAppScriptEngineFactory(),
              &CASAppScriptEngineFactory::GetInstance());
    struct Case {
        const char* name;
        std::unique_ptr<AppEngine::ScriptEngineOptions> options;
        bool jit;
        bool gc;
    };
    // The names show the two options in their order: "0 1" is no JIT compiler with automatic
    // collection on. The two flags after the options are what the engine must then report.
    Case cases[] = {
        {"null", nullptr, true, true},
        {"0 1",
         std::make_unique<AppEngine::ScriptEngineOptions>(
             AppEngine::ScriptEngineOptions{false, true}),
         false, true},
        {"1 0",
         std::make_unique<AppEngine::ScriptEngineOptions>(
             AppEngine::ScriptEngineOptions{true, false}),
         true, false},
    };
    // An engine set up without the factory gives the baseline, so the count of functions shows
    // what the factory adds on top.
    CASAppScriptEngine plain;
    ASSERT_TRUE(plain.Init(nullptr));
    const AngelScript::asUINT plainFunctions =
        plain.GetWrapper().GetScriptEngine()->GetGlobalFunctionCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAppEngineScene scene(c.options.get());
        AngelScript::asIScriptEngine& engine = scene.Script();
        EXPECT_EQ(engine.GetJITCompiler() != nullptr, c.jit);
        EXPECT_EQ(engine.GetEngineProperty(AngelScript::asEP_AUTO_GARBAGE_COLLECT) != 0, c.gc);
        // The keyboard and mouse group came with the engine, once.
        const AngelScript::asUINT functions = engine.GetGlobalFunctionCount();
        EXPECT_GT(functions, plainFunctions);
        // Asking for the group again succeeds but must not register its functions twice, so the
        // count stays as it was.
        EXPECT_TRUE(scene.Engine().RegisterAPI("Tv::GUI"));
        EXPECT_EQ(engine.GetGlobalFunctionCount(), functions);
    }
}

TEST(ASAppScriptEngine, ModelObjectsBecomeNestedScriptObjects) {
    // Outlives the engine, whose collection proxy listens to it.
    CAppEngineCollectionStandIn emptyCollection;
    CAppEngineScene scene;
    auto& in1 = scene.AddParam("dsp.in1");
    auto& in2 = scene.AddParam("dsp.in2");
    auto& gain = scene.AddParam("gain", 1.0);
    auto& fine = scene.AddParam("gain.fine");
    // Groups a and b get the same members x and y and must share one class. The extra c.z makes
    // the third group a different shape with a class of its own.
    for (const char* group : {"a", "b", "c"}) {
        scene.AddParam(std::string(group) + ".x");
        scene.AddParam(std::string(group) + ".y");
    }
    scene.AddParam("c.z");
    // The word default is a keyword of AngelScript and cannot name a member, so scripts reach this
    // parameter as knob.defaultValue.
    auto& byDefault = scene.AddParam("knob.default");
    scene.AddParam("item[0]");
    // No script identifiers: refused as globals, left without handle as members.
    for (const char* id : {"1st", "my-param", "with space", "dsp.2nd"})
        scene.AddParam(id);
    scene.objects.AddObject("list", &emptyCollection, false);
    scene.Build();

    EXPECT_TRUE(AppEngineTextStartsWith(scene.GlobalType("dsp"), "Tv::_ObjectClass"))
        << scene.GlobalType("dsp");
    EXPECT_TRUE(AppEngineTextStartsWith(scene.GlobalType("gain"), "Tv::_ParamClass"))
        << scene.GlobalType("gain");
    EXPECT_EQ(scene.GlobalType("a"), scene.GlobalType("b"));
    EXPECT_NE(scene.GlobalType("a"), scene.GlobalType("c"));
    EXPECT_TRUE(AppEngineTextStartsWith(scene.GlobalType("c"), "Tv::_ObjectClass"));
    for (const char* refused : {"1st", "my-param", "with space", "list"})
        EXPECT_EQ(scene.GlobalType(refused), "") << refused;
    // The lines come in the order of the identifiers, not of the AddParam calls. The bad member
    // dsp.2nd and the name item[0] leave no line here.
    EXPECT_EQ(scene.Lines(0), (std::vector<std::string>{
                                  "Tv::Param 1st: cannot create script object;",
                                  "Tv::Collection list: cannot create script object;",
                                  "Tv::Param my-param: cannot create script object;",
                                  "Tv::Param with space: cannot create script object;",
                              }));

    // The parameter gain is both a value and the parent of gain.fine. With gain at 1, dsp.in2
    // becomes 1 * 2 = 2, and writing 0.25 to the child must leave gain itself at 1.
    ASSERT_TRUE(scene.Run("dsp.in1 = 0.5; dsp.in2 = gain * 2; gain.fine = 0.25; "
                          "knob.defaultValue = 3;"));
    EXPECT_DOUBLE_EQ(in1.GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(in2.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(fine.GetValue(), 0.25);
    EXPECT_DOUBLE_EQ(byDefault.GetValue(), 3.0);
    EXPECT_DOUBLE_EQ(gain.GetValue(), 1.0);

    // getObjectById finds what scripts reach under the identifier, and nothing else.
    ASSERT_TRUE(
        scene.Run("Tv::Param@ found = cast<Tv::Param>(getObjectById(\"dsp.in1\"));"
                  "if (found is dsp.in1) found = 0.75;"
                  "if (getObjectById(\"knob.default\") is null && "
                  "getObjectById(\"knob.defaultValue\") !is null && "
                  "getObjectById(\"item[0]\") is null && getObjectById(\"dsp.in1.x\") is null"
                  " && getObjectById(\"nothing\") is null) dsp.in2 = 9;"));
    // The script writes 0.75 only if the lookup gave the very same object, and 9 only if the whole
    // chain of lookups answered as expected; otherwise the values stay at 0.5 and 2.
    EXPECT_DOUBLE_EQ(in1.GetValue(), 0.75);
    EXPECT_DOUBLE_EQ(in2.GetValue(), 9.0);
    AngelScript::CScriptHandle byModel =
        scene.Engine().GetObjectForModelObject(&scene.ObjectOf(in1));
    EXPECT_EQ(byModel.GetRef(), scene.Engine().GetObjectById("dsp.in1").GetRef());
    // Rules out that the two lookups above were equal merely because both came back null.
    EXPECT_NE(byModel.GetRef(), nullptr);
}

TEST(ASAppScriptEngine, GetObjectByIdFollowsOnlyHandles) {
    // A registered object whose member is a value held in place: the walk ends there with a null
    // ref instead of reading the value's bytes as an address.
    CAppEngineScene scene;
    scene.AddParam("p");
    scene.Build();
    AngelScript::asIScriptEngine& engine = scene.Script();
    struct SAppEnginePair {
        double x;
        void* back;
    };
    struct SAppEngineHolder {
        double number;
        SAppEnginePair pair;
    };
    // Static, because the engine keeps the address and is destroyed with the scene, after a plain
    // local declared here would be gone. The back pointer leads to the holder itself, so a walk
    // that wrongly passed through the value would return a ref that is not null and fail the test.
    static SAppEngineHolder holder{0.5, {1.5, &holder}};
    // Registered before Pair, whose back member names this type; Pair in turn must exist before it
    // can become a member of InPlace. The flag for no counting spares the type its reference
    // behaviours, which static storage does not need.
    ASSERT_GE(engine.RegisterObjectType("InPlace", 0,
                                        AngelScript::asOBJ_REF | AngelScript::asOBJ_NOCOUNT),
              0);
    ASSERT_GE(engine.RegisterObjectType("Pair", sizeof(SAppEnginePair),
                                        AngelScript::asOBJ_VALUE | AngelScript::asOBJ_POD),
              0);
    ASSERT_GE(engine.RegisterObjectProperty("Pair", "InPlace@ back",
                                            static_cast<int>(offsetof(SAppEnginePair, back))),
              0);
    ASSERT_GE(engine.RegisterObjectProperty("InPlace", "double number", 0), 0);
    ASSERT_GE(engine.RegisterObjectProperty("InPlace", "Pair pair",
                                            static_cast<int>(offsetof(SAppEngineHolder, pair))),
              0);
    ASSERT_GE(engine.RegisterGlobalProperty("InPlace inPlace", &holder), 0);
    ASSERT_TRUE(scene.Run(""));
    auto& app = scene.Engine();
    EXPECT_EQ(app.GetObjectById("inPlace").GetRef(), &holder);
    // A number, a value held in place, a handle behind that value and a missing member all have to
    // end in a null ref.
    for (const char* id : {"inPlace.number", "inPlace.pair", "inPlace.pair.back", "inPlace.none"})
        EXPECT_EQ(app.GetObjectById(id).GetRef(), nullptr) << id;
}

TEST(ASAppScriptEngine, RequestedClassesAndTheirConflicts) {
    CAppEngineScene scene;
    scene.AddParam("p1.a");
    scene.AddParam("p2.a");
    scene.AddParam("p2.b");
    scene.AddParam("p3.a");
    EXPECT_TRUE(scene.Engine().DeclareObjectClass("p1", "Knob"));
    // A second class for the same identifier is refused at once, and the first request stays in
    // force, as the type of p1 shows after the build.
    EXPECT_FALSE(scene.Engine().DeclareObjectClass("p1", "Other"));
    // Accepted here although p2 has a member more than p1; the shapes are compared in the build,
    // where p2 falls back to a generated class and one message is logged.
    EXPECT_TRUE(scene.Engine().DeclareObjectClass("p2", "Knob"));
    EXPECT_TRUE(scene.Engine().DeclareObjectClass("p3", "Knob"));
    scene.Build();
    EXPECT_EQ(scene.GlobalType("p1"), "Knob");
    EXPECT_EQ(scene.GlobalType("p3"), "Knob");
    EXPECT_TRUE(AppEngineTextStartsWith(scene.GlobalType("p2"), "Tv::_ObjectClass"));
    EXPECT_EQ(scene.Lines(1),
              (std::vector<std::string>{"p2 is incompatible with previous definition of Knob:\n"
                                        "Object{Tv::Param a;Tv::Param b;}\nvs\n"
                                        "Object{Tv::Param a;}"}));
    // The build forgot the requests; the class counter goes on.
    EXPECT_TRUE(scene.Engine().DeclareObjectClass("p1", "Other"));
    EXPECT_GE(scene.Engine().GetClassCounter(), 2);
}

TEST(ASAppScriptEngine, TooDeepIdentifiersAreLeftOut) {
    CAppEngineScene scene;
    std::string deep = "deep";
    // Adds the maximum number of parts to the first one: with a limit of 128 this makes 129
    // levels, one too many.
    for (int i = 0; i < AngelScriptEngine::kMaxScriptObjectTreeDepth; ++i)
        deep += ".a";
    scene.AddParam(deep);
    std::string deepest = "ok";
    // Starts at 1, so the whole identifier has exactly the maximum depth, 128 levels, and must
    // still be built.
    for (int i = 1; i < AngelScriptEngine::kMaxScriptObjectTreeDepth; ++i)
        deepest += ".a";
    scene.AddParam(deepest);
    scene.Build();
    EXPECT_EQ(scene.GlobalType("deep"), "");
    EXPECT_NE(scene.GlobalType("ok"), "");
    ASSERT_EQ(scene.Lines(1).size(), 1u);
    EXPECT_TRUE(
        AppEngineTextStartsWith(scene.Lines(1)[0], deep + ": nested deeper than 128 levels"));
}

TEST(ASAppScriptEngine, ThisStandsForTheCommandsObjectOnlyWhereItStandsAlone) {
    struct Case {
        const char* code;
        const char* id;
        const char* replaced;
    };
    // A letter or an underscore next to the word keeps it from being replaced, and an empty
    // identifier leaves the code unchanged. Quotes and comments give no shelter: 'this'//this
    // turns into 'q'//q.
    const Case cases[] = {
        {"this = 1;", "my.button", "my.button = 1;"},
        {"this.x(thisValue)", "my.button", "my.button.x(thisValue)"},
        {"(this)+othis+this_+_this", "o", "(o)+othis+this_+_this"},
        {"this", "", "this"},
        {"this", nullptr, "this"},
        {"'this'//this", "q", "'q'//q"},
        {"thisthis this", "q", "thisthis q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CASAppScriptEngine::ReplaceThis(c.code, c.id ? c.id : ""), c.replaced) << c.code;

    CAppEngineScene scene;
    auto& button = scene.AddParam("my.button");
    scene.Build();
    ASSERT_TRUE(scene.Run("this = 4;", "my.button"));
    EXPECT_DOUBLE_EQ(button.GetValue(), 4.0);
}

TEST(ASAppScriptEngine, CompileScriptsBuildsOnceAndCompilesOnlyNewCommandsInOneCheck) {
    CAppEngineScene scene;
    auto& p = scene.AddParam("p");
    scene.Build();
    auto& engine = scene.Engine();
    // The counter lives in the module and is copied to p, so p shows both how many calls ran and
    // whether the module was built afresh.
    ASSERT_TRUE(engine.AddScriptCode("lib", "int calls = 0; void Count() { calls++; p = calls; }",
                                     &scene.log, 0));
    std::unique_ptr<Core::ICommand> first(engine.CreateScriptCommand("Count();", "", "s", 1));
    std::unique_ptr<Core::ICommand> dropped(
        engine.CreateScriptCommand("Count(); // gone", "", "s", 2));
    std::unique_ptr<Core::ICommand> second(
        engine.CreateScriptCommand("Count(); Count();", "", "s", 3));
    // A command its owner deleted before the compile is forgotten.
    dropped.reset();
    const auto runsBefore = AngelScriptEngine::GetScriptCheckRunCount();
    ASSERT_TRUE(engine.CompileScripts(&scene.log));
    // One check at most covers the module and the waiting commands together, rather than one for
    // each of them.
    EXPECT_LE(AngelScriptEngine::GetScriptCheckRunCount() - runsBefore, 1u);
    // Remembered so that the second compile can be shown to leave this command's script as it is.
    auto* script = dynamic_cast<CASCommand&>(*first).GetScript();
    ASSERT_NE(script, nullptr);
    first->Execute();
    second->Execute();
    // One call from the first command and two from the second make 3; the deleted command adds
    // nothing.
    EXPECT_DOUBLE_EQ(p.GetValue(), 3.0);

    // The module is not built again (its globals stay); only the new command compiles.
    std::unique_ptr<Core::ICommand> third(engine.CreateScriptCommand("Count();", "", "s", 4));
    std::unique_ptr<Core::ICommand> broken(engine.CreateScriptCommand("Nope();", "", "s", 5));
    // The result is false because of the broken command alone; the good one waiting beside it
    // still gets its script.
    EXPECT_FALSE(engine.CompileScripts(&scene.log));
    EXPECT_EQ(dynamic_cast<CASCommand&>(*first).GetScript(), script);
    EXPECT_EQ(dynamic_cast<CASCommand&>(*broken).GetScript(), nullptr);
    third->Execute();
    broken->Execute();
    // The counter went from 3 to 4. A module built again would have started from 0 and left 1
    // here, and the broken command has no script to run.
    EXPECT_DOUBLE_EQ(p.GetValue(), 4.0);
    ASSERT_FALSE(scene.Lines(0).empty());
    EXPECT_NE(scene.Lines(0).back().find("Nope"), std::string::npos) << scene.Lines(0).back();
}

TEST(ASAppScriptEngine, CommandRunsWithItsLogUntilItsFragmentGoes) {
    CRecordingLog log;
    AngelScriptEngine::CASEngine wrapper;
    ASSERT_TRUE(wrapper.Init(nullptr, true, false));
    CASCommand command(wrapper.CompileScript("print(\"hello\");", nullptr, nullptr, 0), true, &log);
    command.Execute();
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "hello");
    EXPECT_EQ(log.lines[0].type, 2);
    // A fragment whose engine went runs nothing; none at all neither.
    wrapper.Shutdown();
    command.Execute();
    command.Set(nullptr, false);
    command.Execute();
    // Still the single line from the first run, so neither of the two later calls printed or
    // reported anything.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(ASAppScriptEngine, DisconnectLeavesScriptsDeadObjects) {
    CRecordingLog log;
    Runtime::CDynamicObjectsDictionary objects;
    SAppEngineParam in1(0.0);
    objects.AddObject("dsp.in1", &in1.object, false);
    CASAppScriptEngine engine(&log);
    ASSERT_TRUE(engine.Init(nullptr));
    // The global handle keeps the script object referenced beyond the command that stores it, so a
    // script still holds it when the engine disconnects.
    ASSERT_TRUE(engine.AddScriptCode("keep", "Tv::Param@ kept;", nullptr, 0));
    engine.PrepareObjectTypes(objects, nullptr);
    engine.BuildObjects(objects, nullptr);
    std::unique_ptr<Core::ICommand> keep(
        engine.CreateScriptCommand("@kept = dsp.in1; kept = 2;", "", "k", 0));
    std::unique_ptr<Core::ICommand> use(engine.CreateScriptCommand("kept = 3;", "", "u", 0));
    ASSERT_TRUE(engine.CompileScripts(nullptr));
    // Created after the compile, so it is still waiting for a script when Disconnect comes.
    std::unique_ptr<Core::ICommand> late(engine.CreateScriptCommand("kept = 5;", "", "l", 0));
    keep->Execute();
    EXPECT_DOUBLE_EQ(in1.value.GetValue(), 2.0);
    EXPECT_NE(engine.GetObjectForModelObject(&in1.object).GetRef(), nullptr);

    engine.Disconnect();
    EXPECT_EQ(engine.GetObjectForModelObject(&in1.object).GetRef(), nullptr);
    EXPECT_EQ(engine.GetObjects(), nullptr);
    // The handle is still there, but the object behind it is dead: the write raises a script
    // exception, logged under the command's section name u, and the model value stays at 2.
    use->Execute();
    EXPECT_DOUBLE_EQ(in1.value.GetValue(), 2.0);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_TRUE(
        AppEngineTextStartsWith(log.lines.back().text, "Exception: Dead object access in u"))
        << log.lines.back().text;
    // A command that waited for its compile never gets a script.
    engine.CompileScripts(nullptr);
    EXPECT_EQ(dynamic_cast<CASCommand&>(*late).GetScript(), nullptr);
}

// A script thread that keeps using a model object while its engine goes, or is made again, is
// stopped before the holders of the objects let them go: it never reaches freed memory (the
// address sanitizer watches).
TEST(ASAppScriptEngine, ScriptThreadsStopBeforeTheHoldersGo) {
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "made again" : "destroyed");
        // Held by pointer so that the test can destroy the scene at a chosen moment, while the
        // script thread is still in its loop.
        auto scene = std::make_unique<CAppEngineScene>();
        DataModel::Objects::CCaptureParam& value = scene->AddParam("p");
        scene->Build();
        auto& engine = scene->Engine();
        // Each write reaches the object through its holder, which refuses it on this thread.
        ASSERT_TRUE(engine.AddScriptCode("spin", R"(Thread@ g_spinner;
            void Spin() {
                bool told = false;
                while (true) {
                    try { p = 2; } catch {}
                    if (!told) { told = true; Thread::Send(any(1)); }
                }
            })",
                                         nullptr, 0));
        // The run returns once the thread is in its loop.
        ASSERT_TRUE(scene->Run("@g_spinner = Thread::CreateThread(Spin); g_spinner.run();"
                               " g_spinner.receive(-1);"));
        // The thread has tried to write 2 by now, but the script catches the refusal and carries
        // on, so the value is untouched. It is read here because the reference ends with the
        // scene.
        EXPECT_DOUBLE_EQ(value.GetValue(), 0.0);
        if (again) {
            // Making the engine again has to stop the thread too. The scene is destroyed
            // afterwards in both rounds.
            EXPECT_TRUE(engine.Init(nullptr));
        }
        scene.reset();
    }
}

TEST(ASAppScriptEngine, WithoutAutomaticCollectionTheEngineCollectsAfterRunsAndAtDisconnect) {
    const AppEngine::ScriptEngineOptions options{false, false};
    CAppEngineScene scene(&options);
    scene.AddParam("p");
    scene.Build();
    auto& engine = scene.Engine();
    ASSERT_TRUE(engine.AddScriptCode("cycles", "class Ring { Ring@ next; }", nullptr, 0));
    // Each run leaves a Ring that refers to itself, so its reference count cannot fall to zero and
    // only the garbage collector can free it.
    std::unique_ptr<Core::ICommand> make(
        engine.CreateScriptCommand("Ring r; @r.next = r; p = p + 1;", "", "m", 0));
    ASSERT_TRUE(engine.CompileScripts(&scene.log));
    AngelScript::asIScriptEngine& script = scene.Script();
    const auto garbage = [&] {
        AngelScript::asUINT current = 0;
        script.GetGCStatistics(&current);
        return current;
    };
    // Far more runs than the floor: with no collection at all, about four times the floor would
    // pile up and break the bound below.
    constexpr int kRuns = 4 * AngelScriptEngine::CASEngine::kCollectFloor;
    for (int i = 0; i < kRuns; ++i)
        make->Execute();
    EXPECT_LE(garbage(), AngelScriptEngine::CASEngine::kCollectFloor + 1);
    // Some garbage is still waiting, so the zero after Disconnect is the work of Disconnect and
    // not of an earlier collection.
    EXPECT_GT(garbage(), 0u);
    engine.Disconnect();
    EXPECT_EQ(garbage(), 0u);
}

} // namespace Tovik::AppEngineAngelScript
