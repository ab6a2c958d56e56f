// Groups, actions, events and collections as the scripts of a loaded skin model see them.

#include "appengine/skin/loader/LoaderTestSupport.h"
#include "core/EventProvider.h"
#include "core/Ownership.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/info/Action.h"
#include "scripting/ScriptTestSupport.h"
#include "scripting/app/ASAppScriptEngine.h"
#include "scripting/engine/ReferenceBounds.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "scripting/model/ASModelProxies.h"
#include "serialization/xml/EncodeXmlText.h"
#include "support/DefaultScriptEngineFactory.h"
#include "support/UnhurriedRuns.h"

#include <angelscript.h>
#include <angelscript/scripthandle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Tovik::AppEngineAngelScript {
namespace {

class ASModelGroups : public AngelScriptEngine::Testing::TKeptChecksSuite<> {};
class ASModelActions : public AngelScriptEngine::Testing::TKeptChecksSuite<> {};
class ASModelCollections : public AngelScriptEngine::Testing::TKeptChecksSuite<> {};
class ASModelEvents : public AngelScriptEngine::Testing::TKeptChecksSuite<> {};

// One model document for the whole suite's cases: its scripts write what they find into "text"
// and count callbacks in "hits".
struct CScriptGroupsScene : AppEngine::Testing::CLoaderFixture {
    Tovik::Testing::CDefaultAppScriptEngineFactoryScope registered{
        &CASAppScriptEngineFactory::GetInstance()};
    std::unique_ptr<AppEngine::CSkinModelFactory> factory;

    // A whole model document of the case's own.
    struct SDocument {
        std::string text;
    };
    explicit CScriptGroupsScene(const SDocument& document) {
        factory = std::make_unique<AppEngine::CSkinModelFactory>(&log, &reader, &model, nullptr);
        loaded = factory->ParseModel(documents.Write("m.xml", document.text).c_str(), true);
    }
    // More of the model (elements, and script code, escaped for XML) after the suite's own.
    explicit CScriptGroupsScene(const std::string& more = {}, const std::string& script = {})
        : CScriptGroupsScene(SDocument{
              "<MODEL>"
              "<PARAM id='a' max='100' exposed='1'/><PARAM id='b' max='100' exposed='1'/>"
              "<PARAM id='c' max='100' exposed='1'/><PARAM id='hits' max='1000' exposed='1'/>"
              "<STRING id='text' exposed='1'/>"
              "<GROUP id='grp' object_ids='a;b' exposed='1'/>"
              "<GROUP id='wide' object_ids='a;b;c' exposed='1'/>"
              "<GROUP id='empty' exposed='1'/>"
              "<ACTION type='Script' id='bump' script='hits = hits + 1;' exposed='1'/>"
              "<COLLECTION id='list' count='3'>"
              "<PARAM id='$item_id$.gain' max='100' exposed='1'/></COLLECTION>"
              "<SCRIPT script='Tv::Param@ kept;" +
              script + "'/>" + more + "</MODEL>"}) {}
    ~CScriptGroupsScene() {
        model.Unlink();
        model.Clear();
        factory.reset();
    }

    CASAppScriptEngine& Engine() {
        return dynamic_cast<CASAppScriptEngine&>(*model.GetScriptEngine());
    }
    // Runs the code as a command of the model's engine; false when it did not compile.
    bool Run(const std::string& code) {
        std::unique_ptr<Core::ICommand> command(
            Engine().CreateScriptCommand(code.c_str(), nullptr, "test", 0));
        if (!Engine().CompileScripts(&log)) {
            ADD_FAILURE() << ::testing::PrintToString(log.messages);
            return false;
        }
        command->Execute();
        return true;
    }
    // What the code wrote into text ("" first).
    std::string Out(const std::string& code) {
        Set<DataModel::ICaptureString>("text")->SetValue("");
        if (!Run(code))
            return "<does not compile>";
        return Set<DataModel::ICaptureString>("text")->GetValue();
    }
    template <class I>
    I* Set(const char* id) {
        return AppEngine::Testing::Find<I>(model, id);
    }
    double Value(const char* id) { return Set<DataModel::IConstCaptureParam>(id)->GetValue(); }

    bool loaded = false;
};

} // namespace

