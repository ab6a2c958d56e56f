/*
 * Checks the family of dotted names that a skin model publishes beside a parameter, string, group
 * or action, such as gain.min or gain.ResetValue. A test adds an object through a fixture's model,
 * looks its companions up in the model's object dictionary and queries them for interfaces. It
 * then drives one side and reads the other, so that values, events and resets are seen to travel
 * between companion and object. Objects added without ownership are locals declared before the
 * fixture, because the model refers to them until it is destroyed.
 */
#include "appengine/skin/SkinParserTestSupport.h"
#include "appengine/skin/model/ResetCommand.h"
#include "appengine/skin/model/SkinModel.h"
#include "appengine/skin/model/SkinModelTestSupport.h"
#include "core/Ownership.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/ProxyTestSupport.h"
#include "datamodel/capture/TestInvokers.h"
#include "datamodel/capture/TestParams.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ActionInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using Tovik::AppEngine::Testing::CTextLog;
using Tovik::AppEngine::Testing::ModelFixture;
using Tovik::Testing::CFreeParam;
using Tovik::Testing::CListener;

namespace {

// A parameter whose default differs from its value.
struct CDefaultedParam : CFreeParam {
    explicit CDefaultedParam(int* alive = nullptr)
        : m_alive(alive) {
        // Value and default must differ, or a reset that did nothing would look the same as one
        // that worked: 0.75 has to turn into 0.25.
        m_info.SetDefault(0.25);
        SetValue(0.75);
        if (m_alive)
            ++*m_alive;
    }
    ~CDefaultedParam() override {
        if (m_alive)
            --*m_alive;
    }
    // Optional count of living instances, owned by the test; it must outlive the parameter, whose
    // destructor writes to it.
    int* m_alive;
};

// The string counterpart: a reset has to turn "changed" back into "abc".
struct CDefaultedString : DataModel::Objects::CCaptureString {
    CDefaultedString() {
        m_info.SetDefault("abc");
        SetValue("changed");
    }
};

// A dynamic object offering a group only as a group, so that a group can hold itself without
// its own change listeners looping.
Runtime::IDynamicObject* GroupMember(DataModel::IObjectsGroup* group) {
    auto* object = new Runtime::CDynamicObject(1);
    // The false leaves the group with its owner, since the tests wrap groups that live on the
    // stack. One group may therefore be wrapped several times, as inner is in the cycle test.
    object->AddInterface(new Core::TOwnership<DataModel::IObjectsGroup>(group, false),
                         Runtime::TTypeInfoTraits<DataModel::IObjectsGroup>::GUID);
    return object;
}

// Wraps a parameter as a group member in the same non-owning way; the caller owns the returned
// wrapper but not the parameter inside it.
Runtime::IDynamicObject* ParamMember(DataModel::ICaptureParam* param) {
    auto* object = new Runtime::CDynamicObject(1);
    object->AddInterface(new Core::TOwnership<DataModel::ICaptureParam>(param, false),
                         Runtime::TTypeInfoTraits<DataModel::ICaptureParam>::GUID);
    return object;
}

} // namespace

// Every name a kind publishes with an accepting filter, as suffixes of the object's name.
std::set<std::string> Suffixes(std::initializer_list<const char*> rows) {
    std::set<std::string> names;
    for (const char* row : rows)
        names.insert(std::string("x") + row);
    return names;
}

