/*
 * Lets tests run a real CLoadAudioPluginAction against in-memory model objects and test windows. A
 * test passes attributes to Linked, which creates the action and links it to the model through
 * object ids, and then calls Load, which sets a value holding a plug-in on the property named in
 * those attributes. Work posted to the model's invoker waits in its queue until the test runs it,
 * so a test decides when the effects of another thread's gestures appear. The action borrows the
 * fixture's editor record, widget and model, so it has to be unlinked and deleted before they go.
 */
#pragma once

// The load-plugin action's test model: the editor's exports, the action's strings and
// parameters, a host widget in a window of the driver, and a plug-in property.

#include "appengine/actions/ActionTestSupport.h"
#include "appengine/skinui/widget/BorrowingObject.h"
#include "audio/plugingui/editor/PluginEditor.h"
#include "audio/pluginhost/BuiltInPluginPropertyValue.h"
#include "audio/pluginhost/TestPlugin.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "core/MTEventProvider.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "gui/widgets/WidgetTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace PH = Tovik::Audio::PluginHost;
namespace Win = Tovik::Platform::Win;
namespace Objects = Tovik::DataModel::Objects;
using Tovik::Containers::CNamedAttributes;
using Tovik::Testing::MakeAttributes;

// An editor that opens as a child window of its size and writes what happens to a shared log.
class CLoadPluginEditorTestEditor : public Tovik::Audio::Plugin::IPluginEditor {
public:
    CLoadPluginEditorTestEditor(std::vector<std::string>& log, std::string name)
        : m_log(log)
        , m_name(std::move(name)) {}
    // The log is held by reference and may still be written here, so it must outlive the editor.
    ~CLoadPluginEditorTestEditor() override { Close(); }

    bool Open(Win::HWND parent, void*, void*) override {
        m_log.push_back(m_name + " open");
        child =
            WidgetTest::CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 200, 150, parent);
        return true;
    }
    void Close() override {
        // A null child means not open, so a Close after a Close, or the destructor's own, adds no
        // second "close" entry to the log.
        if (!child)
            return;
        m_log.push_back(m_name + " close");
        Win::DestroyWindow(child);
        child = nullptr;
    }
    bool SetZoom(double) override { return false; }
    int Idle() override { return 0; }
    Tovik::Core::C2DSize GetSize() const override { return {200, 150}; }
    Tovik::Core::IEventProvider& GetSizeChangedEvent() override { return m_sizeChanged; }

    Win::HWND child = nullptr;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    Tovik::Core::CEventProvider m_sizeChanged;
};

// The test plug-in with an editor of its own (null: none).
class CLoadPluginEditorTestPlugin : public Tovik::Testing::CTestPlugin {
public:
    // The editor is kept as a plain pointer that nothing here deletes, so its owner must keep it
    // alive as long as the plug-in may hand it out.
    explicit CLoadPluginEditorTestPlugin(Tovik::Audio::Plugin::IPluginEditor* editor)
        : CTestPlugin(2, 2)
        , m_editor(editor) {}
    Tovik::Audio::Plugin::IPluginEditor* GetEditor() override { return m_editor; }

private:
    Tovik::Audio::Plugin::IPluginEditor* m_editor;
};

// The model's invoker, whose queue the test runs; only the test's own thread is its thread.
class CLoadPluginInvoker : public Tovik::Test::CQueueInvoker {
public:
    bool IsInvokerThread() const override { return std::this_thread::get_id() == m_thread; }

private:
    // Taken at construction, so the model has to be built on the thread that later runs the queue;
    // a gesture made inside a std::thread then sees IsInvokerThread return false.
    std::thread::id m_thread = std::this_thread::get_id();
};

class CLoadPluginModel : public Tovik::Testing::CTestAppModel {
public:
    Tovik::System::IThreadInvoker* GetThreadInvoker() override {
        // The flag is read at each call, so a test that wants a model without an invoker sets it
        // before the action asks for one.
        return noInvoker ? nullptr : &threadInvoker;
    }
    Tovik::System::ITimerProvider* GetTimerProvider() override { return timers; }

    CLoadPluginInvoker threadInvoker;
    Tovik::System::ITimerProvider* timers = nullptr;
};