TEST_F(ASModelGroups, MembersKeysAddRemoveAndState) {
    CScriptGroupsScene scene;
    ASSERT_TRUE(scene.loaded) << ::testing::PrintToString(scene.log.messages);
    scene.Set<DataModel::ICaptureParam>("a")->SetValue(7.0);

    // Members by name, as their own script objects; the empty key and a stranger give none.
    EXPECT_EQ(scene.Out("Tv::Param@ p = cast<Tv::Param>(grp[\"a\"]); text = \"\" + double(p);"
                        "text = text + (grp[\"\"] is null ? \" none\" : \" some\");"
                        "text = text + (grp[\"zz\"] is null ? \" none\" : \" some\");"),
              "7 none none");
    EXPECT_EQ(scene.Out("array<string>@ k = grp.getKeys(); k.sortAsc(); text = join(k, \",\");"
                        "text = text + \"|\" + empty.getKeys().length();"),
              "a,b|0");

    // add: an alias already present leaves the group as it is and still answers true; an empty
    // alias names the member by its id; an unknown id or an empty one fails.
    EXPECT_EQ(
        scene.Out("text = \"\" + grp.add(\"c\", \"a\") + \" \" + grp.add(\"c\", \"\") + \" \" +"
                  "grp.add(\"nowhere\", \"x\") + \" \" + grp.add(\"\", \"y\");"),
        "true true false false");
    auto* group = scene.Set<DataModel::IConstObjectsGroup>("grp");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetObjects().GetObject("a"), scene.model.GetObjects().GetObject("a"));
    EXPECT_EQ(group->GetObjects().GetObject("c"), scene.model.GetObjects().GetObject("c"));
    ASSERT_TRUE(scene.Run("grp.remove(\"c\"); grp.remove(\"\");"));
    EXPECT_EQ(group->GetObjects().GetObject("c"), nullptr);

    // Saved into a dictionary, changed, loaded back.
    EXPECT_EQ(
        scene.Out("dictionary d; bool saved = grp.SaveTo(d); a = 1; b = 2;"
                  "text = \"\" + saved + \" \" + grp.LoadFrom(d) + \" \" + double(a) + \" \" +"
                  "double(b);"),
        "true true 7 0");

    // A copy into a wider group leaves its extra member as it was; a copy into itself keeps all.
    scene.Set<DataModel::ICaptureParam>("c")->SetValue(5.0);
    ASSERT_TRUE(scene.Run("b = 3; wide = grp; grp = grp;"));
    EXPECT_DOUBLE_EQ(scene.Value("a"), 7.0);
    EXPECT_DOUBLE_EQ(scene.Value("b"), 3.0);
    EXPECT_DOUBLE_EQ(scene.Value("c"), 5.0);
}

// The script as an XML attribute's value (its line ends kept as references).
std::string InAttribute(const std::string& script) {
    const std::unique_ptr<char[]> encoded(Serialization::EncodeXmlText(script.c_str()));
    return encoded ? encoded.get() : "";
}

// The code with ' standing for ".
std::string Quoted(std::string code) {
    std::replace(code.begin(), code.end(), '\'', '"');
    return code;
}

