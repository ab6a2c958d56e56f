/*
 * These tests cover what the root MODEL element sets up around its children: the script engine,
 * refresh periods, the "alive" switch, the "gui." objects and the persistent lists. Whatever the
 * root element depends on, such as a script engine factory, a UI host or objects with a period, is
 * supplied before ParseModel runs. Built-in objects such as "alive" appear only when the document
 * asks for them. The tests therefore check absence as well as presence, and then drive the objects
 * to see that the model or the host follows.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/RefreshTime.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/TestValues.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "support/FakeScriptEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using Tovik::Testing::CFakeScriptEngineFactory;

namespace {

// The initial 100 is the value expected wherever a document must leave the period alone.
struct CPeriod : Core::IRefreshTime {
    void SetRefreshTime(int ms) override { period = ms; }
    int GetRefreshTime() const override { return period; }
    int period = 100;
};

// Puts an object with a refresh period into the model, as an application does before loading.
void AddRefreshable(CSkinModel& model, const char* name, CPeriod& period) {
    // The false flag keeps the wrapper from owning the period, which is a local variable of the
    // test. It has to outlive the model that refers to it.
    auto* object = new Runtime::CDynamicObject();
    object->AddInterface(new Core::TOwnership<Core::IRefreshTime>(&period, false),
                         Runtime::TTypeInfoTraits<Core::IRefreshTime>::GUID);
    model.GetObjects().AddObject(name, object, true);
}

} // namespace

TEST(ModelElement, ScriptOptionsAreSwitchedOffOnlyByAFalseReading) {
    // Only "0" and "false" switch an option off. "no" and "False" are not recognised as false, so
    // the options stay on as if they were absent.
    const std::pair<const char*, const char*> cases[] = {
        {"<MODEL/>", "CreateEngine(1,1)"},
        {"<MODEL script_jit_enabled='no' script_gc_enabled='False'/>", "CreateEngine(1,1)"},
        {"<MODEL script_jit_enabled='0' script_gc_enabled='false'/>", "CreateEngine(0,0)"},
    };
    for (const auto& [document, creation] : cases) {
        CLoaderFixture f;
        CFakeScriptEngineFactory engines;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        factory.SetScriptEngineFactory(&engines);
        ASSERT_TRUE(factory.ParseModel(f.documents.Write("m.xml", document).c_str(), false));
        ASSERT_NE(factory.GetScriptEngine(), nullptr);
        // Creating the engine has to be the first call recorded, and it happens even though these
        // documents contain no script.
        EXPECT_EQ(engines.script->calls.front(), creation) << document;
    }
}

TEST(ModelElement, RefreshPeriodsOfTheObjectsAlreadyPresent) {
    struct Case {
        const char* document;
        int output, other;
    };
    // The attribute naming an object wins over the general one, giving 200 for dsp.output0 and 50
    // for the other. Without the general attribute the other object keeps its 100, and "fast" is
    // no number, so nothing changes.
    const Case cases[] = {
        {"<MODEL refresh_time_ms='50' dsp.output0_refresh_time='200'/>", 200, 50},
        {"<MODEL dsp.output0_refresh_time='200'/>", 200, 100},
        {"<MODEL refresh_time_ms='fast'/>", 100, 100},
    };
    for (const Case& c : cases) {
        // The periods are declared before the fixture, so they are destroyed after the model that
        // points to them.
        CPeriod output, other;
        CLoaderFixture f;
        AddRefreshable(f.model, "dsp.output0", output);
        AddRefreshable(f.model, "dsp.input", other);
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        ASSERT_TRUE(factory.ParseModel(f.documents.Write("m.xml", c.document).c_str(), true));
        EXPECT_EQ(output.period, c.output) << c.document;
        EXPECT_EQ(other.period, c.other) << c.document;
    }
}

TEST(ModelElement, AliveExistsOnlyWhenRequiredAndSwitchesTheModel) {
    {
        // The first model requires nothing, so "alive" must be missing from it although the
        // element has an id and sets the model's name.
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        ASSERT_TRUE(
            factory.ParseModel(f.documents.Write("m.xml", "<MODEL id='main'/>").c_str(), true));
        EXPECT_STREQ(f.model.GetName(), "main");
        EXPECT_EQ(f.model.GetObjects().GetObject("alive"), nullptr);
    }
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    ASSERT_TRUE(factory.ParseModel(
        f.documents.Write("m.xml", "<MODEL><REQUIRED_OBJECTS object_ids='alive'/></MODEL>").c_str(),
        true));
    auto* alive = Find<DataModel::ICaptureParam>(f.model, "alive");
    ASSERT_NE(alive, nullptr);
    EXPECT_TRUE(f.model.IsEnabled());
    EXPECT_EQ(alive->GetValue(), 1.0);
    alive->SetValue(0.0);
    EXPECT_FALSE(f.model.IsEnabled());
    // The text is an array owned by the caller, which is why it is held as char[].
    std::unique_ptr<char[]> text(alive->GetValueAsText());
    EXPECT_STREQ(text.get(), "asleep");
}

TEST(ModelElement, GuiObjectsFollowTheHostsGesture) {
    Core::CCapture host;
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    factory.SetUIHost(&host);
    // Two of the gui objects are required and gui.EndCapture is not, so the check below can show
    // that they are created one by one and not as a set.
    ASSERT_TRUE(factory.ParseModel(
        f.documents
            .Write("m.xml", "<MODEL><REQUIRED_OBJECTS object_ids='gui.BeginCapture;"
                            "gui.capturing;alive'/></MODEL>")
            .c_str(),
        true));
    EXPECT_EQ(f.model.GetObjects().GetObject("gui.EndCapture"), nullptr);
    auto* begin = Find<DataModel::Objects::IConstAction>(f.model, "gui.BeginCapture");
    auto* capturing = Find<DataModel::IConstCaptureParam>(f.model, "gui.capturing");
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(capturing, nullptr);
    EXPECT_STREQ(capturing->GetInfo().GetName(), "User Capture");
    int changes = 0;
    Tovik::Testing::CListener listener(capturing->GetValueChangedEvent(), [&] { ++changes; });
    // The action starts the capture on the host, and the parameter follows the host's state. It
    // must report this as one change from 0 to 1, not as several.
    dynamic_cast<Core::ICommand&>(*begin).Execute();
    EXPECT_TRUE(host.IsCapturing());
    EXPECT_EQ(capturing->GetValue(), 1.0);
    EXPECT_EQ(changes, 1);

    // A nested model (a collection item) gets none of them.
    CSkinModel nested{&f.timers, &f.invoker, nullptr, &f.log};
    CLoaderFixture g;
    CSkinModelFactory inner(&g.log, &g.reader, &nested, &f.model);
    inner.SetUIHost(&host);
    // Exposing the name first makes the following check meaningful. Without it, gui.EndCapture
    // could be missing simply because nobody asked for it, and not because the inner model has a
    // parent.
    f.model.GetObjectFilter()->Expose("gui.EndCapture");
    ASSERT_TRUE(inner.ParseModel(g.documents.Write("m.xml", "<MODEL/>").c_str(), false));
    EXPECT_EQ(f.model.GetObjects().GetObject("gui.EndCapture"), nullptr);
    EXPECT_EQ(nested.GetObjects().GetObject("alive"), nullptr);
}

TEST(ModelElement, PersistentListsPreferParamIds) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // When param_ids is present, object_ids of the same element is ignored, so a becomes
    // persistent and b does not. c shows that object_ids works where it stands alone.
    ASSERT_TRUE(factory.ParseModel(f.documents
                                       .Write("m.xml",
                                              "<MODEL><PARAM id='a'/><PARAM id='b'/><PARAM id='c'/>"
                                              "<PERSISTENT_PARAMS param_ids='a' object_ids='b'/>"
                                              "<PERSISTENT_OBJECTS object_ids='c'/></MODEL>")
                                       .c_str(),
                                   false));
    EXPECT_NE(f.model.GetPersistentObjects().GetObject("a"), nullptr);
    EXPECT_EQ(f.model.GetPersistentObjects().GetObject("b"), nullptr);
    EXPECT_NE(f.model.GetPersistentObjects().GetObject("c"), nullptr);
}