// The editor's change bracket and state notifier: what they were asked, in order ("[", "N",
// "]").
class CLoadPluginEditorRecord : public Tovik::Core::ICapture, public Tovik::Core::ICommand {
public:
    void BeginCapture() override { calls += "["; }
    void EndCapture() override { calls += "]"; }
    // Stays false even between "[" and "]": the record only logs the calls and keeps no bracket
    // state.
    bool IsCapturing() const override { return false; }
    Tovik::Core::IEventProvider& GetBeginCaptureEvent() const override { return m_event; }
    Tovik::Core::IEventProvider& GetEndCaptureEvent() const override { return m_event; }
    void Execute() override { calls += "N"; }

    std::string calls;

private:
    mutable Tovik::Core::CEventProvider m_event;
};

// The hosted plug-in's parameters as the test plug-in offers them.
class CLoadPluginParams : public Tovik::Audio::Plugin::IAudioPluginParams {
public:
    // The parameters live on the heap behind unique_ptr, so pointers from GetItem and At stay
    // valid as long as this object does. Indices are not checked and must lie in 0..GetCount() -
    // 1.
    explicit CLoadPluginParams(int count) {
        Objects::CParamInfo info;
        info.SetMax(1.0);
        for (int i = 0; i < count; ++i)
            m_params.push_back(std::make_unique<Objects::CMTCaptureParam>(info));
    }
    int GetCount() const override { return static_cast<int>(m_params.size()); }
    const Tovik::DataModel::ICaptureParam* GetItem(int index) const override {
        return m_params[static_cast<std::size_t>(index)].get();
    }
    Tovik::DataModel::ICaptureParam* GetItem(int index) override {
        return m_params[static_cast<std::size_t>(index)].get();
    }
    Objects::CMTCaptureParam& At(int index) { return *m_params[static_cast<std::size_t>(index)]; }

    // One gesture of changes on the first parameter.
    void Gesture(int changes, int param = 0) {
        At(param).BeginCapture();
        // Odd steps set 0.25 and even ones 0.75, so Gesture(1) ends at 0.25, Gesture(2) at 0.75
        // and Gesture(3) at 0.25 again. With 0 changes only the begin and the end are reported.
        for (int i = 1; i <= changes; ++i)
            At(param).SetValue(i % 2 ? 0.25 : 0.75);
        At(param).EndCapture();
    }

private:
    std::vector<std::unique_ptr<Objects::CMTCaptureParam>> m_params;
};