// Values that a script writes into the model through a group (loaded from a dictionary, copied
// from another group, a member's name) are weighed before the write and counted to the skin: a
// write past the budget raises "Out of memory" and changes nothing.
TEST_F(ASModelGroups, ValuesWrittenThroughAGroupAreWeighedAndCounted) {
    constexpr long long kBudget = 96ll << 20;
    // Grown: the group's state with each text "seed" in it replaced by a long one. (No comments
    // in the code: an attribute's value is one line.)
    const std::string helpers = R"(
array<array<int8>@> g_taken;
void Take(uint leave) {
    try { while (true) g_taken.insertLast(array<int8>(1 << 20)); } catch {}
    for (uint i = 0; i < leave && g_taken.length() > 0; ++i) g_taken.removeLast();
}
string Text(uint length) { string t = "x"; while (t.length() < length) t += t; return t; }
dictionary@ Grown(uint length) {
    note = "seed";
    dictionary@ d = dictionary();
    notes.SaveTo(d);
    Grow(d, Text(length));
    note = "";
    return d;
}
void Grow(dictionary@ d, const string &in big) {
    array<string>@ keys = d.getKeys();
    for (uint i = 0; i < keys.length(); ++i) {
        string s;
        dictionary@ inner;
        if (d.get(keys[i], s)) { if (s == "seed") d.set(keys[i], big); }
        else if (d.get(keys[i], @inner) && inner !is null) Grow(inner, big);
    }
}
dictionary@ g_state;
string g_name;
)";
    CScriptGroupsScene scene("<STRING id='note' exposed='1'/><STRING id='note2' exposed='1'/>"
                             "<GROUP id='notes' object_ids='note' exposed='1'/>"
                             "<GROUP id='other' exposed='1'/>",
                             InAttribute(helpers));
    ASSERT_TRUE(scene.loaded) << ::testing::PrintToString(scene.log.messages);
    AngelScriptEngine::CASEngine& wrapper = scene.Engine().GetWrapper();
    AngelScriptEngine::SScriptLimits limits;
    limits.engineHeapBudgetBytes = kBudget;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    wrapper.SetScriptLimits(limits);
    const auto length = [&scene](const char* id) {
        const char* value = scene.Set<DataModel::IConstCaptureString>(id)->GetValue();
        return value ? std::string(value).size() : 0u;
    };
    const auto held = [&wrapper] {
        return wrapper.GetEngineHeap()->Held();
    };

    ASSERT_TRUE(scene.Run(Quoted("@g_state = Grown(4 << 20);")));
    const long long before = held();
    EXPECT_EQ(scene.Out(Quoted("text = '' + notes.LoadFrom(g_state);")), "true");
    EXPECT_EQ(length("note"), 4u << 20);
    EXPECT_GE(held(), before + (4ll << 20));
    EXPECT_EQ(scene.Out(Quoted("other.add('note2', 'note'); other = notes; text = 'copied';")),
              "copied");
    EXPECT_EQ(length("note2"), 4u << 20);
    EXPECT_GE(held(), before + (8ll << 20));
    // A member's name that the script gives is kept by the group too.
    ASSERT_TRUE(scene.Run(Quoted("g_name = Text(2 << 20);")));
    const long long named = held();
    EXPECT_EQ(scene.Out(Quoted("text = '' + other.add('note', g_name + 'a');")), "true");
    EXPECT_GE(held(), named + (2ll << 20));
    ASSERT_TRUE(scene.Run(Quoted("other.remove(g_name + 'a');")));

    // Past the budget: the model keeps what it had. The first write grows the group's own value
    // to 16 MiB, the second copies such a value into the other group.
    ASSERT_EQ(scene.Out(Quoted("try { @g_state = Grown(16 << 20); note = 'kept'; note2 = 'kept';"
                               " text = 'ready'; } catch { text = getExceptionInfo(); }")),
              "ready");
    const struct {
        const char* name;
        const char* write;
        const char* after; // with the budget free again
    } writes[] = {
        {"loaded", "notes.LoadFrom(g_state);", "notes.LoadFrom(g_state); @g_state = null;"},
        {"copied", "other = notes;", ""},
        {"named", "other.add('note', g_name);", ""},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const std::string code = std::string("Take(1); try { ") + w.write +
                                 " text = 'written'; } catch { text = getExceptionInfo(); }"
                                 " g_taken.resize(0);";
        const std::size_t note = length("note");
        EXPECT_EQ(scene.Out(Quoted(code)), "Out of memory");
        EXPECT_EQ(length("note"), note);
        EXPECT_EQ(length("note2"), 4u);
        EXPECT_LE(held(), kBudget);
        ASSERT_TRUE(scene.Run(Quoted(w.after)));
    }
    EXPECT_EQ(length("note"), 16u << 20);
}

// What a script adds to a group is held as the skin's own members are: it leaves the group with
// its collection element (the group's next gesture and the model's end touch only live members),
// and chains of groups stop at the nesting bound, with one warning, as the loader's do.
TEST_F(ASModelGroups, ScriptMembersLeaveWithTheModelAndScriptChainsKeepTheNestingBound) {
    std::string document =
        "<MODEL><STRING id='text' exposed='1'/><PARAM id='p' max='9' exposed='1'/>"
        "<COLLECTION id='list' count='3'>"
        "<PARAM id='$item_id$.gain' max='100' exposed='1'/></COLLECTION>"
        "<GROUP id='grp' object_ids='p' exposed='1'/>";
    for (int k = 0; k < 40; ++k)
        document += "<GROUP id='g" + std::to_string(k) + "' exposed='1'/>";
    // A script of the skin's own gives the model its script objects.
    CScriptGroupsScene scene(
        CScriptGroupsScene::SDocument{document + "<SCRIPT script='int unused;'/></MODEL>"});
    ASSERT_TRUE(scene.loaded) << ::testing::PrintToString(scene.log.messages);
    auto* group = scene.Set<DataModel::IObjectsGroup>("grp");
    auto* list = scene.Set<DataModel::ICollection>("list");
    ASSERT_TRUE(group && list);

    EXPECT_EQ(scene.Out("text = \"\" + grp.add(\"list[1].gain\", \"one\") + "
                        "grp.add(\"list[2].gain\", \"\");"),
              "truetrue");
    list->SetCount(1);
    EXPECT_EQ(group->GetObjects().GetObject("one"), nullptr);
    EXPECT_EQ(group->GetObjects().GetObject("list[2].gain"), nullptr);
    EXPECT_NE(group->GetObjects().GetObject("p"), nullptr);
    group->BeginCapture();
    group->EndCapture();

    // g1 holds g0, g2 holds g1, ...: the 24th link would make a chain of 25 groups and is refused
    // (the links above it start a chain of their own); g0 may not hold a group that holds it.
    EXPECT_EQ(
        scene.Out("int added = 0;"
                  "for (int k = 1; k < 40; ++k)"
                  "  if (cast<Tv::Group>(getObjectById(\"g\" + k)).add(\"g\" + (k - 1), \"b\"))"
                  "    ++added;"
                  "text = \"\" + added + \" \" +"
                  "       cast<Tv::Group>(getObjectById(\"g0\")).add(\"g5\", \"\");"),
        "38 false");
    const std::vector<std::string> warnings = scene.Messages(1);
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& m) {
                                return m.find("groups nest at most 24 deep") != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(scene.log.messages);
    const std::vector<std::string> errors = scene.Messages(0);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const std::string& m) {
        return m.find("Cannot add group 'g5' to group 'g0' that it contains") != std::string::npos;
    })) << ::testing::PrintToString(scene.log.messages);
}