TEST(ModelSubObjects, EachKindPublishesItsSubObjects) {
    // These rows are what a read-only parameter publishes. The text value is a string with
    // companions of its own, which is why length, default and capturing appear again below it.
    const auto paramRows = {"",
                            ".info",
                            ".default",
                            ".default.value_changed",
                            ".min",
                            ".min.value_changed",
                            ".max",
                            ".max.value_changed",
                            ".unit",
                            ".unit.value_changed",
                            ".name",
                            ".name.value_changed",
                            ".text_value",
                            ".text_value.value_changed",
                            ".text_value.length",
                            ".text_value.length.value_changed",
                            ".text_value.default",
                            ".text_value.default.value_changed",
                            ".text_value.capturing",
                            ".text_value.capturing.value_changed",
                            ".capturing",
                            ".capturing.value_changed",
                            ".value_changed"};
    // Only the writable kinds get these three, so each writable set below is the read-only set
    // plus the controls.
    const auto controls = {".BeginCapture", ".EndCapture", ".ResetValue"};
    std::set<std::string> constParam = Suffixes(paramRows);
    std::set<std::string> param = constParam;
    param.merge(Suffixes(controls));
    std::set<std::string> constString =
        Suffixes({"", ".length", ".length.value_changed", ".default", ".default.value_changed",
                  ".capturing", ".capturing.value_changed", ".value_changed"});
    std::set<std::string> string = constString;
    string.merge(Suffixes(controls));
    std::set<std::string> constGroup =
        Suffixes({"", ".capturing", ".capturing.value_changed", ".value_changed"});
    std::set<std::string> group = constGroup;
    group.merge(Suffixes(controls));

    // Added without ownership in the cases below, so one instance can serve several models in turn
    // and must outlive them.
    CDefaultedParam aParam;
    DataModel::Objects::CCaptureString aString;
    DataModel::CObjectsGroup aGroup;
    DataModel::Objects::CAction anAction;
    struct Case {
        const char* kind;
        std::function<bool(CSkinModel&)> add;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {"editable param", [&](CSkinModel& m) { return m.AddParam("x", &aParam, nullptr, false); },
         param},
        {"param",
         [&](CSkinModel& m) {
             // The cast picks the overload that takes a plain ICaptureParam. Without it the call
             // would be the same as in the "editable param" case, and this overload would go
             // untested.
             return m.AddParam("x", static_cast<DataModel::ICaptureParam*>(&aParam), nullptr,
                               false);
         },
         param},
        {"const param",
         [&](CSkinModel& m) { return m.AddConstParam("x", &aParam, nullptr, false); }, constParam},
        {"string", [&](CSkinModel& m) { return m.AddString("x", &aString, nullptr, false); },
         string},
        {"const string",
         [&](CSkinModel& m) { return m.AddConstString("x", &aString, nullptr, false); },
         constString},
        {"group", [&](CSkinModel& m) { return m.AddGroup("x", &aGroup, nullptr, false); }, group},
        {"const group",
         [&](CSkinModel& m) { return m.AddConstGroup("x", &aGroup, nullptr, false); }, constGroup},
        {"action", [&](CSkinModel& m) { return m.AddAction("x", &anAction, nullptr, false); },
         Suffixes({"", ".running", ".running.value_changed", ".name", ".name.value_changed"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh model for each kind, because the cases all use the identifier "x" and a second
        // object under a taken name is refused.
        ModelFixture f;
        EXPECT_TRUE(c.add(f.model));
        // The sets are compared whole, so a name too many fails the test just as a missing one
        // does.
        EXPECT_EQ(f.Names(), c.names);
    }
}

TEST(ModelSubObjects, ControlsDriveTheObject) {
    CDefaultedParam param;
    ModelFixture f;
    ASSERT_TRUE(f.model.AddParam("gain", &param, nullptr, false));
    DataModel::Objects::IConstAction* reset = f.Action("gain.ResetValue");
    ASSERT_NE(reset, nullptr);
    EXPECT_STREQ(reset->GetInfo().GetName(), "Reset");
    EXPECT_STREQ(reset->GetInfo().GetComment(), "Reset To Default Value");
    EXPECT_STREQ(f.Action("gain.BeginCapture")->GetInfo().GetName(), "Begin Capture");
    EXPECT_STREQ(f.Action("gain.EndCapture")->GetInfo().GetName(), "End Capture");

    // The controls drive the object; the event is the object's own.
    f.Action("gain.BeginCapture")->Execute();
    EXPECT_TRUE(param.IsCapturing());
    f.Action("gain.EndCapture")->Execute();
    EXPECT_FALSE(param.IsCapturing());
    Runtime::IDynamicObject* changed = f.model.GetObjects().GetObject("gain.value_changed");
    ASSERT_NE(changed, nullptr);
    // Compares addresses: the companion has to expose the parameter's own provider and not a
    // second one that forwards to it.
    EXPECT_EQ(Runtime::QueryInterface<Core::IEventProvider>(*changed),
              &param.GetValueChangedEvent());
}

TEST(ModelSubObjects, FilterCreatesOnlyTheNamesItAccepts) {
    CDefaultedParam param;
    struct Case {
        std::vector<const char*> accepted;
        std::set<std::string> names;
    };
    const Case cases[] = {
        {{"gain", "gain.value_changed"}, {"gain", "gain.value_changed"}},
        // Sub-objects are found even when the object itself is refused.
        {{"gain.ResetValue"}, {"gain.ResetValue"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        ModelFixture f;
        // A flat list accepts just the names given. A hierarchical one would also accept the
        // parent "gain" when "gain.ResetValue" is exposed, and the second case could not tell the
        // two apart.
        CSkinModelExposure filter(false);
        for (const char* name : c.accepted)
            filter.Expose(name);
        // Names held back by the filter do not count as failures, so the call returns true even
        // when nothing at all is published.
        EXPECT_TRUE(f.model.AddParam("gain", &param, &filter, false));
        EXPECT_EQ(f.Names(), c.names);
        if (c.names.count("gain.ResetValue")) {
            f.Action("gain.ResetValue")->Execute();
            EXPECT_EQ(param.GetValue(), 0.25);
            // The parameter is shared by the cases, so it is moved off its default again for the
            // next one.
            param.SetValue(0.75);
        }
    }
}

TEST(ModelSubObjects, ResetSetsTheDefaultWithoutAGesture) {
    CDefaultedParam param;
    CDefaultedString text;
    ModelFixture f;
    int gestures = 0;
    struct CCounter : Core::ICommand {
        int& count;
        explicit CCounter(int& c)
            : count(c) {}
        void Execute() override { ++count; }
    } counter(gestures);
    // Counts gesture starts on the parameter; a reset that wrapped its write in BeginCapture and
    // EndCapture would be seen here.
    param.GetBeginCaptureEvent().AppendListener(&counter);
    ASSERT_TRUE(f.model.AddParam("gain", &param, nullptr, false));
    ASSERT_TRUE(f.model.AddString("title", &text, nullptr, false));
    f.Action("gain.ResetValue")->Execute();
    f.Action("title.ResetValue")->Execute();
    EXPECT_EQ(param.GetValue(), 0.25);
    EXPECT_STREQ(text.GetValue(), "abc");
    EXPECT_EQ(gestures, 0);
    // The counter is declared after the parameter and so is destroyed first; left on the event, it
    // would be a dangling listener.
    param.GetBeginCaptureEvent().RemoveListener(&counter);
}

TEST(ModelSubObjects, GroupResetReachesNestedMembersAndEndsOnCycles) {
    // outer holds a parameter, inner (holding another parameter) and itself; inner and other
    // hold each other.
    CDefaultedParam a, b, c;
    std::vector<std::unique_ptr<Runtime::IDynamicObject>> members; // outlive the groups
    DataModel::CObjectsGroup outer, inner, other;
    // Keeps ownership of the wrapper in the members list while the group refers to it by name.
    auto add = [&](DataModel::CObjectsGroup& group, const char* name, Runtime::IDynamicObject* m) {
        members.emplace_back(m);
        group.AddObject(name, m);
    };
    add(outer, "a", ParamMember(&a));
    add(outer, "self", GroupMember(&outer));
    add(outer, "inner", GroupMember(&inner));
    add(inner, "b", ParamMember(&b));
    add(inner, "other", GroupMember(&other));
    add(other, "c", ParamMember(&c));
    add(other, "inner", GroupMember(&inner));

    ModelFixture f;
    ASSERT_TRUE(f.model.AddGroup("outer", &outer, nullptr, false));
    // From outer the walk resets a, meets outer again through "self", resets b in inner and c in
    // other, and there meets inner a second time. Unless it stops at groups it has already met, it
    // never returns.
    f.Action("outer.ResetValue")->Execute();
    EXPECT_EQ(a.GetValue(), 0.25);
    EXPECT_EQ(b.GetValue(), 0.25);
    EXPECT_EQ(c.GetValue(), 0.25);

    // The same walk from a group reached first through the cycle, and through ResetObject.
    a.SetValue(0.75);
    c.SetValue(0.75);
    // Starting at other, the walk reaches c and, through inner, b and other again. Nothing on that
    // path leads to outer, so a has to keep its 0.75 while c returns to 0.25.
    std::unique_ptr<Runtime::IDynamicObject> start(GroupMember(&other));
    ResetObject(*start);
    EXPECT_EQ(a.GetValue(), 0.75);
    EXPECT_EQ(c.GetValue(), 0.25);
}

TEST(ModelSubObjects, RefusedIdentifierLeavesCompanionsOutAndDeletesTheObjectOnce) {
    CFreeParam first;
    CDefaultedParam vol;
    ModelFixture f;
    ASSERT_TRUE(f.model.AddParam("gain", &first, nullptr, false));
    // Snapshot of the first object's names, to show that the refused add below neither removes one
    // nor adds one.
    const std::set<std::string> before = f.Names();
    int alive = 0;
    // The last argument hands the new parameter to the model, which must take care of it even
    // though the identifier is taken and the call returns false.
    EXPECT_FALSE(f.model.AddParam("gain", new CDefaultedParam(&alive), nullptr, true));
    EXPECT_EQ(f.Names(), before);
    // The surviving companions are still the first object's.
    f.Action("gain.BeginCapture")->Execute();
    EXPECT_TRUE(first.IsCapturing());
    // The refused parameter is still alive at this point: the model holds on to it and deletes it
    // in Clear, not during the failed call.
    EXPECT_EQ(alive, 1);
    f.model.Clear();
    // Exactly zero also rules out a double deletion that got as far as the counter, which would
    // leave -1.
    EXPECT_EQ(alive, 0);

    // A taken companion name fails on its own; the other companions are still published.
    f.model.AddEvent("vol.ResetValue", &first.GetValueChangedEvent(), nullptr, false);
    // One refused companion makes the whole call return false, so false does not mean that nothing
    // was published, as the next two lookups show.
    EXPECT_FALSE(f.model.AddParam("vol", &vol, nullptr, false));
    EXPECT_NE(f.model.GetObjects().GetObject("vol.value_changed"), nullptr);
    EXPECT_NE(f.model.GetObjects().GetObject("vol.EndCapture"), nullptr);
}

namespace {

Runtime::IDynamicObject& Object(CSkinModel& model, const char* name) {
    Runtime::IDynamicObject* object = model.GetObjects().GetObject(name);
    EXPECT_NE(object, nullptr) << name;
    // The failed expectation above does not stop the test. Returning an empty object in place of a
    // null reference lets the caller's interface query run and come back with null, which its own
    // assertions then report.
    static Runtime::CDynamicObject none(0);
    return object ? *object : none;
}

// Null when the named object is not a parameter, which the description test uses to tell the kinds
// apart.
DataModel::IConstCaptureParam* ParamOf(CSkinModel& model, const char* name) {
    return Runtime::QueryInterface<DataModel::IConstCaptureParam>(Object(model, name));
}

DataModel::IConstCaptureString* StringOf(CSkinModel& model, const char* name) {
    return Runtime::QueryInterface<DataModel::IConstCaptureString>(Object(model, name));
}

// Takes ownership of an array made with new[], as GetValueAsText returns, and frees it once it is
// copied; null becomes an empty string.
std::string Text(char* text) {
    std::string copy = text ? text : "";
    delete[] text;
    return copy;
}

} // namespace

TEST(ModelSubObjects, DescriptionValuesCarryDisplayNamesAndKinds) {
    CDefaultedParam gain;
    gain.m_info.SetName("Gain");
    gain.m_info.SetUnit("dB");
    ModelFixture f;
    ASSERT_TRUE(f.model.AddConstParam("gain", &gain, nullptr, false));
    struct Row {
        const char* name;
        const char* displayName;
        bool isParam;
    };
    // The names for description values are built from the display name "Gain", while the capturing
    // flag uses the identifier "gain". The text value is labelled "Value", not "Text Value".
    const Row rows[] = {
        {"gain.default", "Gain Default", true},
        {"gain.min", "Gain Min", true},
        {"gain.max", "Gain Max", true},
        {"gain.unit", "Gain Unit", false},
        {"gain.name", "Gain Name", false},
        {"gain.text_value", "Gain Value", false},
        {"gain.capturing", "gain Capturing", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DataModel::IConstCaptureParam* param = ParamOf(f.model, row.name);
        DataModel::IConstCaptureString* string = StringOf(f.model, row.name);
        // Together the two assertions demand exactly one of the interfaces, so the conditional
        // below cannot dereference null.
        ASSERT_EQ(param != nullptr, row.isParam);
        ASSERT_EQ(string != nullptr, !row.isParam);
        EXPECT_STREQ(param ? param->GetInfo().GetName() : string->GetInfo().GetName(),
                     row.displayName);
    }
    EXPECT_STREQ(StringOf(f.model, "gain.unit")->GetValue(), "dB");
    EXPECT_STREQ(StringOf(f.model, "gain.name")->GetValue(), "Gain");
    // The parameter was added as const, so its minimum must not offer the writable interface.
    EXPECT_EQ(Runtime::QueryInterface<DataModel::ICaptureParam>(Object(f.model, "gain.min")),
              nullptr);
    // The read-only minimum reports a range pinned at the minimum.
    const DataModel::Objects::IConstParamInfo& min = ParamOf(f.model, "gain.min")->GetInfo();
    EXPECT_EQ(ParamOf(f.model, "gain.min")->GetValue(), gain.m_info.GetMin());
    EXPECT_EQ(min.GetMin(), gain.m_info.GetMin());
    EXPECT_EQ(min.GetMax(), gain.m_info.GetMin());
    const DataModel::Objects::IConstParamInfo& info =
        *Runtime::QueryInterface<DataModel::Objects::IConstParamInfo>(Object(f.model, "gain.info"));
    // The description is published as the same instance, not a copy, so later changes to it are
    // visible through the model.
    EXPECT_EQ(&info, &gain.GetInfo());
}

TEST(ModelSubObjects, WritableDescriptionValuesChangeTheDescription) {
    CDefaultedParam gain;
    gain.m_info.SetName("Gain");
    ModelFixture f;
    ASSERT_TRUE(f.model.AddParam("gain", &gain, nullptr, false));
    auto* min = Runtime::QueryInterface<DataModel::ICaptureParam>(Object(f.model, "gain.min"));
    auto* name = Runtime::QueryInterface<DataModel::ICaptureString>(Object(f.model, "gain.name"));
    auto* unit = Runtime::QueryInterface<DataModel::ICaptureString>(Object(f.model, "gain.unit"));
    ASSERT_TRUE(min && name && unit);
    // The writable range is open, so any minimum can be written.
    EXPECT_LT(min->GetInfo().GetMin(), -1e300);
    CListener minChanged(min->GetValueChangedEvent());
    CListener maxChanged(ParamOf(f.model, "gain.max")->GetValueChangedEvent());
    min->SetValue(-12.0);
    // The write has to land in the parameter's description and also read back through the
    // published value.
    EXPECT_EQ(gain.GetInfo().GetMin(), -12.0);
    EXPECT_EQ(min->GetValue(), -12.0);
    // At least one, not exactly one: a single write may notify more than once.
    EXPECT_GE(minChanged.GetCount(), 1);
    EXPECT_GE(maxChanged.GetCount(), 1); // every value of the description hears it
    name->SetValue("Level");
    unit->SetValue("dB");
    EXPECT_STREQ(gain.GetInfo().GetName(), "Level");
    EXPECT_STREQ(gain.GetInfo().GetUnit(), "dB");
    minChanged.Leave();
    maxChanged.Leave();
}

TEST(ModelSubObjects, TextValueFollowsTheParameterWhileTheModelIsEnabled) {
    CDefaultedParam gain;
    ModelFixture f;
    ASSERT_TRUE(f.model.AddParam("gain", &gain, nullptr, false));
    DataModel::IConstCaptureString* text = StringOf(f.model, "gain.text_value");
    ASSERT_NE(text, nullptr);
    f.model.SetEnabled(true);
    gain.SetValue(0.5);
    EXPECT_EQ(std::string(text->GetValue()), Text(gain.GetValueAsText()));
    // Copied into a string of its own, because the pointer GetValue returns need not stay valid or
    // unchanged after the next update.
    const std::string shown = text->GetValue();
    f.model.SetEnabled(false);
    gain.SetValue(0.125);
    // While the model is disabled the text keeps showing 0.5 although the parameter already holds
    // 0.125.
    EXPECT_EQ(std::string(text->GetValue()), shown);
    f.model.SetEnabled(true);
    // Writes a new value after enabling, so the check is that following resumes; whether enabling
    // alone refreshes the text is not tested.
    gain.SetValue(0.375);
    EXPECT_EQ(std::string(text->GetValue()), Text(gain.GetValueAsText()));
}

TEST(ModelSubObjects, LengthAndCapturingFollowTheirObject) {
    DataModel::Objects::CCaptureString title("abc");
    CDefaultedParam gain;
    ModelFixture f;
    ASSERT_TRUE(f.model.AddString("title", &title, nullptr, false));
    ASSERT_TRUE(f.model.AddParam("gain", &gain, nullptr, false));
    DataModel::IConstCaptureParam* length = ParamOf(f.model, "title.length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->GetValue(), 3.0);
    CListener lengthChanged(length->GetValueChangedEvent());
    title.SetValue("abcdef");
    EXPECT_EQ(length->GetValue(), 6.0);
    // One change of the text gives one notification of the length, here from 3 to 6.
    EXPECT_EQ(lengthChanged.GetCount(), 1);
    lengthChanged.Leave();

    DataModel::IConstCaptureParam* capturing = ParamOf(f.model, "gain.capturing");
    ASSERT_NE(capturing, nullptr);
    CListener capturingChanged(capturing->GetValueChangedEvent());
    gain.BeginCapture();
    EXPECT_EQ(capturing->GetValue(), 1.0);
    gain.EndCapture();
    EXPECT_EQ(capturing->GetValue(), 0.0);
    // The flag is published as a number, 1.0 during the gesture and 0.0 outside it, with one
    // notification for the start and one for the end.
    EXPECT_EQ(capturingChanged.GetCount(), 2);
    capturingChanged.Leave();
}

TEST(ModelSubObjects, MetadataItemsArePublishedWithTheirOwnSubObjects) {
    DataModel::Objects::CMTSharedMetadata metadata;
    metadata.AddLockedParam(false);
    CDefaultedParam gain;
    // Set before the parameter is added, because AddParam publishes the metadata items it finds
    // through the description. The metadata is declared first so that it outlives the parameter
    // that points to it.
    gain.m_info.SetObjectsFactory(&metadata);
    ModelFixture f;
    ASSERT_TRUE(f.model.AddParam("gain", &gain, nullptr, false));
    auto* locked =
        Runtime::QueryInterface<DataModel::ICaptureParam>(Object(f.model, "gain.meta.locked"));
    ASSERT_NE(locked, nullptr);
    Runtime::IDynamicObject& changed = Object(f.model, "gain.meta.locked.value_changed");
    auto* event = Runtime::QueryInterface<Core::IEventProvider>(changed);
    ASSERT_NE(event, nullptr);
    EXPECT_NE(f.model.GetObjects().GetObject("gain.meta.locked.ResetValue"), nullptr);
    // The published item is a view of the shared set, made for the model's thread: a change
    // made on another thread (the queue invoker's thread is never the caller's) reaches the
    // item's listeners only when the model's thread runs, as a worker model needs.
    CListener heard(*event);
    // A second view of the same "locked" item, obtained from the description's factory and not
    // from the model, plays the part of the other writer.
    Serialization::TMetadataItem<DataModel::ICaptureParam> elsewhere(
        gain.GetInfo().GetObjectsFactory(), "locked");
    ASSERT_TRUE(elsewhere);
    elsewhere->SetValue(1.0);
    // The value itself is shared and visible at once; only the notification waits in the queue.
    EXPECT_EQ(locked->GetValue(), 1.0);
    EXPECT_EQ(heard.GetCount(), 0);
    f.invoker.RunQueue();
    EXPECT_EQ(heard.GetCount(), 1);

    // A filter that asks for one item name creates only that item.
    ModelFixture g;
    // The filter is flat, so neither "gain" nor the item's own value_changed slips in with the
    // item. The same parameter is still published in the first model, which does not get in the
    // way.
    CSkinModelExposure filter(false);
    filter.Expose("gain.meta.locked");
    ASSERT_TRUE(g.model.AddParam("gain", &gain, &filter, false));
    EXPECT_EQ(g.Names(), std::set<std::string>{"gain.meta.locked"});
}