// A skin model with the editor's exports, the action's strings and parameters, a host widget in
// a window of the driver, and a plug-in property.
class LoadAudioPluginActionTest : public WidgetTest::CFixture {
protected:
    LoadAudioPluginActionTest() {
        top = WidgetTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300,
                                           200);
        hostWindow = WidgetTest::CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0,
                                                    40, 30, top);
        property = new Objects::CCaptureCustomProperty;
        model.objects.AddObject("dsp.input_property3",
                                model.factory.CreateCustomPropertyObject(property, true), true);
        // The pointers to these are not kept in params; a test that needs one has to look it up in
        // the model by its id.
        for (const char* name : {"dsp.sample_rate", "dsp.max_block_size",
                                 "dsp.connected_inputs_count", "dsp.connected_outputs_count",
                                 "dsp.input_busses_count", "dsp.output_busses_count", "gui.zoom"})
            AddParam(name, 1.0);
        alive = AddParam("alive", 1.0);
        for (const char* name : {"error", "loaded", "bypass", "track", "a", "b", "c"})
            params[name] = AddParam(name, 0.0);
        // Here name is the fixture's member again; inside the loops above, the loop variable of
        // the same name hides it.
        name = model.AddString("name", "");
        customName = model.AddString("custom", "");
        // The widget is a fixture member, not a heap object, so the model gets an object that only
        // borrows it.
        model.objects.AddObject("tovikUI.widget",
                                Tovik::AppEngine::NewBorrowingObject<Tovik::GUI::IWidget>(&widget),
                                true);
        model.AddAction("x", &noCommand);
        model.AddAction("y", &noCommand);
    }
    ~LoadAudioPluginActionTest() override {
        // A test or a derived fixture may have deleted the action already, hence the check. The
        // windows go last because destroying the top window also destroys its child, the host
        // window, which the action must not outlive while linked.
        if (action)
            action->Unlink();
        action.reset();
        Win::DestroyWindow(top);
    }

    Objects::CCaptureParam* AddParam(const char* id, double value) {
        auto* param = new Objects::CCaptureParam;
        // Clipping is turned off before the value is set, so that a value outside the range in the
        // parameter's info is kept as given.
        param->m_clipValue = false;
        param->SetValue(value);
        model.objects.AddObject(id, model.factory.CreateParamObject(param, true), true);
        return param;
    }

    // The values are ids the constructor registered in the model, so a renamed object must be
    // renamed here too. The result is a copy to which a test can add attributes before it calls
    // Linked.
    static CNamedAttributes LinkedAttributes() {
        return MakeAttributes({{"plugin_property_id", "dsp.input_property3"},
                               {"plugin_name_string_id", "name"},
                               {"plugin_custom_name_string_id", "custom"},
                               {"plugin_error_param_id", "error"},
                               {"plugin_loaded_param_id", "loaded"},
                               {"plugin_bypass_param_id", "bypass"},
                               {"track_plugin_undo_param_id", "track"}});
    }
    PH::CLoadAudioPluginAction* Create(const CNamedAttributes& attributes) {
        // One record serves as both change bracket and notifier, so its single string shows their
        // order: a notification inside a bracket reads "[N]", one after it "[]N".
        PH::CLoadAudioPluginActionFactory factory(&editor, &editor);
        // The owner unlinks an action before deleting it.
        if (action)
            action->Unlink();
        action.reset(dynamic_cast<PH::CLoadAudioPluginAction*>(factory.CreateAction(attributes)));
        action->SetMessageLog(&model.log);
        return action.get();
    }
    PH::CLoadAudioPluginAction* Linked(const CNamedAttributes& attributes = LinkedAttributes()) {
        Create(attributes);
        // A failed link fails the test with the model's log but does not stop it, as gtest's
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(action->Link(model)) << model.LogText();
        return action.get();
    }

    // Puts a value holding a new test plug-in (with the hosted parameters and, when asked, a
    // bypass event) into the property; the plug-in.
    Tovik::Testing::CTestPlugin* Load(bool bypassEvent = true) {
        auto* plugin = new Tovik::Testing::CTestPlugin(2, 2);
        // The parameters and the bypass event are attached before the property is set, since
        // setting it is what shows the plug-in to a linked action. The returned pointer is good
        // only while a value holding the plug-in lives.
        plugin->GetProcessor().SetParams(&hosted);
        if (bypassEvent)
            plugin->GetProcessor().SetBypassChangedEvent(&hostedBypass);
        PH::CBuiltInPluginPropertyValue value;
        value.InstallPlugin(plugin, "test");
        property->SetValue(value);
        return plugin;
    }
    // Sets a plug-in value in which nothing was installed, as opposed to SetEmpty, which puts back
    // the property's default.
    void SetMissing() {
        PH::CBuiltInPluginPropertyValue value;
        property->SetValue(value);
    }
    // The description's default: the empty value.
    void SetEmpty() { property->SetValue(property->GetInfo().GetDefault()); }
    std::string State() const {
        // Gives "name|error|loaded": "|0|0" before anything is linked, and "test|0|1" for a name
        // of "test", error 0 and loaded 1. The casts cut fractions, so 0.9 shows as 0. The lookup
        // uses at because operator[] cannot be called on a const map.
        return std::string(name->GetValue()) + "|" +
               std::to_string(int(params.at("error")->GetValue())) + "|" +
               std::to_string(int(params.at("loaded")->GetValue()));
    }

    // Declared first: the hosted plug-in, which the property's value owns, uses them to the end.
    CLoadPluginParams hosted{3};
    Tovik::Core::CEventProvider hostedBypass;
    CLoadPluginEditorRecord editor;
    WidgetTest::CTestWidget widget;
    CLoadPluginModel model;
    Win::HWND top = nullptr;
    Win::HWND hostWindow = nullptr;
    Objects::CCaptureCustomProperty* property = nullptr;
    Objects::CCaptureParam* alive = nullptr;
    std::map<std::string, Objects::CCaptureParam*> params;
    Objects::CCaptureString* name = nullptr;
    Objects::CCaptureString* customName = nullptr;
    Tovik::Core::TCommand<LoadAudioPluginActionTest> noCommand{this, nullptr};
    // Owned here, but the destructor and Create call Unlink before they delete it; a test that
    // resets it must do the same.
    std::unique_ptr<PH::CLoadAudioPluginAction> action;
};

} // namespace