// A script that puts a group member in and takes it out again, over and over: what was noted for
// the member (its holder in the skin's shared group holders, the watches that let it go with the
// model) goes as it leaves, so the notes stay those of the members present and the model's end
// lets go of each once.
TEST_F(ASModelGroups, AMemberAddedAndRemovedInALoopLeavesNoNotesBehind) {
    CScriptGroupsScene scene("<GROUP id='inner' object_ids='c' exposed='1'/>");
    ASSERT_TRUE(scene.loaded) << ::testing::PrintToString(scene.log.messages);
    const auto* inner = scene.Set<DataModel::IConstObjectsGroup>("inner");
    const auto* grp = scene.Set<DataModel::IConstObjectsGroup>("grp");
    ASSERT_TRUE(inner && grp);
    const auto holdersOfInner = [&]() -> std::vector<const DataModel::IConstObjectsGroup*> {
        const auto& holders = scene.model.GetGroupHolders()->holders;
        const auto found = holders.find(inner);
        return found == holders.end() ? std::vector<const DataModel::IConstObjectsGroup*>()
                                      : found->second;
    };
    EXPECT_EQ(scene.Out("for (int i = 0; i < 1000; ++i) {"
                        "  grp.add(\"inner\", \"m\"); empty.add(\"inner\", \"\");"
                        "  grp.remove(\"m\"); empty.remove(\"inner\");"
                        "}"
                        "text = \"\" + grp.add(\"inner\", \"m\");"),
              "true");
    EXPECT_EQ(holdersOfInner(), std::vector<const DataModel::IConstObjectsGroup*>{grp});
    ASSERT_TRUE(scene.Run("grp.remove(\"m\");"));
    EXPECT_TRUE(holdersOfInner().empty());
    EXPECT_EQ(grp->GetObjects().GetObject("m"), nullptr);
    // Joined again, the member still leaves with the model's end.
    EXPECT_EQ(scene.Out("text = \"\" + wide.add(\"inner\", \"\");"), "true");
    EXPECT_EQ(holdersOfInner().size(), 1u);
}

TEST_F(ASModelActions, CalledLikeFunctionsDisabledOnesDoNothing) {
    CScriptGroupsScene scene;
    ASSERT_TRUE(scene.loaded) << ::testing::PrintToString(scene.log.messages);
    ASSERT_TRUE(scene.Run("bump(); bump();"));
    EXPECT_DOUBLE_EQ(scene.Value("hits"), 2.0);
    auto* enable =
        dynamic_cast<Core::IEnable*>(scene.Set<DataModel::Objects::IConstAction>("bump"));
    ASSERT_NE(enable, nullptr);
    enable->SetEnabled(false);
    ASSERT_TRUE(scene.Run("bump();"));
    EXPECT_DOUBLE_EQ(scene.Value("hits"), 2.0);
}

TEST_F(ASModelCollections, ElementsFollowTheCollection) {
    CScriptGroupsScene scene;
    ASSERT_TRUE(scene.loaded) << ::testing::PrintToString(scene.log.messages);
    auto* list = scene.Set<DataModel::ICollection>("list");
    ASSERT_NE(list, nullptr);
    scene.Set<DataModel::ICaptureParam>("list[2].gain")->SetValue(9.0);
    EXPECT_EQ(
        scene.Out(
            "try { text = \"\" + double(list[2].gain); } catch { text = getExceptionInfo(); }"),
        "9");
    for (const char* index : {"3", "4294967295"})
        EXPECT_EQ(scene.Out(std::string("try { double g = list[") + index +
                            "].gain; } catch { text = getExceptionInfo(); }"),
                  "Index out of bounds")
            << index;

    // A handle into element 2 dies when the collection shrinks to 1.
    ASSERT_TRUE(scene.Run("@kept = list[2].gain;"));
    list->SetCount(1);
    EXPECT_EQ(scene.Out("try { kept = 1; } catch { text = getExceptionInfo(); }"),
              "Dead object access");
    EXPECT_EQ(scene.Out("try { double g = list[1].gain; } catch { text = getExceptionInfo(); }"),
              "Index out of bounds");
    ASSERT_TRUE(scene.Run("@kept = null;"));
    // Grown back inside an outer update: the new elements come with its end.
    scene.Engine().OnCollectionChangeBegin();
    list->SetCount(4);
    EXPECT_EQ(scene.Out("try { double g = list[3].gain; } catch { text = getExceptionInfo(); }"),
              "Index out of bounds");
    scene.Engine().OnCollectionChangeEnd();
    scene.Set<DataModel::ICaptureParam>("list[3].gain")->SetValue(4.0);
    EXPECT_EQ(scene.Out("text = \"\" + double(list[3].gain) + double(list[0].gain);"), "40");
}

