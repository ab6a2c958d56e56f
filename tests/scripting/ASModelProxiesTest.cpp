/*
 * Runs AngelScript snippets and direct C++ calls against proxies that stand between scripts and
 * capture model objects, and compares script results with the state of the model behind them. The
 * fixture builds real model objects, places a proxy for them in blocks of one reference-counted
 * holder and registers those blocks as script globals, so a script statement such as p = 5 goes
 * through a proxy into a C++ member that the test then reads. Engine, globals and holder depend on
 * each other: types are registered before globals, globals before the scripts that name them, and
 * teardown invalidates proxies before the engine shuts down and lets the holder go last. Later
 * tests mangle serialized dictionaries and tighten heap budgets, to see that reads end with a
 * valid value and that refused work leaves the target as it was.
 */
#include "scripting/model/ASModelTypes.h"
#include "scripting/model/ASValueProxies.h"

#include "core/Ownership.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/ModelTypedValueSerializer.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/GenericPropertyValueWrapper.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FunctionsAggregate.h"
#include "scripting/ModelTypesWalk.h"
#include "scripting/ScriptTestSupport.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "scripting/model/ASModelProxies.h"
#include "serialization/Serialize.h"
#include "support/Mutation.h"
#include "support/UnhurriedRuns.h"
#include "system/HeapBytes.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace Tovik::AppEngineAngelScript {
namespace {

using namespace DataModel;
using namespace DataModel::Objects;
using AngelScriptEngine::CASEngine;
using AngelScriptEngine::Testing::CGenericCallsEngine;
using AngelScriptEngine::Testing::CRecordingLog;
using AngelScriptEngine::Testing::CUnhurriedInheritedDeadline;
using AngelScriptEngine::Testing::Evaluate;

// Registers the part under the GUID of I. The ownership flag is false because the parts passed in
// are members of fixture structs or locals, which end with their scope and must not be deleted
// through the interface.
template <class I, class T>
void Expose(Runtime::CDynamicObject& object, T* part) {
    I* as = part;
    object.AddInterface(new Core::TOwnership<I>(as, false), Runtime::TTypeInfoTraits<I>::GUID);
}

// A capture object of the tests' own, with the dynamic object that hands out its interfaces.
template <class TCapture, class TConst, class TWritable>
struct TModelObject {
    // With writable false only the const interface is exposed, and that alone makes the object a
    // const kind: GetASObjectKind looks at the interfaces, as KindsNamesSizesAndNullEngines checks
    // with kASConstParam.
    explicit TModelObject(bool writable = true) {
        Expose<TConst>(object, &value);
        if (writable)
            Expose<TWritable>(object, &value);
    }
    // Declared before the dynamic object, so it is destroyed after it: the object holds plain
    // pointers into this value.
    TCapture value;
    Runtime::CDynamicObject object;
};

struct SModelParam : TModelObject<CCaptureParam, IConstCaptureParam, ICaptureParam> {
    // Starts the parameter at a known number that the expected script results build on.
    explicit SModelParam(double start, bool writable = true)
        : TModelObject(writable) {
        // Cleared before the first SetValue, because the tests read back plain results such as 6
        // and even inf.
        value.m_clipValue = false;
        value.SetValue(start);
    }
};
using SModelString = TModelObject<CCaptureString, IConstCaptureString, ICaptureString>;
using SModelCurve = TModelObject<CCaptureCurve, IConstCaptureCurve, ICaptureCurve>;
using SModelSurface = TModelObject<CCaptureSurface, IConstCaptureSurface, ICaptureSurface>;

// A custom property with its value serializer, or without one.
struct SModelProperty
    : TModelObject<CCaptureCustomProperty, IConstCaptureCustomProperty, ICaptureCustomProperty> {
    // The kind is the same with or without the serializer; what changes is that SaveTo and
    // LoadFrom have no interface to work with and return false, which the global plain shows.
    explicit SModelProperty(bool serializable) {
        if (serializable) {
            Expose<Serialization::IValueSerialize>(object, &serializer);
            Expose<Serialization::IValueDeSerialize>(object, &serializer);
        }
    }
    // Keeps a pointer to the base's value, which is already constructed when this member is. A
    // copied struct would still point into the original, so these objects stay where they are
    // built.
    ModelTypedValueDeSerializer<ICaptureCustomProperty> serializer{&value};
};

// A base proxy that tells when its holder ends it.
struct SWatchedProxy : CASProxyBase {
    // The flag is passed in by address because it must outlive the proxy: a test reads it after
    // the holder has ended the block in which the proxy lives.
    SWatchedProxy(CASObjectsHolder* holder, bool* destroyed)
        : CASProxyBase(holder)
        , destroyed(destroyed) {}
    void Destroy() override { *destroyed = true; }
    bool* destroyed;
};

// A group of the fixture's parameters.
struct SModelGroup {
    // Both interfaces lead to the same group, so what a script removes through the writable one
    // shows at once in the keys read through the const one.
    SModelGroup() {
        Expose<IConstObjectsGroup>(object, &group);
        Expose<IObjectsGroup>(object, &group);
    }
    CObjectsGroup group;
    Runtime::CDynamicObject object;
};

// A collection whose count only the fixture sets.
struct SProxiesTestCollection : IConstCollection {
    // Agrees with the two elements that the fixture gives the list proxy through Resize.
    int GetCount() const override { return 2; }
    Core::TIArgEventProvider<int>& GetCountChangingEvent() const override { return changing; }
    Core::IEventProvider& GetChangedEvent() const override { return changed; }
    ICollectionItem* GetItem(int) const override { return nullptr; }
    bool PreCompile() override { return true; }
    void Disconnect() override {}
    // Mutable because the const getters above hand out non-const references to the event
    // providers.
    mutable Core::TArgEventProvider<int> changing;
    mutable Core::CEventProvider changed;
};

// The action's target: counts its runs and notifies the event, so that scripts fire the event.
struct SNotifyingTarget : Core::ICommand {
    // The run is counted before the event fires, so a callback that looked at runs would already
    // find this run included.
    void Execute() override {
        ++runs;
        event.Notify();
    }
    int runs = 0;
    Core::CEventProvider event;
};

// Returns null when the value holds no function, as for a property that was never assigned.
// Callers check for null before they evaluate, and ask again after each change instead of keeping
// the pointer.
const Math::IFunction* HeldFunction(const IDynamicPropertyValue& value) {
    return static_cast<const Math::IFunction*>(
        value.GetConstInterface(Math::IFunction::InterfaceGUID));
}

// The model of the tests, seen by scripts as global variables over hand-built script objects
// (one block per object, the proxy at its start), in either calling convention.
class ASModelProxiesTest
    : public AngelScriptEngine::Testing::TKeptChecksSuite<::testing::TestWithParam<bool>> {
protected:
    // The order here is fixed: engine, types, holder and globals, then script code. A script
    // global such as Tv::Param@ kept compiles only once its type is registered, and the later
    // scripts name the globals placed here.
    void SetUp() override {
        if (GetParam())
            ASSERT_TRUE(m_wrapper.InitGeneric(nullptr, false, false));
        else
            ASSERT_TRUE(m_wrapper.Init(nullptr, false, false));
        m_engine = m_wrapper.GetScriptEngine();
        // Must match the way the engine was initialised above: the option asks each registration
        // for generic calls, the empty one for native calls.
        const char* options = GetParam() ? "AS_MAX_PORTABILITY" : "";
        using FRegister =
            bool (*)(AngelScript::asIScriptEngine*, const char*, const char*, const char*);
        // A null class name registers the plain type of the kind, the one scripts call Tv::Param
        // or Tv::Curve.
        for (FRegister registration :
             {RegisterASObjectType, RegisterASEventType, RegisterASConstParamType,
              RegisterASParamType, RegisterASConstCurveType, RegisterASCurveType,
              RegisterASConstSurfaceType, RegisterASSurfaceType, RegisterASConstPropertyType,
              RegisterASPropertyType, RegisterASConstGroupType, RegisterASGroupType,
              RegisterASConstStringType, RegisterASStringType, RegisterASActionType})
            ASSERT_TRUE(registration(m_engine, nullptr, "Tv", options));
        // The param kind gets its derived type here, under the fixed name with which the global
        // derived is declared. The loop below therefore leaves this kind out.
        ASSERT_TRUE(RegisterASParamType(m_engine, "_ParamClass1", "Tv", options));
        // A derived type of every kind: each declaration and cast registers.
        m_wrapper.SetMessageLog(&m_log);
        for (FRegister registration :
             {RegisterASObjectType, RegisterASEventType, RegisterASConstParamType,
              RegisterASConstCurveType, RegisterASCurveType, RegisterASConstSurfaceType,
              RegisterASSurfaceType, RegisterASConstPropertyType, RegisterASPropertyType,
              RegisterASConstGroupType, RegisterASGroupType, RegisterASConstStringType,
              RegisterASStringType, RegisterASActionType}) {
            // The counter gives each registration its own name, _Class1 to _Class14, since two
            // types of one name in a namespace would clash.
            const std::string name = "_Class" + std::to_string(++m_classes);
            ASSERT_TRUE(registration(m_engine, name.c_str(), "Tv", options));
        }
        // The element type is given by name, so Tv::Param has to be registered by now.
        ASSERT_TRUE(RegisterASCollectionType(m_engine, "_Elements", "Tv::Param", "Tv", options));
        m_wrapper.SetMessageLog(nullptr);
        // A message counts as a failure even if the registration returned true.
        for (const auto& line : m_log.lines)
            ADD_FAILURE() << line.text;
        m_log.lines.clear();
        // A registration that left its namespace set would make the declarations that follow land
        // inside it, although they are written from the global namespace.
        EXPECT_STREQ(m_engine->GetDefaultNamespace(), "");

        // The number passed is no limit on blocks: SetUp adds sixteen, eleven through Place, one
        // for the watched proxy and four from the group, action, event and list.
        m_holder = new CASObjectsHolder(8);
        Place<CASCaptureParamProxy, ICaptureParam>("Tv::Param p", m_param.object);
        Place<CASCaptureParamProxy, ICaptureParam>("Tv::_ParamClass1 derived", m_derived.object);
        Place<CASConstCaptureParamProxy, IConstCaptureParam>("Tv::ConstParam cp",
                                                             m_constParam.object);
        Place<CASCaptureStringProxy, ICaptureString>("Tv::String s", m_string.object);
        Place<CASConstCaptureStringProxy, IConstCaptureString>("Tv::ConstString cs",
                                                               m_constString.object);
        Place<CASCaptureCurveProxy, ICaptureCurve>("Tv::Curve c", m_curve.object);
        Place<CASConstCaptureCurveProxy, IConstCaptureCurve>("Tv::ConstCurve cc",
                                                             m_constCurve.object);
        Place<CASCaptureSurfaceProxy, ICaptureSurface>("Tv::Surface sf", m_surface.object);
        // Property proxies take the whole dynamic object and not one interface, because they need
        // the property and, where it is exposed, its serializer too.
        Place<CASCaptureCustomPropertyProxy, Runtime::IDynamicObject>("Tv::Property prop",
                                                                      m_property.object);
        Place<CASCaptureCustomPropertyProxy, Runtime::IDynamicObject>("Tv::Property other",
                                                                      m_otherProperty.object);
        Place<CASCaptureCustomPropertyProxy, Runtime::IDynamicObject>("Tv::Property plain",
                                                                      m_plainProperty.object);
        void* block = CASObjectsHolder::AllocateBlock(sizeof(SWatchedProxy));
        m_holder->AddBlock(block);
        // Shares the holder with the other globals, so its flag tells when the holder ends its
        // blocks, whichever proxy a script still has a handle to.
        new (block) SWatchedProxy(m_holder, &m_destroyed);
        m_engine->RegisterGlobalProperty("Tv::Object o", block);
        PlaceGroupActionEventAndCollection();
        // Registers the address of the member, so a script's assignment to fuzzed writes m_fuzzed
        // itself. The engine does not release handles kept in application memory, so the fixture
        // owns the reference found there.
        m_engine->RegisterGlobalProperty("dictionary@ fuzzed", &m_fuzzed);
        m_engine->RegisterGlobalProperty("int fuzzResult", &m_fuzzResult);

        ASSERT_TRUE(m_wrapper.AddScriptCode(
            "globals", "Tv::Param@ kept; int hits = 0; void Count() { hits++; }", nullptr, 0));
        // An ASSERT inside Build returns from Build alone; this wrapper makes its failure stop
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(Build());
    }
    // The dictionary goes first, while its engine still exists. Proxies are then invalidated, so
    // that code run during shutdown cannot reach the model. The holder is released after Shutdown
    // because script handles and registered globals point into its blocks until then. The null
    // checks cover a SetUp that stopped early and the test that has already given its holder up.
    void TearDown() override {
        if (m_fuzzed)
            m_fuzzed->Release();
        m_fuzzed = nullptr;
        if (m_holder)
            m_holder->InvalidateAll();
        m_wrapper.Shutdown();
        if (m_holder)
            m_holder->Release();
    }

    // Builds the proxy of the object's kind in a zeroed block and names it to scripts.
    template <class TProxy, class TInterface>
    void Place(const char* declaration, Runtime::IDynamicObject& object) {
        // The block is sized from the kind that the object's interfaces show, not from TProxy; the
        // check of proxy->kind below ties the two together.
        const int kind = GetASObjectKind(&object);
        void* block = CASObjectsHolder::AllocateBlock(GetASProxySize(kind));
        m_holder->AddBlock(block);
        TInterface* model;
        // Property proxies get the dynamic object itself; the other proxies get the one interface
        // they work on, looked up in that object.
        if constexpr (std::is_same_v<TInterface, Runtime::IDynamicObject>)
            model = &object;
        else
            model = Runtime::QueryInterface<TInterface>(object);
        auto* proxy = new (block) TProxy(m_holder, model);
        // The size came from the model's kind and the constructor from TProxy, so a difference
        // here means that declaration, proxy and model do not belong together.
        ASSERT_EQ(proxy->kind, kind) << declaration;
        ASSERT_GE(m_engine->RegisterGlobalProperty(declaration, block), 0) << declaration;
    }

    // A group of p and derived, an action that fires an event, the event, and a collection of
    // two parameters whose second element is not built.
    void PlaceGroupActionEventAndCollection() {
        // The names a and b are what scripts read back with getKeys; the entries are the same
        // dynamic objects that stand behind the globals p and derived.
        m_group.group.AddObject("a", &m_param.object);
        m_group.group.AddObject("b", &m_derived.object);
        // Allocates, constructs through make and registers, then hands the typed proxy back for
        // further setting up. The check is an EXPECT because an ASSERT needs a void function and
        // this one returns a value.
        const auto place = [this](std::size_t size, const char* declaration, auto make) {
            void* block = CASObjectsHolder::AllocateBlock(size);
            m_holder->AddBlock(block);
            auto* proxy = make(block);
            EXPECT_GE(m_engine->RegisterGlobalProperty(declaration, block), 0) << declaration;
            return proxy;
        };
        place(sizeof(CASObjectsGroupProxy), "Tv::Group grp", [this](void* block) {
            auto* group = new (block) CASObjectsGroupProxy(m_holder, &m_group.object, nullptr);
            // Has to be set before getKeys is called, as it is the type of the array that the
            // proxy returns.
            group->stringArrayType = m_engine->GetTypeInfoByDecl("array<string>");
            return group;
        });
        place(sizeof(CASConstActionProxy), "Tv::Action act",
              [this](void* block) { return new (block) CASConstActionProxy(m_holder, &m_action); });
        place(sizeof(CASEventProviderProxy), "Tv::Event ev", [this](void* block) {
            return new (block) CASEventProviderProxy(m_holder, &m_wrapper, &m_target.event);
        });
        auto* list = place(sizeof(CASCollectionProxy), "Tv::_Elements list", [this](void* block) {
            return new (block) CASCollectionProxy(m_holder, &m_collection, 1, nullptr, nullptr);
        });
        // Makes room for two elements, of which only index 0 is filled below. That gives scripts
        // three cases: list[0] works, list[1] raises "Uninitialized element at Index" and list[2]
        // raises "Index out of bounds".
        list->Resize(2);
        // An element has a holder of its own, and its proxy is tied to that one and not to
        // m_holder.
        CASObjectsHolder* element = list->GetElementHolder(0);
        void* root = CASObjectsHolder::AllocateBlock(sizeof(CASCaptureParamProxy));
        element->AddBlock(root);
        new (root) CASCaptureParamProxy(element, &m_elementParam.value);
        // Names the block that indexing the list yields. The element is marked initialized last,
        // when its proxy is complete.
        element->SetRoot(root);
        element->SetInitialized();
    }

    // Builds the code added: builds are not the subject here, so a loaded machine gets all the
    // time it needs, and a build that fails says why.
    void Build() {
        // A log of its own keeps build messages out of m_log, which several tests expect to be
        // empty at their end.
        CRecordingLog log;
        const CUnhurriedInheritedDeadline unhurried(m_wrapper);
        const bool built = m_wrapper.Build(&log);
        std::string said;
        for (const auto& line : log.lines)
            said += line.text + "\n";
        ASSERT_TRUE(built) << said;
    }

    // Runs a script body that returns a string; ' stands for " in the tables' scripts.
    std::string Run(std::string body) {
        // Replaces every apostrophe, so a body passed to Run cannot contain one as text. Code
        // given to AddScriptCode or CompileScript does not pass here and writes its quotes
        // escaped.
        std::replace(body.begin(), body.end(), '\'', '"');
        return Evaluate(m_wrapper, body.c_str(), &m_log);
    }

    // The start values turn up in the expected results: 1 for p and cp, 3 for derived, 6 for the
    // list element. The models are declared before m_wrapper, so they are destroyed after the
    // engine whose globals lead to them.
    SModelParam m_param{1.0};
    SModelParam m_derived{3.0};
    SModelParam m_constParam{1.0, false};
    SModelString m_string;
    SModelString m_constString{false};
    SModelCurve m_curve;
    SModelCurve m_constCurve{false};
    SModelSurface m_surface;
    SModelProperty m_property{true};
    SModelProperty m_otherProperty{true};
    SModelProperty m_plainProperty{false};
    SModelGroup m_group;
    SModelParam m_elementParam{6.0};
    // Declared before the action that keeps its address, so it outlives the action.
    SNotifyingTarget m_target;
    CAction m_action{&m_target, false};
    SProxiesTestCollection m_collection;
    bool m_destroyed = false;
    // Declared before the engine wrapper: if SetUp stops while the log is attached, the log still
    // exists when the wrapper is destroyed.
    CRecordingLog m_log;
    CGenericCallsEngine m_wrapper;
    AngelScript::asIScriptEngine* m_engine = nullptr;
    CASObjectsHolder* m_holder = nullptr;
    // Written by scripts through the global fuzzed; holds one reference when not null.
    AngelScript::CScriptDictionary* m_fuzzed = nullptr;
    // Written by scripts through the global of the same name. The dictionary test presets it to
    // -1, so that a script that never assigned it can be told from one that stored 0 or 1.
    int m_fuzzResult = 0;
    int m_classes = 0;
};

// Each TEST_P runs twice, with false for native and true for generic calls, and the name generator
// puts the word in place of an index. Tests that gain nothing from the second run skip it.
INSTANTIATE_TEST_SUITE_P(Conventions, ASModelProxiesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Generic" : "Native"; });

// The script is the body of a function that returns a string, and result is that string.
struct SScriptCase {
    const char* script;
    const char* result;
};

TEST_P(ASModelProxiesTest, ValueOperatorsRunFromScripts) {
    m_constCurve.value.SetValue(Math::CConstantFunction(0.5));
    m_surface.value.SetValue(Math::CConstantBinaryFunction(0.25));
    // The cases share one model and run in order, so a case that depends on a value sets it first.
    // The first relies on p being 1: p++ yields the parameter after the step, hence 2 and not 1.
    // The fourth goes 4, 3, 6, 2, 1. In the fifth p is 3.5, which gives 4.5, 2.5, 7 and 1.75
    // without changing p.
    const SScriptCase cases[] = {
        {"return '' + double(p++);", "2"},
        {"p = 1; return '' + (p++ + 0) + ',' + double(p);", "2,2"},
        {"p = true; double t = p; p = false; return t + ',' + double(p);", "1,0"},
        {"p = 4; p -= 1; p *= 2; p /= 3; p--; return '' + double(p);", "1"},
        {"p = 1; p += 2.5; return '' + (p + 1) + ',' + (p - 1) + ',' + (p * 2) + ',' + (p / 2);",
         "4.5,2.5,7,1.75"},
        {"return '' + (cp / 0.0);", "inf"},
        {"p = 1; p /= 0.0; return '' + double(p);", "inf"},
        {"double x = cp; return '' + (x + cp * 3);", "4"},
        {"string v = s; s += 'a'; return '[' + v + '][' + string(s) + ']';", "[][a]"},
        {"s = 'x'; s += cs; s = s + 'y'; return s + cs;", "xy"},
        {"s = 'q'; return string(s + s);", "qq"},
        {"return '' + c(3.5) + ',' + cc(2) + ',' + sf(1, 2);", "3.5,0.5,0.25"},
        {"c = cc; return '' + c(9);", "0.5"},
        {"Tv::Param@ a = derived; Tv::ConstParam@ b = derived; Tv::Object@ o2 = derived;"
         "a += 1; return '' + (a is b) + (b is o2) + double(b);",
         "truetrue4"},
        {"p = 4; Tv::Object@ x = cp; Tv::ConstParam@ y = p; return '' + (x is null) + double(y);",
         "false4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), c.result);
    }
    // The streamed text is evaluated only if the check fails, so front() is not called on an empty
    // log.
    EXPECT_TRUE(m_log.lines.empty()) << m_log.lines.front().text;
    // The sum s + s made a new string and left the model with the q assigned before it.
    EXPECT_EQ(m_string.value.GetValue(), std::string("q"));
}

// The operations of groups, actions, events and collections, in both conventions (the group has
// no application engine here: its members have no script objects and add finds no object).
TEST_P(ASModelProxiesTest, GroupActionEventAndCollectionOperationsRunFromScripts) {
    // Callbacks are kept once per registration: two += of Count make the first act() add 2, one -=
    // leaves one, so the second adds 1, and the last adds nothing, which gives 3. The index
    // 4294967295 is the largest 32-bit unsigned value and would be -1 if taken as signed, so it
    // must be refused like any other index past the end.
    const SScriptCase cases[] = {
        {"array<string>@ k = grp.getKeys(); k.sortAsc(); return join(k, ',');", "a,b"},
        {"return '' + (grp['a'] is null) + grp.add('a', 'z');", "truefalse"},
        {"grp.remove('b'); return '' + grp.getKeys().length() + grp.getKeys()[0];", "1a"},
        {"dictionary d; return '' + grp.SaveTo(d) + grp.LoadFrom(d);", "falsefalse"},
        {"act(); act(); return '';", ""},
        {"hits = 0; ev += Count; ev += Count; act(); ev -= Count; act(); ev -= Count; act();"
         "return '' + hits;",
         "3"},
        {"const Tv::_Elements@ c = list; return '' + double(list[0]) + double(c[0]);", "66"},
        {"try { list[1] = 1; return 'no'; } catch { return getExceptionInfo(); }",
         "Uninitialized element at Index"},
        {"try { list[2] = 1; return 'no'; } catch { return getExceptionInfo(); }",
         "Index out of bounds"},
        {"try { list[4294967295] = 1; return 'no'; } catch { return getExceptionInfo(); }",
         "Index out of bounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), c.result);
    }
    // Two runs from the case that only acts and three from the event case.
    EXPECT_EQ(m_target.runs, 5);
    // The script's remove reached the model's own dictionary, not just a list of keys held by the
    // proxy.
    EXPECT_EQ(m_group.group.GetObjects().GetObject("b"), nullptr);
}

TEST_P(ASModelProxiesTest, PropertiesCopyCurvesAndOtherPropertiesAndTravelThroughDictionaries) {
    m_constCurve.value.SetValue(Math::CConstantFunction(0.5));
    EXPECT_EQ(Run("prop = cc; other = prop; return '';"), "");
    // Changing the source after the assignments shows that both properties hold copies: they must
    // still evaluate to 0.5 and not 7.
    m_constCurve.value.SetValue(Math::CConstantFunction(7));
    ASSERT_NE(HeldFunction(m_property.value.GetValue()), nullptr);
    EXPECT_EQ(HeldFunction(m_property.value.GetValue())->Evaluate(1), 0.5);
    ASSERT_NE(HeldFunction(m_otherProperty.value.GetValue()), nullptr);
    EXPECT_EQ(HeldFunction(m_otherProperty.value.GetValue())->Evaluate(1), 0.5);

    // The third case saves prop at 0.5, lets prop take 7 from cc and only then loads other. The
    // last uses the property without a serializer: both calls return false and the dictionary
    // stays empty.
    const SScriptCase cases[] = {
        // A complete read of a dictionary without the value's record fails.
        {"dictionary d; return '' + other.LoadFrom(d);", "false"},
        {"dictionary d; bool ok = prop.SaveTo(d); return '' + ok + d.exists('type');", "truetrue"},
        {"dictionary d; prop.SaveTo(d); prop = cc; bool ok = other.LoadFrom(d);"
         "return '' + ok;",
         "true"},
        {"dictionary d; return '' + plain.SaveTo(d) + d.getSize() + plain.LoadFrom(d);",
         "false0false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), c.result);
    }
    EXPECT_TRUE(m_log.lines.empty()) << m_log.lines.front().text;
    ASSERT_NE(HeldFunction(m_otherProperty.value.GetValue()), nullptr);
    // Had the dictionary referred to the live property instead of the saved value, other would now
    // give 7.
    EXPECT_EQ(HeldFunction(m_otherProperty.value.GetValue())->Evaluate(1), 0.5);
    ASSERT_NE(HeldFunction(m_property.value.GetValue()), nullptr);
    EXPECT_EQ(HeldFunction(m_property.value.GetValue())->Evaluate(1), 7);
}

TEST_P(ASModelProxiesTest, DeadProxiesRaiseAndTouchNoModelWhileHandlesKeepTheHolder) {
    m_string.value.SetValue("before");
    m_constCurve.value.SetValue(Math::CConstantFunction(0.5));
    // The address serves as identity: the same address afterwards means that no new function was
    // put in.
    const Math::IFunction* curveBefore = &m_curve.value.GetValue();
    // Gives the script a handle to p, and with it a share in the holder, which keeps the blocks
    // alive after the invalidation.
    ASSERT_EQ(Run("@kept = p; return '';"), "");
    // Marks the proxies dead but leaves their memory in place, so the scripts below reach a proxy
    // that can raise instead of freed memory.
    m_holder->InvalidateAll();

    const SScriptCase cases[] = {
        {"try { kept = 2; return 'no'; } catch { return getExceptionInfo(); }",
         "Dead object access"},
        {"try { double x = cp + 1; return 'no'; } catch { return getExceptionInfo(); }",
         "Dead object access"},
        {"try { return '' + cc(1); } catch { return getExceptionInfo(); }", "Dead object access"},
        {"dictionary d; try { return '' + prop.SaveTo(d); } catch { return getExceptionInfo(); }",
         "Dead object access"},
        {"dictionary d; try { return '' + prop.LoadFrom(d); } catch { return getExceptionInfo(); }",
         "Dead object access"},
        {"try { prop = cc; return 'no'; } catch { return getExceptionInfo(); }",
         "Dead object access"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), c.result);
    }
    // Without a try block the exception ends the run, which Run reports as "<failed>", and the
    // message goes to the log.
    EXPECT_EQ(Run("kept = 5; return 'no';"), "<failed>");
    ASSERT_FALSE(m_log.lines.empty());
    EXPECT_NE(m_log.lines.back().text.find("Exception: Dead object access"), std::string::npos);
    // Neither kept = 2 nor kept = 5 got through to the parameter.
    EXPECT_EQ(m_param.value.GetValue(), 1.0);
    EXPECT_EQ(m_string.value.GetValue(), std::string("before"));
    EXPECT_EQ(&m_curve.value.GetValue(), curveBefore);

    // The owner lets go; the script's handle keeps every block until it goes too.
    m_holder->Release();
    // Cleared so that TearDown does not invalidate or release the holder a second time.
    m_holder = nullptr;
    EXPECT_FALSE(m_destroyed);
    // The handle was to p, yet the flag belongs to the proxy o: dropping the last handle ends the
    // whole holder and all the blocks in it.
    EXPECT_EQ(Run("@kept = null; return '';"), "");
    EXPECT_TRUE(m_destroyed);
}

// Natively called on a live target with dead sources: the reads fall back, the writes happen.
TEST_P(ASModelProxiesTest, DeadSourcesGiveFallbacksToLiveTargets) {
    // A second holder lets the test invalidate its two sources without touching the globals of the
    // fixture.
    CASObjectsHolder* other = new CASObjectsHolder(2);
    auto* deadString = new (CASObjectsHolder::AllocateBlock(sizeof(CASConstCaptureStringProxy)))
        CASConstCaptureStringProxy(other, &m_constString.value);
    other->AddBlock(deadString);
    auto* deadCurve = new (CASObjectsHolder::AllocateBlock(sizeof(CASConstCaptureCurveProxy)))
        CASConstCaptureCurveProxy(other, &m_constCurve.value);
    other->AddBlock(deadCurve);
    // Invalidation reaches the proxies added so far. The two targets are added to the same holder
    // afterwards and stay live.
    other->InvalidateAll();
    auto* liveString = new (CASObjectsHolder::AllocateBlock(sizeof(CASCaptureStringProxy)))
        CASCaptureStringProxy(other, &m_string.value);
    other->AddBlock(liveString);
    auto* liveCurve = new (CASObjectsHolder::AllocateBlock(sizeof(CASCaptureCurveProxy)))
        CASCaptureCurveProxy(other, &m_curve.value);
    other->AddBlock(liveCurve);

    m_string.value.SetValue("before");
    const Math::IFunction* curveBefore = &m_curve.value.GetValue();
    // The dead string reads as empty text, which is then written over "before". A dead curve has
    // no function to give, so the live curve keeps the one it had, and calling the dead curve
    // yields 0.
    liveString->Assign(*deadString);
    liveCurve->Assign(*deadCurve);
    EXPECT_EQ(m_string.value.GetValue(), std::string(""));
    EXPECT_EQ(&m_curve.value.GetValue(), curveBefore);
    EXPECT_EQ(deadCurve->Call(2), 0.0);
    other->Release();
}

TEST_P(ASModelProxiesTest, ProxiesRefuseOtherThreads) {
    std::string result;
    // The run itself works on the worker; it is the proxy that refuses, with an exception the
    // script can catch.
    std::thread worker([&] {
        result = Run("try { p = 5; return 'no'; } catch { return getExceptionInfo(); }");
        // Frees what AngelScript keeps per thread, so it has to be called on the worker itself and
        // before it ends.
        AngelScript::asThreadCleanup();
    });
    worker.join();
    EXPECT_EQ(result, "Object used on another thread");
    EXPECT_EQ(m_param.value.GetValue(), 1.0);
    // The refusal is not lasting: the same statement works on the fixture's own thread.
    EXPECT_EQ(Run("p = 5; return '' + double(p);"), "5");
}

TEST_P(ASModelProxiesTest, ProxiesRefuseScriptThreads) {
    ASSERT_TRUE(
        m_wrapper.AddScriptCode("thread",
                                "void UseParam() { try { p = 5; Thread::Send(any(\"no\")); }"
                                " catch { Thread::Send(any(getExceptionInfo())); } }",
                                nullptr, 0));
    // The added section takes part only after another build.
    ASSERT_NO_FATAL_FAILURE(Build());
    // The script thread sends back the text of the exception it caught, and the expected string
    // joins that text with the value of wait().
    EXPECT_EQ(Run("Thread@ t = Thread::CreateThread(UseParam); t.run(); string s;"
                  " t.receive().retrieve(s); return s + ',' + t.wait();"),
              "Object used on another thread,1");
    EXPECT_EQ(m_param.value.GetValue(), 1.0);
}

TEST(ASModelTypes, KindsNamesSizesAndNullEngines) {
    SModelParam param{0.0};
    Runtime::CDynamicObject nothing;
    SModelParam constParam{0.0, false};
    SModelProperty property{false};
    // An object with both interfaces counts as the writable kind. One with no known interface,
    // like a null pointer, falls back to the plain object kind.
    EXPECT_EQ(GetASObjectKind(&param.object), kASParam);
    EXPECT_EQ(GetASObjectKind(&constParam.object), kASConstParam);
    EXPECT_EQ(GetASObjectKind(&property.object), kASProperty);
    EXPECT_EQ(GetASObjectKind(&nothing), kASObject);
    EXPECT_EQ(GetASObjectKind(nullptr), kASObject);
    EXPECT_STREQ(GetASObjectTypeName(kASConstString), "ConstString");
    EXPECT_STREQ(GetASObjectTypeName(kASEvent), "Event");
    // Numbers outside the known kinds, here 99 and -1, get the name and size of the plain object
    // proxy instead of an error.
    EXPECT_STREQ(GetASObjectTypeName(99), "Object");
    EXPECT_EQ(GetASProxySize(kASParam), static_cast<int>(sizeof(CASCaptureParamProxy)));
    EXPECT_EQ(GetASProxySize(-1), static_cast<int>(sizeof(CASProxyBase)));
    // A null engine is refused with false before anything is registered.
    EXPECT_FALSE(RegisterASParamType(nullptr, nullptr, "Tv"));
    EXPECT_FALSE(RegisterASCollectionType(nullptr, "C", "Tv::Param", "Tv"));
}

// A group whose names change once they have been read (as a script destructor that the collector
// runs would change them): every reading after an iterator's first sees the other names.
struct SShiftingGroup : CObjectsGroup {
    struct SNames : Runtime::CDynamicObjectsDictionary {
        struct SIterator : Containers::IConstValueIterator<const char*> {
            explicit SIterator(const SNames& names)
                : owner(names) {}
            // Measures against the list in force at the moment, with >= because that list may be
            // shorter than the position already reached.
            bool IsEnd() const override { return at >= Current().size(); }
            void GoToEnd() override { at = Current().size(); }
            void First() override {
                // Starting over is what switches the lists: the first First() shows before, the
                // second and later ones show after. The count belongs to the iterator, so a new
                // iterator starts with before again.
                ++readings;
                at = 0;
            }
            void Next() override { ++at; }
            // Points into a string of the owner, so it stays valid as long as the owner's lists
            // are left alone.
            const char* GetValue() const override { return Current()[at].c_str(); }
            const std::vector<std::string>& Current() const {
                return readings > 1 ? owner.after : owner.before;
            }
            const SNames& owner;
            std::size_t at = 0;
            int readings = 0;
        };
        Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override {
            return new SIterator(*this);
        }
        std::vector<std::string> before;
        std::vector<std::string> after;
    };
    Runtime::IConstDynamicObjectsDictionary& GetObjects() override { return names; }
    const Runtime::IConstDynamicObjectsDictionary& GetObjects() const override { return names; }
    SNames names;
};

// The keys of a group whose names change while they are read: the keys it had at one moment,
// every one of them filled, never a mix of the two nor more than the group holds.
TEST_P(ASModelProxiesTest, GroupKeysAreTheNamesOfOneMoment) {
    if (GetParam())
        GTEST_SKIP() << "a native call in both conventions";
    using Names = std::vector<std::string>;
    // The first case catches a reader that counts in one pass and copies in the next: it would
    // count 2 from {b, c}, then read {a, b}, which equals neither list. In the third, a count of 3
    // followed by a reading of {c} would leave two keys unfilled.
    const struct {
        const char* name;
        Names before;
        Names after;
    } cases[] = {
        {"gains a key ahead of the others", {"b", "c"}, {"a", "b", "c"}},
        {"gains keys", {"a"}, {"a", "b", "c", "d"}},
        {"loses keys", {"a", "b", "c"}, {"c"}},
        {"emptied", {"a", "b"}, {}},
        {"filled", {}, {"a", "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SShiftingGroup shifting;
        shifting.names.before = c.before;
        shifting.names.after = c.after;
        Runtime::CDynamicObject object;
        // Only the const interface is exposed, which is enough for the const group proxy that
        // reads the keys.
        Expose<IConstObjectsGroup>(object, &shifting);
        void* block = CASObjectsHolder::AllocateBlock(sizeof(CASConstObjectsGroupProxy));
        m_holder->AddBlock(block);
        auto* proxy = new (block) CASConstObjectsGroupProxy(m_holder, &object, nullptr);
        proxy->stringArrayType = m_engine->GetTypeInfoByDecl("array<string>");
        AngelScript::CScriptArray* keys = proxy->GetKeys();
        // The block stays with m_holder until teardown, while the group and its object end with
        // this round of the loop. Invalidating the proxy now keeps it from reaching them later.
        proxy->Invalidate();
        ASSERT_NE(keys, nullptr);
        Names read;
        for (AngelScript::asUINT i = 0; i < keys->GetSize(); ++i)
            read.push_back(*static_cast<const std::string*>(keys->At(i)));
        // GetKeys returns the array with a reference for the caller, given back here once the
        // names are copied out.
        keys->Release();
        EXPECT_TRUE(read == c.before || read == c.after) << ::testing::PrintToString(read);
    }
}

// Dictionaries mangled between a save and a load (entries dropped, retyped, nested, made to hold
// themselves, metadata of every type), read back into a property that holds nested typed records:
// every read ends with a result and leaves the property a valid value.
TEST_P(ASModelProxiesTest, MutatedDictionariesReadIntoPropertiesSafely) {
    if (GetParam())
        GTEST_SKIP() << "the streams are the same in both conventions";
    // Builds a function of two levels: the outer one holds the constant 3 and a composition
    // holding the constant 2. Its saved form therefore has records inside records for the
    // mutations to hit. SetFunction takes the functions over, hence the release of inner.
    auto inner = std::make_unique<Math::CFunctionsComposition>(1, 1);
    inner->SetFunction(0, new Math::CConstantFunction(2));
    Math::CFunctionsComposition outer(2, 1);
    outer.SetFunction(0, new Math::CConstantFunction(3));
    outer.SetFunction(1, inner.release());
    m_property.value.SetValue(CFunctionPropertyValue(&outer));

    const int dictionaryTypeId = m_engine->GetTypeIdByDecl("dictionary@");
    const int stringTypeId = m_engine->GetTypeIdByDecl("string");
    // Both scripts are compiled once and executed in each round. Saving starts with a new
    // dictionary, so mutations do not pile up from round to round.
    std::unique_ptr<AngelScriptEngine::IASScript> save(m_wrapper.CompileScript(
        "@fuzzed = dictionary(); prop.SaveTo(fuzzed);", nullptr, nullptr, 0));
    std::unique_ptr<AngelScriptEngine::IASScript> load(m_wrapper.CompileScript(
        "fuzzResult = other.LoadFrom(fuzzed) ? 1 : 0;", nullptr, nullptr, 0));
    ASSERT_TRUE(save && load);

    Testing::CMutator mutator;
    // Gives a number from 0 to count - 1, or 0 for a count of 0 or less; the unsigned remainder
    // cannot be negative.
    auto pick = [&](int count) {
        return count > 0 ? static_cast<int>(mutator.GetRandom()() % static_cast<unsigned>(count))
                         : 0;
    };
    int loaded = 0;
    Testing::CFuzzBudget budget(Testing::CFuzzBudget::kMaxCases, std::chrono::milliseconds(1500));
    while (budget.Next()) {
        ASSERT_TRUE(save->Execute(nullptr));
        ASSERT_NE(m_fuzzed, nullptr);
        // One to four mutations, each applied to what the earlier ones left.
        for (int step = pick(4) + 1; step > 0; --step) {
            // The dictionaries reachable from the saved one, each once.
            std::vector<AngelScript::CScriptDictionary*> all{m_fuzzed};
            for (std::size_t i = 0; i < all.size() && all.size() < 64; ++i)
                for (auto it = all[i]->begin(); it != all[i]->end(); ++it) {
                    AngelScript::CScriptDictionary* nested = nullptr;
                    if (it.GetTypeId() == dictionaryTypeId &&
                        it.GetValue(&nested, dictionaryTypeId) && nested) {
                        if (std::find(all.begin(), all.end(), nested) == all.end())
                            all.push_back(nested);
                        // Reading a handle out of the dictionary added a reference, which is given
                        // back whether or not the dictionary was new.
                        nested->Release();
                    }
                }
            AngelScript::CScriptDictionary* target = all[pick(static_cast<int>(all.size()))];
            std::vector<std::string> keys;
            for (auto it = target->begin(); it != target->end(); ++it)
                keys.push_back(it.GetKey());
            // An emptied dictionary has no key to pick, so the mutation adds an entry called x.
            const std::string key = keys.empty() ? "x" : keys[pick(static_cast<int>(keys.size()))];
            std::string text = pick(2) ? "QUJD" : "abc";
            switch (pick(8)) {
            case 0:
                target->Delete(key);
                break;
            case 1:
                target->Set(key, 3.5);
                break;
            case 2:
                // Stores -1, 0 or 1.
                target->Set(key, AngelScript::asINT64(pick(3) - 1));
                break;
            case 3:
                target->Set(key, &text, stringTypeId);
                break;
            case 4: {
                AngelScript::CScriptDictionary* null = nullptr;
                // For a handle type the dictionary expects the address of the handle, so a null
                // handle is passed as the address of a null pointer.
                target->Set(key, &null, dictionaryTypeId);
                break;
            }
            case 5: { // nested one level deeper
                AngelScript::CScriptDictionary* wrapper =
                    AngelScript::CScriptDictionary::Create(m_engine);
                const AngelScript::CScriptDictValue* value = (*target)[key];
                // A type id of 0 marks an entry without a value, which is not copied. The copy
                // comes before the next Set, because the address points into the entry that Set
                // overwrites.
                if (value && value->GetTypeId())
                    wrapper->Set(key, const_cast<void*>(value->GetAddressOfValue()),
                                 value->GetTypeId());
                target->Set(key, &wrapper, dictionaryTypeId);
                // Storing the handle added a reference for the target, so the one from Create is
                // dropped.
                wrapper->Release();
                break;
            }
            case 6: { // holding itself or the outermost dictionary
                AngelScript::CScriptDictionary* held = pick(2) ? target : m_fuzzed;
                // Makes a reference cycle: the reader must not follow it without end, and counting
                // references alone cannot free it.
                target->Set(key, &held, dictionaryTypeId);
                break;
            }
            default: { // metadata of every type
                AngelScript::CScriptDictionary* metadata =
                    AngelScript::CScriptDictionary::Create(m_engine);
                metadata->Set("persistent", &text, stringTypeId);
                metadata->Set("number", 2.0);
                // The metadata holds itself, so after the Release below it still has its own
                // reference and the one of the target.
                metadata->Set("self", &metadata, dictionaryTypeId);
                target->Set("[@METADATA]", &metadata, dictionaryTypeId);
                metadata->Release();
                break;
            }
            }
        }
        m_fuzzResult = -1;
        // A mangled dictionary may be refused with false, but an exception that ends the script
        // fails the test; the streamed number tells in which round.
        ASSERT_TRUE(load->Execute(&m_log)) << budget.GetCount();
        ASSERT_TRUE(m_fuzzResult == 0 || m_fuzzResult == 1);
        loaded += m_fuzzResult;
        const IDynamicPropertyValue& value = m_otherProperty.value.GetValue();
        // Runs after refused loads as well: whatever function the property holds must still be
        // able to evaluate.
        if (const Math::IFunction* function = HeldFunction(value))
            (void)function->Evaluate(0.5);
        // Collects the dictionaries that hold themselves, which would otherwise gather over the
        // rounds.
        if (budget.GetCount() % 64 == 0)
            m_wrapper.CollectGarbage();
    }
    // At least one mangled dictionary must have loaded, or the rounds would have tested refusals
    // alone.
    EXPECT_GT(loaded, 0);
    EXPECT_TRUE(m_log.lines.empty()) << m_log.lines.front().text;
    // Lets the script drop the last dictionary, which also leaves m_fuzzed null for TearDown.
    ASSERT_TRUE(m_wrapper.Exec("@fuzzed = null;"));
}

// A curve's copy, and a property's copy of a curve, are weighed before they are made (their size
// is the skin's, not the script's): past the budget "Out of memory" and the target keeps its
// value; once made, the copy is counted to the skin.
TEST_P(ASModelProxiesTest, CurveCopiesAreWeighedBeforeTheyAreMade) {
    if (GetParam())
        GTEST_SKIP() << "a native call in both conventions";
    constexpr int kTerms = 30000;
    Math::CFunctionsComposition large(kTerms, 1);
    for (int i = 0; i < kTerms; ++i)
        large.SetFunction(i, new Math::CConstantFunction(i));
    m_constCurve.value.SetValue(large);
    const long long weight = ModelFunctionBytes(m_constCurve.value.GetValue());
    // Take fills the heap in steps of 1 MiB until one is refused, so less than about one step
    // stays free. A copy of more than 2 MiB then surely does not fit.
    ASSERT_GT(weight, 2ll << 20);
    ASSERT_TRUE(m_wrapper.AddScriptCode(
        "taken",
        "array<array<int8>@> g_taken;"
        "void Take() { try { while (true) g_taken.insertLast(array<int8>(1 << 20)); } catch {} }",
        nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(Build());
    AngelScriptEngine::SScriptLimits limits;
    limits.heapBudgetBytes = 32ll << 20;
    limits.engineHeapBudgetBytes = 32ll << 20;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    m_wrapper.SetScriptLimits(limits);

    const Math::IFunction* curveBefore = &m_curve.value.GetValue();
    // Both ways of copying a curve are tried, each on a heap that Take has just filled.
    for (const char* copy : {"c = cc;", "prop = cc;"}) {
        SCOPED_TRACE(copy);
        // The arrays are dropped before the return, so the next copy and the check of what is held
        // start with room again.
        EXPECT_EQ(Run(std::string("Take(); string r = 'copied'; try { ") + copy +
                      " } catch { r = getExceptionInfo(); } g_taken.resize(0); return r;"),
                  "Out of memory");
        // A refused copy must not have swapped the curve's function or given the property one.
        EXPECT_EQ(&m_curve.value.GetValue(), curveBefore);
        EXPECT_EQ(HeldFunction(m_property.value.GetValue()), nullptr);
        EXPECT_LE(m_wrapper.GetEngineHeap()->Held(), limits.engineHeapBudgetBytes);
    }
    const long long before = m_wrapper.GetEngineHeap()->Held();
    EXPECT_EQ(Run("c = cc; prop = cc; return 'copied';"), "copied");
    EXPECT_NE(&m_curve.value.GetValue(), curveBefore);
    EXPECT_NE(HeldFunction(m_property.value.GetValue()), nullptr);
    // Two copies should add about twice the weight. Asking for one and a half leaves some slack,
    // yet fails if only one of the two were counted.
    EXPECT_GE(m_wrapper.GetEngineHeap()->Held() - before, weight + weight / 2);
    EXPECT_TRUE(m_log.lines.empty()) << m_log.lines.front().text;
}

// A run that fills what is left of the skin's budget with weighed registrations is refused with
// "Out of memory", which it catches, wherever the budget ends between two of them: the refusal
// leaves room for the blocks that raising and catching it take, before the guard looks.
TEST_P(ASModelProxiesTest, ARefusalLeavesRoomToCatchIt) {
    if (GetParam())
        GTEST_SKIP() << "a native call in both conventions";
    ASSERT_TRUE(m_wrapper.AddScriptCode("tick", "void Tick() {}", nullptr, 0));
    ASSERT_NO_FATAL_FAILURE(Build());
    // Writes 1 for the expected exception and 2 for another one. The script reports through an
    // integer, so no result string is needed when the heap is almost full.
    std::unique_ptr<AngelScriptEngine::IASScript> fill(
        m_wrapper.CompileScript("fuzzResult = 0; try { while (true) ev += Tick; } catch {"
                                " fuzzResult = getExceptionInfo() == \"Out of memory\" ? 1 : 2; }",
                                nullptr, nullptr, 0));
    ASSERT_TRUE(fill);
    // The run's own context is made by a first run.
    ASSERT_TRUE(m_wrapper.Exec("fuzzResult = 0;"));
    AngelScriptEngine::SScriptLimits limits;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    // Moves the end of the budget through eight positions, 0 to 56 bytes in steps of 8, so that it
    // falls at different places between two registrations.
    for (long long offset = 0; offset < 64; offset += 8) {
        SCOPED_TRACE(offset);
        // Worked out anew each time, because the callbacks added by the earlier rounds stay
        // registered and raise what is held. Each round thus has 256 KiB and the offset left to
        // fill.
        limits.engineHeapBudgetBytes = m_wrapper.GetEngineHeap()->Held() + (256ll << 10) + offset;
        m_wrapper.SetScriptLimits(limits);
        // True means that the script caught the refusal and ran to its end.
        EXPECT_TRUE(fill->Execute(&m_log));
        EXPECT_EQ(m_fuzzResult, 1);
        EXPECT_LE(m_wrapper.GetEngineHeap()->Held(), limits.engineHeapBudgetBytes);
    }
    EXPECT_TRUE(m_log.lines.empty()) << m_log.lines.front().text;
}

// The model's script types walked with large arguments, with the skin's budget free and taken
// (ModelTypesWalk.h); an event's callbacks count too.
TEST_P(ASModelProxiesTest, ModelTypesWithLargeArgumentsEndInTimeAndCountWhatTheyKeep) {
    m_log.lines.clear();
    // Every kind's methods are walked.
    EXPECT_GE(Walks::WalkModelTypesWithLargeArguments(m_wrapper), 30u);
    AngelScriptEngine::SScriptLimits limits;
    limits.heapBudgetBytes = 64ll << 20;
    limits.engineHeapBudgetBytes = 64ll << 20;
    // Reads the amount afresh at each call, since the budget below is set relative to what the
    // walk has left behind.
    const auto held = [this] {
        return m_wrapper.GetEngineHeap()->Held();
    };
    // Callbacks registered without end are weighed as they are kept: the budget ends the loop,
    // which no deadline stops first, before the event's bound on its callbacks.
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    limits.heapBudgetBytes = 4ll << 20;
    // Leaves 4 MiB above what is held now. Spread over the 4000000 rounds of the loop that is
    // little more than one byte for each callback, so a weighed callback exhausts it long before
    // the loop ends by its count and returns all.
    limits.engineHeapBudgetBytes = held() + (4ll << 20);
    m_wrapper.SetScriptLimits(limits);
    EXPECT_EQ(Run("int n = 0; try { while (n < 4000000) { ev += Tick; ++n; } } catch {"
                  " return getExceptionInfo(); } return 'all';"),
              "Out of memory");
    EXPECT_LE(held(), limits.engineHeapBudgetBytes);
    // Cut to 300 characters, because a message may quote one of the large arguments.
    for (const auto& line : m_log.lines)
        ADD_FAILURE() << line.text.substr(0, 300);
}

} // namespace
} // namespace Tovik::AppEngineAngelScript