namespace {

// A parameter of a hand-made model dictionary.
struct SGroupsTestParam {
    SGroupsTestParam() {
        value.m_clipValue = false;
        DataModel::IConstCaptureParam* constView = &value;
        DataModel::ICaptureParam* writable = &value;
        object.AddInterface(new Core::TOwnership<DataModel::IConstCaptureParam>(constView, false),
                            Runtime::TTypeInfoTraits<DataModel::IConstCaptureParam>::GUID);
        object.AddInterface(new Core::TOwnership<DataModel::ICaptureParam>(writable, false),
                            Runtime::TTypeInfoTraits<DataModel::ICaptureParam>::GUID);
    }
    DataModel::Objects::CCaptureParam value;
    Runtime::CDynamicObject object;
};

// A collection whose notifications the test sends by hand.
class CGroupsTestCollection : public DataModel::IConstCollection, public Runtime::IDynamicObject {
public:
    int GetCount() const override { return count; }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return changing; }
    Core::IEventProvider& GetChangedEvent() const override { return changed; }
    DataModel::ICollectionItem* GetItem(int) const override { return nullptr; }
    bool PreCompile() override { return true; }
    void Disconnect() override {}
    const void* GetConstInterface(const char* guid) const override {
        return const_cast<CGroupsTestCollection*>(this)->GetInterface(guid);
    }
    void* GetInterface(const char* guid) override {
        return std::string(guid) == Runtime::TTypeInfoTraits<DataModel::IConstCollection>::GUID
                   ? static_cast<DataModel::IConstCollection*>(this)
                   : nullptr;
    }
    void Change(int newCount) {
        changing.Notify(newCount);
        count = newCount;
        changed.Notify();
    }

    int count = 0;
    mutable Core::TArgEventProvider<int> changing;
    mutable Core::CEventProvider changed;
};

// An action of a hand-made dictionary, whose target counts its runs (or throws).
struct SGroupsTestAction : Core::ICommand {
    explicit SGroupsTestAction(bool throws = false)
        : throwing(throws) {
        DataModel::Objects::IConstAction* view = &action;
        object.AddInterface(new Core::TOwnership<DataModel::Objects::IConstAction>(view, false),
                            Runtime::TTypeInfoTraits<DataModel::Objects::IConstAction>::GUID);
    }
    void Execute() override {
        if (throwing)
            throw std::runtime_error("target failed");
        ++runs;
    }
    bool throwing;
    int runs = 0;
    DataModel::Objects::CAction action{this, false};
    Runtime::CDynamicObject object;
};

// An event that tells whether a listener is connected.
struct CGroupsWatchedEvent : Core::CEventProvider {
    void AddListener(Core::ICommand* listener) override {
        connected = true;
        Core::CEventProvider::AddListener(listener);
    }
    void RemoveListener(Core::ICommand* listener) override {
        connected = false;
        Core::CEventProvider::RemoveListener(listener);
    }
    bool connected = false;
};

// An engine over a hand-made dictionary: an event "ev", a collection "list" and parameters. The
// test adds the scripts and the entries, then builds; scripts write what they find into result.
struct CGroupsDictionaryScene {
    explicit CGroupsDictionaryScene(const char* scripts) {
        engine.Init(nullptr);
        engine.GetWrapper().GetScriptEngine()->RegisterGlobalProperty("string result", &result);
        engine.GetWrapper().GetScriptEngine()->RegisterGlobalProperty("int hits", &hits);
        engine.AddScriptCode("scripts", scripts, nullptr, 0);
        Core::IEventProvider* provider = &ev;
        evObject.AddInterface(new Core::TOwnership<Core::IEventProvider>(provider, false),
                              Runtime::TTypeInfoTraits<Core::IEventProvider>::GUID);
        objects.AddObject("ev", &evObject, false);
        objects.AddObject("list", &list, false);
    }
    void Build() {
        engine.PrepareObjectTypes(objects, &log);
        engine.BuildObjects(objects, &log);
    }
    DataModel::Objects::CCaptureParam& Add(const std::string& id) {
        params.push_back(std::make_unique<SGroupsTestParam>());
        objects.AddObject(id.c_str(), &params.back()->object, false);
        return params.back()->value;
    }
    // Runs the body as a command; what it left in result.
    std::string Out(const std::string& body) {
        result.clear();
        std::unique_ptr<Core::ICommand> command(
            engine.CreateScriptCommand(body.c_str(), nullptr, "t", 0));
        if (!engine.CompileScripts(&log)) {
            for (const auto& line : log.lines)
                ADD_FAILURE() << line.text;
            return "<does not compile>";
        }
        command->Execute();
        return result;
    }
    int HitsAfterNotify() {
        hits = 0;
        ev.Notify();
        return hits;
    }
    std::vector<std::string> Lines(int type) const {
        std::vector<std::string> out;
        for (const auto& line : log.lines)
            if (line.type == type)
                out.push_back(line.text);
        return out;
    }

    AngelScriptEngine::Testing::CRecordingLog log;
    CGroupsWatchedEvent ev;
    Runtime::CDynamicObject evObject;
    CGroupsTestCollection list;
    std::vector<std::unique_ptr<SGroupsTestParam>> params;
    Runtime::CDynamicObjectsDictionary objects;
    std::string result;
    int hits = 0;
    CASAppScriptEngine engine{&log};
};

const char* const kGroupsEventScripts =
    "void Count() { hits += 1; }"
    "void Tens() { hits += 10; }"
    "class Counter { int n = 0; void Bump() { n++; hits += 100; } }"
    "Counter first; Counter second;"
    "void RemoveSelfAndNext() { hits += 1; ev -= RemoveSelfAndNext; ev -= Tens; }"
    "void AddCount() { hits += 1000; ev += Count; }"
    "void Endless() { while (true) {} }"
    "Tv::Param@ kept; Tv::Action@ keptAction; Tv::Event@ keptEvent;";

} // namespace

TEST_F(ASModelEvents, CallbacksAddedRemovedToldApartAndRunNestedOrFresh) {
    CGroupsDictionaryScene scene(kGroupsEventScripts);
    auto& a = scene.Add("a");
    scene.Build();
    // Added twice, called twice; removed once, still called once; removing a stranger changes
    // nothing; the listener stays until the list is empty.
    ASSERT_EQ(scene.Out("ev += Count; ev += Count; ev -= Tens;"), "");
    EXPECT_EQ(scene.HitsAfterNotify(), 2);
    scene.Out("ev -= Count;");
    EXPECT_EQ(scene.HitsAfterNotify(), 1);
    EXPECT_TRUE(scene.ev.connected);
    scene.Out("ev -= Count;");
    EXPECT_EQ(scene.HitsAfterNotify(), 0);
    EXPECT_FALSE(scene.ev.connected);

    // Delegates of one method on two objects: removing one leaves the other.
    scene.Out("ev += Tv::CallbackFunc(first.Bump); ev += Tv::CallbackFunc(second.Bump);"
              "ev -= Tv::CallbackFunc(first.Bump);");
    EXPECT_EQ(scene.HitsAfterNotify(), 100);
    EXPECT_EQ(scene.Out("result = \"\" + first.n + \" \" + second.n;"), "0 1");
    scene.Out("ev -= Tv::CallbackFunc(second.Bump);");

    // Fired while a script runs (its write notifies the event), the callbacks run inside that
    // run, before the script goes on.
    struct SNotifyGroupsEvent : Core::ICommand {
        Core::CEventProvider* event = nullptr;
        void Execute() override { event->Notify(); }
    } relay;
    relay.event = &scene.ev;
    a.GetValueChangedEvent().AddListener(&relay);
    scene.Out("ev += Count;");
    EXPECT_EQ(scene.Out("hits = 0; a = a + 1; result = \"\" + hits;"), "1")
        << ::testing::PrintToString(scene.Lines(0)) << ::testing::PrintToString(scene.Lines(1));
    a.GetValueChangedEvent().RemoveListener(&relay);
}

// An event keeps a bounded number of callbacks (each holds its function, whose count the script
// library stops the process at a million): the one past the bound raises an exception the script
// catches, and the event keeps those it took.
TEST_F(ASModelEvents, CallbacksPastTheBoundAreRefused) {
    CGroupsDictionaryScene scene(kGroupsEventScripts);
    scene.Build();
    AngelScriptEngine::SScriptLimits limits;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    scene.engine.GetWrapper().SetScriptLimits(limits);
    EXPECT_EQ(scene.Out("uint added = 0;"
                        "try { for (; added < 1000000; ++added) ev += Count; }"
                        " catch { result = getExceptionInfo() + \" \" + added; }"),
              "too many callbacks on one event " +
                  std::to_string(AngelScriptEngine::kMaxEventCallbacks));
    EXPECT_TRUE(scene.ev.connected);
}

TEST_F(ASModelEvents, ACallbackRemovingItselfAndTheNextDuringTheNotification) {
    CGroupsDictionaryScene scene(kGroupsEventScripts);
    scene.Build();
    scene.Out("ev += RemoveSelfAndNext; ev += Tens; ev += Count;");
    // Itself once, Tens never (removed before its turn), Count once.
    EXPECT_EQ(scene.HitsAfterNotify(), 2);
    EXPECT_EQ(scene.HitsAfterNotify(), 1);
}

TEST_F(ASModelEvents, ACallbackAddedDuringTheNotificationRunsFromTheNextOne) {
    CGroupsDictionaryScene scene(kGroupsEventScripts);
    scene.Build();
    scene.Out("ev += AddCount;");
    EXPECT_EQ(scene.HitsAfterNotify(), 1000);
    EXPECT_EQ(scene.HitsAfterNotify(), 1001);
}

// Fired without a running script, the callbacks of one notification share one run's budget: an
// endless one is stopped at it, once, and those after it are not started; the next notification
// has a budget of its own.
TEST_F(ASModelEvents, AnEndlessCallbackSpendsItsNotificationsBudget) {
    CGroupsDictionaryScene scene(kGroupsEventScripts);
    // Only the notifications have the short budget: the runs that set them up are no subject of
    // the test, and a slow machine must not stop them.
    AngelScriptEngine::SScriptLimits unhurried;
    unhurried.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    AngelScriptEngine::SScriptLimits brief;
    brief.timeBudgetMs = 20;
    const auto notifyBriefly = [&] {
        scene.engine.GetWrapper().SetScriptLimits(brief);
        const int hits = scene.HitsAfterNotify();
        scene.engine.GetWrapper().SetScriptLimits(unhurried);
        return hits;
    };
    scene.engine.GetWrapper().SetScriptLimits(unhurried);
    scene.Build();
    scene.Out("ev += Endless; ev += Endless; ev += Count;");
    EXPECT_EQ(notifyBriefly(), 0);
    const auto stops = [&scene] {
        int stopped = 0;
        for (const std::string& line : scene.Lines(0))
            stopped += line.find("script stopped: it ran longer than 20 ms") != std::string::npos;
        return stopped;
    };
    EXPECT_EQ(stops(), 1) << ::testing::PrintToString(scene.Lines(0));
    scene.Out("ev -= Endless; ev -= Endless;");
    EXPECT_EQ(notifyBriefly(), 1);
    EXPECT_EQ(stops(), 1) << ::testing::PrintToString(scene.Lines(0));
}

TEST_F(ASModelEvents, NotificationsFromAnotherThreadAreCountedAndWarnedOfOnce) {
    CGroupsDictionaryScene scene(kGroupsEventScripts);
    scene.Build();
    scene.Out("ev += Count;");
    std::thread([&scene] {
        scene.ev.Notify();
        scene.ev.Notify();
    }).join();
    EXPECT_EQ(scene.hits, 0);
    EXPECT_EQ(scene.HitsAfterNotify(), 1);
    EXPECT_EQ(scene.HitsAfterNotify(), 1);
    const std::vector<std::string> warnings = scene.Lines(1);
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("2 model notification(s)"), std::string::npos) << warnings[0];
}

TEST_F(ASModelCollections, DictionaryKeysMakeElementsAndUpdatesBuildOnlyWhatIsNew) {
    CGroupsDictionaryScene scene(kGroupsEventScripts);
    scene.list.count = 4;
    for (const char* key : {"[0]", "[1]", "[3]", "[x]", "[2000000000]"})
        scene.Add(std::string("list") + key + ".gain");
    scene.Build();
    const auto tryIndex = [&scene](int index) {
        return scene.Out("try { double g = list[" + std::to_string(index) +
                         "].gain; result = \"ok\"; } catch { result = getExceptionInfo(); }");
    };
    // Five element keys, so five elements; [2], [x]'s and the one past the ceiling unbuilt.
    const std::vector<std::string> expected = {"ok",
                                               "ok",
                                               "Uninitialized element at Index",
                                               "ok",
                                               "Uninitialized element at Index",
                                               "Index out of bounds"};
    for (int index = 0; index < 6; ++index)
        EXPECT_EQ(tryIndex(index), expected[static_cast<std::size_t>(index)]) << index;
    bool warned = false;
    for (const auto& line : scene.log.lines)
        warned = warned || line.text.find("[2000000000]") != std::string::npos;
    EXPECT_TRUE(warned);

    // A handle into element 3, which lives through the growth and dies with the shrinking.
    scene.Out("@kept = list[3].gain;");

    // A named object added since the build, then a change grown inside nested updates: one
    // rebuild at the outermost end, the newcomer without script object.
    scene.Add("zeta");
    scene.engine.OnCollectionChangeBegin();
    scene.list.Change(7);
    scene.Add("list[5].gain");
    scene.Add("list[6].gain").SetValue(6.0);
    EXPECT_EQ(tryIndex(6), "Index out of bounds");
    scene.engine.OnCollectionChangeEnd();
    EXPECT_EQ(scene.Out("result = \"\" + double(list[6].gain);"), "6");
    EXPECT_EQ(tryIndex(5), "ok") << ::testing::PrintToString(scene.Lines(0))
                                 << ::testing::PrintToString(scene.Lines(1));
    EXPECT_EQ(tryIndex(0), "ok");
    EXPECT_EQ(scene.engine.GetObjectById("zeta").GetRef(), nullptr);
    const std::string useKept =
        "try { kept = 3; result = \"alive\"; } catch { result = getExceptionInfo(); }";
    EXPECT_EQ(scene.Out(useKept), "alive");

    // Shrunk to 1 as a real collection does: its items leave the dictionary between the two
    // notifications.
    scene.list.changing.Notify(1);
    for (const char* gone : {"list[1].gain", "list[3].gain", "list[x].gain",
                             "list[2000000000].gain", "list[5].gain", "list[6].gain"})
        scene.objects.RemoveObject(gone);
    scene.list.count = 1;
    scene.list.changed.Notify();
    EXPECT_EQ(tryIndex(1), "Index out of bounds");
    EXPECT_EQ(scene.Out(useKept), "Dead object access");
    scene.Out("@kept = null;");
}

} // namespace Tovik::AppEngineAngelScript

namespace Tovik::AppEngineAngelScript {

// Actions and events of collection items: the item goes while scripts keep their proxies.
TEST_F(ASModelActions, DeadOnesRaiseAndThrowingTargetsBecomeScriptExceptions) {
    CGroupsDictionaryScene scene(kGroupsEventScripts);
    scene.list.count = 2;
    SGroupsTestAction action;
    SGroupsTestAction throwing(true);
    CGroupsWatchedEvent itemEvent;
    Runtime::CDynamicObject itemEventObject;
    Core::IEventProvider* provider = &itemEvent;
    itemEventObject.AddInterface(new Core::TOwnership<Core::IEventProvider>(provider, false),
                                 Runtime::TTypeInfoTraits<Core::IEventProvider>::GUID);
    scene.objects.AddObject("list[1].act", &action.object, false);
    scene.objects.AddObject("list[1].ev", &itemEventObject, false);
    scene.objects.AddObject("boom", &throwing.object, false);
    scene.Build();
    EXPECT_EQ(scene.Out("try { boom(); } catch { result = getExceptionInfo(); }"),
              "Action: failed");
    scene.Out("@keptAction = list[1].act; @keptEvent = list[1].ev; keptAction();"
              "keptEvent += Count;");
    EXPECT_EQ(action.runs, 1);
    EXPECT_TRUE(itemEvent.connected);

    scene.list.changing.Notify(1);
    scene.objects.RemoveObject("list[1].act");
    scene.objects.RemoveObject("list[1].ev");
    scene.list.count = 1;
    scene.list.changed.Notify();
    EXPECT_FALSE(itemEvent.connected);
    for (const char* use : {"keptAction();", "keptEvent += Count;", "keptEvent -= Count;"})
        EXPECT_EQ(scene.Out(std::string("try { ") + use +
                            " result = \"alive\"; } catch { result = getExceptionInfo(); }"),
                  "Dead object access")
            << use;
    EXPECT_EQ(action.runs, 1);
    scene.Out("@keptAction = null; @keptEvent = null;");
}

// A collection changed on another thread: its proxy touches nothing there and counts the
// notifications; the next change on the engine's thread builds again what may have gone.
TEST_F(ASModelCollections, ChangesFromAnotherThreadAreCountedAndCaughtUpWithLater) {
    CGroupsDictionaryScene scene(kGroupsEventScripts);
    scene.list.count = 3;
    for (const char* key : {"list[0].gain", "list[1].gain", "list[2].gain"})
        scene.Add(key).SetValue(2.0);
    scene.Build();
    scene.Out("@kept = list[2].gain;");
    std::thread([&scene] { scene.list.Change(1); }).join();
    // The next run on the engine's thread warns of them.
    EXPECT_EQ(scene.Out("result = \"\" + double(list[2].gain) + double(kept);"), "22");
    const std::vector<std::string> warnings = scene.Lines(1);
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("2 model notification(s)"), std::string::npos) << warnings[0];

    // The item of slot 2 was replaced meanwhile.
    scene.objects.RemoveObject("list[2].gain");
    scene.Add("list[2].gain").SetValue(7.0);
    scene.list.Change(3);
    EXPECT_EQ(scene.Out("result = \"\" + double(list[2].gain) + double(list[0].gain);"), "72");
    EXPECT_EQ(scene.Out("try { kept = 1; } catch { result = getExceptionInfo(); }"),
              "Dead object access");
    EXPECT_EQ(scene.Lines(1).size(), 1u);
    scene.Out("@kept = null;");
}

} // namespace Tovik::AppEngineAngelScript
