/*
 * Exercises the skinned plug-in editors through real windows: opening, zooming, changing the skin
 * file, and attaching or detaching a plug-in. Each test lets the fixtures write small skin files
 * and make a parent window, opens an editor in it, acts, runs the message loop through driver, and
 * then asks the skin widget which file is loaded at which scale. Connections are judged by the
 * pointers in the GUI's table and by a plug-in that counts requests for its product info.
 * Parameter values are followed from the plug-in to the objects in the skin's model, first with a
 * small hand-made plug-in, then with the wah run by a test host.
 */
#include "audio/plugingui/editor/GenericPluginEditor.h"

#include "../../gui/GuiTestSupport.h"
#include "../../support/FunctionCommand.h"
#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/AudioPluginCoreWrapper.h"
#include "audio/plugin/PluginTestHost.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "gui/GUIUtilities.h"
#include "products/wah/WahProduct.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace GenericEditorTests {

namespace Win = Tovik::Platform::Win;
namespace Plugin = Tovik::Audio::Plugin;
using Plugin::CGenericPluginEditor;
using Tovik::DataModel::Objects::CMTCaptureParam;
using Tovik::DataModel::Objects::CParamInfo;

// A parameter whose changes nobody hears of: only reading it again shows them.
class CQuietParam : public CMTCaptureParam {
public:
    CQuietParam()
        : CMTCaptureParam(CParamInfo(2, 0, 10, 0, "Quiet")) {}
    // Reads the atomic on each call, so a value put there directly is seen by whoever asks next,
    // though no SetValue has run and no listener has been called.
    double GetStoredValue() const override { return quiet.load(); }
    std::atomic<double> quiet{0.0};
};

// The position in this list is what a skin's object id refers to: "dsp.input1" finds index 1, the
// quiet parameter, even though that one is built with 2 as its first CParamInfo argument.
class CSmallParams : public Plugin::IAudioPluginParams {
public:
    int GetCount() const override { return 2; }
    const Tovik::DataModel::ICaptureParam* GetItem(int index) const override {
        // There is no range check: index 0 gives bypass and every other index gives quiet, so
        // callers have to stay below GetCount().
        return index == 0 ? static_cast<const Tovik::DataModel::ICaptureParam*>(&bypass) : &quiet;
    }
    Tovik::DataModel::ICaptureParam* GetItem(int index) override {
        return index == 0 ? static_cast<Tovik::DataModel::ICaptureParam*>(&bypass) : &quiet;
    }
    CMTCaptureParam bypass{CParamInfo(1, 0, 1, 0, "Bypass")};
    CQuietParam quiet;
};

// The tests' own plug-in: a processor with a bypass and a quiet parameter and a product name,
// nothing else; it counts how often its parts are asked for.
class CSmallPlugin : public virtual Plugin::IAudioPlugin, public Plugin::IAudioProcessor {
public:
    const Tovik::Audio::DSP::IConstFilterProductInfo* GetProductInfo() const override {
        // Connecting an editor to the plug-in asks for this once, so the tests read the counter as
        // the number of connections made. It is mutable because the getter is const.
        ++productInfoCalls;
        return &productInfo;
    }
    // Plug-in and processor are one object, so the parameters and the process info below are
    // reached through this same instance.
    Plugin::IAudioProcessor* GetAudioProcessor() override { return this; }
    Plugin::IPluginEditor* GetEditor() override { return nullptr; }
    Tovik::Containers::IVector<Plugin::IPreset>* GetPresets() override { return nullptr; }
    const Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() const override { return nullptr; }
    Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() override { return nullptr; }
    // Null here and from GetStrings is a case under test: the matching table entries have to stay
    // null after connecting.
    Plugin::IPresetsManager* GetPresetsManager() override { return nullptr; }
    Tovik::System::IFileLoader* GetPresetFileLoader() override { return nullptr; }
    Tovik::System::IFileSaver* GetPresetFileSaver() override { return nullptr; }
    bool Serialize(Tovik::Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Tovik::Serialization::IReadDataStream&) override { return true; }

    const Tovik::Audio::DSP::IProcessInfo* GetProcessInfo() const override { return &processInfo; }
    // The same object answers as process info and as I/O configuration, which is why the table's
    // ioConfigurations is compared with the address of processInfo.
    const Tovik::Audio::DSP::IIOConfiguration* GetCurrentIOConfiguration() const override {
        return &processInfo;
    }
    int GetTailSize() const override { return 0; }
    int GetLatency() const override { return 0; }
    void Init(double, const Tovik::Audio::DSP::CAudioInitSettings&) override {}
    void Resume() override {}
    void Process(const Tovik::Audio::DSP::CAudioProcessData&) override {}
    void ReservedHook() override {}
    void Suspend() override {}
    void SetBypass(bool) override {}
    bool IsBypassed() const override { return false; }
    Tovik::Core::IEventProvider* GetBypassChangedEvent() override { return nullptr; }
    const Plugin::IAudioPluginParams* GetParams() const override { return &params; }
    Plugin::IAudioPluginParams* GetParams() override { return &params; }
    const Plugin::IAudioPluginStrings* GetStrings() const override { return nullptr; }
    Plugin::IAudioPluginStrings* GetStrings() override { return nullptr; }
    void SetParamValue(int, double) override {}

    Tovik::Audio::DSP::CFilterProductInfo productInfo{"Test Vendor", "Small"};
    Tovik::Audio::DSP::CProcessInfo processInfo{2, 2};
    CSmallParams params;
    mutable int productInfoCalls = 0;
};

// Visible top-level windows to open editors in, and skins written for the test: "sized" has a
// size that follows the scale, "dsp" shows the plug-in's parameter 1.
class CGenericEditorTest : public GuiTest::CFixture {
protected:
    // gtest builds a new fixture for each test, so window and skins start fresh. The parent is
    // created visible because, by the Win32 rule, a child window counts as visible only while its
    // parents are, and the tests check the editor with IsWindowVisible.
    CGenericEditorTest() {
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
        sized = WriteSkin("sized.timl", "<SKIN width=\"100\" height=\"50\"/>");
        // Only objects listed in REQUIRED_OBJECTS are expected in the skin's model, so this skin
        // offers dsp.input1 to SkinParam but not, say, dsp.input2.
        dsp = WriteSkin("dsp.timl", "<SKIN width=\"80\" height=\"40\"><MODEL>"
                                    "<REQUIRED_OBJECTS object_ids=\"dsp.input1\"/></MODEL>"
                                    "<INVISIBLE_PARAM_KNOB param_id=\"dsp.input1\"/></SKIN>");
    }
    // Runs after the destructors of derived fixtures and their members, so an editor held by a
    // derived fixture is gone before its parent window is destroyed.
    ~CGenericEditorTest() override {
        Win::DestroyWindow(top);
        for (const auto& path : m_files)
            std::filesystem::remove(path);
    }

    // The process id in the file name keeps test processes that run at the same time from
    // overwriting each other's skins. Within one process the same name gives the same path, so
    // each skin of a test needs its own name.
    std::string WriteSkin(const std::string& name, const std::string& text) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("generic-editor-" + std::to_string(getpid()) + "-" + name);
        // The stream is a temporary, destroyed at the end of this statement. The text is therefore
        // flushed and the file closed before the path is handed to an editor.
        std::ofstream(path) << text;
        m_files.push_back(path.string());
        return path.string();
    }

    // Looks the object up in the model of the skin that is loaded now, and gives null both when
    // the id is not there and when the object has no ICaptureParam. The result belongs to that
    // model, so look it up again after a reload instead of keeping the pointer.
    static Tovik::DataModel::ICaptureParam* SkinParam(Plugin::CAudioPluginSkinGUI& gui,
                                                      const char* id) {
        Tovik::Runtime::IDynamicObject* object =
            gui.GetSkinWidget().GetSkinData().GetModel().GetObjects().GetObject(id);
        return object ? Tovik::Runtime::QueryInterface<Tovik::DataModel::ICaptureParam>(*object)
                      : nullptr;
    }

    Win::HWND top = nullptr;
    std::string sized;
    std::string dsp;

private:
    std::vector<std::string> m_files;
};

// The adapter over a skinned editor of its own.
class CPluginEditorAdapterTest : public CGenericEditorTest {
protected:
    CPluginEditorAdapterTest() { gui.ChangeSkinFile(sized.c_str()); }
    // Closes the editor while the parent window still exists, since the base destructor destroys
    // that window later.
    ~CPluginEditorAdapterTest() override { gui.Close(); }

    // Asks for file and scale together, so the right skin at another scale does not count as
    // loaded.
    bool Loaded(double scale) { return gui.GetSkinWidget().IsSkinLoaded(sized.c_str(), scale); }

    Plugin::CAudioPluginSkinGUI gui;
    // Holds a pointer to gui and so must stay declared after it: members are built in order and
    // destroyed in reverse, which keeps gui alive for the adapter's whole life.
    Plugin::CPluginEditor adapter{&gui};
};

TEST_F(CPluginEditorAdapterTest, OpeningShowsTheEditorEvenWhenItWasHidden) {
    Plugin::IPluginEditor& editor = adapter;
    // Before any opening, Idle already has to answer 0, and Open without a parent window has to
    // fail.
    EXPECT_EQ(editor.Idle(), 0);
    EXPECT_FALSE(editor.Open(nullptr, nullptr, nullptr));

    ASSERT_TRUE(editor.Open(top, nullptr, nullptr));
    ASSERT_NE(gui.GetWindowHandle(), nullptr);
    EXPECT_EQ(Tovik::GUI::GetParentWindowIfChild(gui.GetWindowHandle()), top);
    EXPECT_TRUE(Win::IsWindowVisible(gui.GetWindowHandle()));
    EXPECT_TRUE(Loaded(1.0));

    // Hidden by its host while open, then closed and opened again; and hidden, opened again.
    gui.SetVisible(false);
    editor.Close();
    EXPECT_EQ(gui.GetWindowHandle(), nullptr);
    ASSERT_TRUE(editor.Open(top, nullptr, nullptr));
    EXPECT_TRUE(Win::IsWindowVisible(gui.GetWindowHandle()));
    gui.SetVisible(false);
    // Makes sure the hiding took effect; otherwise the visibility check after the second Open
    // would prove nothing. That Open runs on an editor that is already open and must still answer
    // true.
    ASSERT_FALSE(Win::IsWindowVisible(gui.GetWindowHandle()));
    EXPECT_TRUE(editor.Open(top, nullptr, nullptr));
    EXPECT_TRUE(Win::IsWindowVisible(gui.GetWindowHandle()));
    EXPECT_EQ(editor.Idle(), 0);
}

TEST_F(CPluginEditorAdapterTest, TheSizeAndItsEventFollowTheEditor) {
    std::vector<Tovik::Core::C2DSize> told;
    // Reads the size inside the event instead of afterwards, so the test also requires that the
    // new size is in place by the time listeners are called.
    Tovik::Testing::CFunctionCommand record([&] { told.push_back(adapter.GetSize()); });
    Tovik::Graphics::IConst2DSize& size = adapter;
    size.GetSizeChangedEvent().AddListener(&record);

    // A closed editor reports 0 by 0 even though its skin file is already set.
    EXPECT_EQ(size.GetSize(), Tovik::Core::C2DSize(0, 0));
    ASSERT_TRUE(adapter.Open(top, nullptr, nullptr));
    Tovik::Core::C2DSize first;
    EXPECT_EQ(size.GetSize(), gui.GetSize(first));
    EXPECT_GT(first.width, 0);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], first);

    ASSERT_TRUE(adapter.SetZoom(2.0));
    driver.Pump();
    ASSERT_EQ(told.size(), 2u);
    // The expected size is taken from the first one, not from the skin text: an editor opened at
    // 100 by 50 has to report 200 by 100 at zoom 2. Exactly one further event may come for the
    // change.
    EXPECT_EQ(told[1], Tovik::Core::C2DSize(first.width * 2, first.height * 2));
    // The command is a local while the adapter lives on in the fixture, so it has to be removed
    // before it goes out of scope.
    size.GetSizeChangedEvent().RemoveListener(&record);
}

TEST_F(CPluginEditorAdapterTest, ZoomAnswersTheEditorAndUnusableFactorsChangeNothing) {
    int loads = 0;
    // The event comes for loading and unloading alike. Adding IsAlive() counts 1 when a skin has
    // come up and 0 when it has gone, so one reload counts once.
    Tovik::Testing::CFunctionCommand countLoads([&] { loads += gui.GetSkinWidget().IsAlive(); });
    gui.GetSkinWidget().GetAliveChangedEvent().AddListener(&countLoads);
    ASSERT_TRUE(adapter.Open(top, nullptr, nullptr));
    ASSERT_EQ(loads, 1);

    // The zooms the hosting action makes of its percentages (150, 150 again, NaN, 0, -100).
    const struct {
        // The counts run on from case to case: opening made 1, the first 1.5 makes 2, and from
        // then on nothing may be loaded. The order matters, because the later cases check that the
        // 1.5 set by the first is kept.
        double zoom;
        int loads;
    } cases[] = {{1.5, 2}, {1.5, 2}, {std::nan(""), 2}, {0.0, 2}, {-1.0, 2}};
    for (const auto& c : cases) {
        // Unusable factors are answered with true as well; that they were ignored shows only in
        // the load count and the scale.
        EXPECT_TRUE(adapter.SetZoom(c.zoom)) << c.zoom;
        driver.Pump();
        EXPECT_EQ(loads, c.loads) << c.zoom;
        EXPECT_TRUE(Loaded(1.5)) << c.zoom;
    }
    gui.GetSkinWidget().GetAliveChangedEvent().RemoveListener(&countLoads);
}

TEST_F(CGenericEditorTest, ConstructedWithoutAPluginTheEditorIsUnconnected) {
    CGenericPluginEditor generic(nullptr, 1.0);
    EXPECT_EQ(generic.GetPlugin(), nullptr);
    // Polling is a property of the generic editor itself, so it is on even with no plug-in
    // attached.
    EXPECT_TRUE(generic.GetGUI().IsValuePolling());
    const Plugin::PluginGUITable& table = generic.GetGUI().GetGUIConnections().GetTable();
    EXPECT_EQ(table.productInfo, nullptr);
    EXPECT_EQ(table.inputParams, nullptr);
    EXPECT_EQ(table.pluginState, nullptr);

    // A skin that needs nothing of a plug-in shows.
    generic.SetSkinFile(sized.c_str());
    ASSERT_TRUE(generic.GetEditor().Open(top, nullptr, nullptr));
    EXPECT_TRUE(generic.GetGUI().GetSkinWidget().IsSkinLoaded(sized.c_str(), 1.0));
    generic.GetEditor().Close();
}

TEST_F(CGenericEditorTest, ConstructedWithAPluginTheEditorIsConnectedToItsParts) {
    CSmallPlugin plugin;
    CGenericPluginEditor generic(&plugin, 1.0);
    EXPECT_EQ(generic.GetPlugin(), &plugin);
    const Plugin::PluginGUITable& table = generic.GetGUI().GetGUIConnections().GetTable();
    EXPECT_EQ(table.productInfo, &plugin.productInfo);
    EXPECT_EQ(table.ioConfigurations, &plugin.processInfo);
    EXPECT_EQ(table.inputParams, &plugin.params);
    // The plug-in implements Serialize and DeSerialize itself, so its state entry is the same
    // object seen through its ISerializable base.
    EXPECT_EQ(table.pluginState, static_cast<Tovik::Serialization::ISerializable*>(&plugin));
    // What the plug-in does not give stays null, and what only a plug-in core gives too.
    EXPECT_EQ(table.inputStrings, nullptr);
    EXPECT_EQ(table.presetsManager, nullptr);
    EXPECT_EQ(table.midiController, nullptr);
    EXPECT_EQ(table.historyManager, nullptr);
    EXPECT_EQ(plugin.productInfoCalls, 1);
}

TEST_F(CGenericEditorTest, AttachingThePluginAgainConnectsNothingAnotherOneOrNoneReconnects) {
    // Both plug-ins are declared before the editor and so are destroyed after it. The connection
    // table keeps pointers into them, so this order has to stay.
    CSmallPlugin plugin;
    CSmallPlugin other;
    CGenericPluginEditor generic(&plugin, 1.0);
    generic.SetSkinFile(dsp.c_str());
    ASSERT_TRUE(generic.GetEditor().Open(top, nullptr, nullptr));
    Plugin::CAudioPluginSkinGUI& gui = generic.GetGUI();
    ASSERT_TRUE(gui.GetSkinWidget().IsSkinLoaded(dsp.c_str(), 1.0));

    // Connecting unloads the skin: the same plug-in leaves it in place.
    generic.SetPlugin(&plugin);
    EXPECT_EQ(plugin.productInfoCalls, 1);
    EXPECT_TRUE(gui.GetSkinWidget().IsSkinLoaded(dsp.c_str(), 1.0));

    generic.SetPlugin(&other);
    EXPECT_EQ(other.productInfoCalls, 1);
    EXPECT_EQ(gui.GetGUIConnections().GetTable().inputParams, &other.params);
    // A different plug-in drops the skin and the model objects tied to the old one, and SetPlugin
    // does not load it again by itself. The window is still open, so an explicit LoadSkin brings
    // the skin back, now over the new plug-in.
    EXPECT_FALSE(gui.GetSkinWidget().IsAlive());
    EXPECT_EQ(SkinParam(gui, "dsp.input1"), nullptr);
    ASSERT_TRUE(gui.LoadSkin());
    EXPECT_NE(SkinParam(gui, "dsp.input1"), nullptr);

    generic.SetPlugin(nullptr);
    EXPECT_EQ(generic.GetPlugin(), nullptr);
    EXPECT_EQ(gui.GetGUIConnections().GetTable().inputParams, nullptr);
    EXPECT_FALSE(gui.GetSkinWidget().IsAlive());
    EXPECT_EQ(SkinParam(gui, "dsp.input1"), nullptr);
    // Detaching twice is allowed, and the count of 1 shows that the plug-in detached before is not
    // asked again.
    generic.SetPlugin(nullptr);
    EXPECT_EQ(other.productInfoCalls, 1);
    generic.GetEditor().Close();
}

TEST_F(CGenericEditorTest, TheZoomReachesTheEditorAndUnusableOnesLeaveItsOwn) {
    CSmallPlugin plugin;
    const struct {
        double zoom;
        // The scale expected for the zoom given: usable ones pass through, while NaN, 0 and
        // negative ones leave the editor at 1.0.
        double shown;
    } cases[] = {{1.5, 1.5}, {1.0, 1.0}, {std::nan(""), 1.0}, {0.0, 1.0}, {-1.0, 1.0}};
    for (const auto& c : cases) {
        // Each case builds a new editor, so an unusable zoom falls back to 1.0 and not to the 1.5
        // of an earlier case, unlike SetZoom on an editor that is already running.
        CGenericPluginEditor generic(&plugin, c.zoom);
        generic.SetSkinFile(sized.c_str());
        ASSERT_TRUE(generic.GetEditor().Open(top, nullptr, nullptr)) << c.zoom;
        EXPECT_TRUE(generic.GetGUI().GetSkinWidget().IsSkinLoaded(sized.c_str(), c.shown))
            << c.zoom;
        // Nothing left to do for the scale: no second load comes.
        int loads = 0;
        // Counts every alive change, unloads too, because none at all is expected here.
        Tovik::Testing::CFunctionCommand countLoads([&] { ++loads; });
        generic.GetGUI().GetSkinWidget().GetAliveChangedEvent().AddListener(&countLoads);
        driver.Pump();
        EXPECT_EQ(loads, 0) << c.zoom;
        generic.GetGUI().GetSkinWidget().GetAliveChangedEvent().RemoveListener(&countLoads);
        generic.GetEditor().Close();
    }
}

// The skin's own zoom parameter over the generic editor: 150 written to it rebuilds the skin
// once, at the host's zoom times 1.5, and the rebuilt skin reads 150 back.
TEST_F(CGenericEditorTest, TheSkinsZoomParameterScalesOverTheHostsZoom) {
    CSmallPlugin plugin;
    const std::string zoomed =
        WriteSkin("zoomed.timl", "<SKIN width=\"100\" height=\"50\"><MODEL><REQUIRED_OBJECTS "
                                 "object_ids=\"gui.zoom\"/></MODEL></SKIN>");
    // The two zooms multiply: with the parameter at 150, host zoom 1.0 gives a scale of 1.5 and
    // host zoom 2.0 gives 3.0.
    for (const double host : {1.0, 2.0}) {
        CGenericPluginEditor generic(&plugin, host);
        generic.SetSkinFile(zoomed.c_str());
        ASSERT_TRUE(generic.GetEditor().Open(top, nullptr, nullptr)) << host;
        Tovik::AppEngine::CGUISkinWidget& widget = generic.GetGUI().GetSkinWidget();
        int loads = 0;
        Tovik::Testing::CFunctionCommand countLoads([&] { loads += widget.IsAlive() ? 1 : 0; });
        widget.GetAliveChangedEvent().AddListener(&countLoads);
        Tovik::DataModel::ICaptureParam* zoom = SkinParam(generic.GetGUI(), "gui.zoom");
        ASSERT_NE(zoom, nullptr) << host;
        // The parameter is in percent and leaves out the host's part, so it starts at 100 even
        // when the host's zoom is 2.0.
        EXPECT_EQ(zoom->GetValue(), 100.0) << host;
        zoom->SetValue(150);
        driver.Pump();
        EXPECT_EQ(loads, 1) << host;
        EXPECT_TRUE(widget.IsSkinLoaded(zoomed.c_str(), host * 1.5)) << host;
        // The rebuild replaced the skin, so the parameter is fetched anew; the pointer from before
        // it must not be used any more.
        zoom = SkinParam(generic.GetGUI(), "gui.zoom");
        ASSERT_NE(zoom, nullptr) << host;
        EXPECT_EQ(zoom->GetValue(), 150.0) << host;
        widget.GetAliveChangedEvent().RemoveListener(&countLoads);
        generic.GetEditor().Close();
    }
}

TEST_F(CGenericEditorTest, ThePluginsValuesAreReadAtEveryTickEvenWhenNobodyIsTold) {
    CSmallPlugin plugin;
    CGenericPluginEditor generic(&plugin, 1.0);
    generic.SetSkinFile(dsp.c_str());
    ASSERT_TRUE(generic.GetEditor().Open(top, nullptr, nullptr));
    // The plug-in's own editor, connected alike, waits for a change it is told of.
    Plugin::CAudioPluginSkinGUI own;
    own.ChangeSkinFile(dsp.c_str());
    // Both editors now use one connection table and therefore the same quiet parameter. What
    // differs is the polling, so a difference in the values shown can be put down to it.
    own.SetGUIConnections(&generic.GetGUI().GetGUIConnections());
    ASSERT_TRUE(own.Open(top));

    Tovik::DataModel::ICaptureParam* shown = SkinParam(generic.GetGUI(), "dsp.input1");
    Tovik::DataModel::ICaptureParam* ownShown = SkinParam(own, "dsp.input1");
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(ownShown, nullptr);
    // Written straight into the atomic, past SetValue, so no change is announced.
    plugin.params.quiet.quiet = 7.0;
    driver.RunFor(200);
    EXPECT_EQ(shown->GetValue(), 7.0);
    // The counter-check: had the change been announced somehow, this editor would show 7 as well,
    // and the check on the generic one would say nothing about polling.
    EXPECT_EQ(ownShown->GetValue(), 0.0);
    // This editor uses connections owned by the generic one, so it is closed first; being declared
    // later, it is also destroyed first.
    own.Close();
    generic.GetEditor().Close();
}

TEST_F(CGenericEditorTest, ANewSkinFileShowsAtTheNextLoad) {
    CSmallPlugin plugin;
    CGenericPluginEditor generic(&plugin, 1.0);
    generic.SetSkinFile(sized.c_str());
    Plugin::IPluginEditor& editor = generic.GetEditor();
    ASSERT_TRUE(editor.Open(top, nullptr, nullptr));
    Tovik::AppEngine::CGUISkinWidget& widget = generic.GetGUI().GetSkinWidget();
    // On an open editor this only sets the file for later: the skin on show stays loaded until
    // something else causes a load.
    generic.SetSkinFile(dsp.c_str());
    EXPECT_TRUE(widget.IsSkinLoaded(sized.c_str(), 1.0));
    // The next load, for a new zoom, shows the new file over the plug-in.
    ASSERT_TRUE(editor.SetZoom(2.0));
    driver.Pump();
    EXPECT_TRUE(widget.IsSkinLoaded(dsp.c_str(), 2.0));
    EXPECT_NE(SkinParam(generic.GetGUI(), "dsp.input1"), nullptr);
    editor.Close();
}

// The wah through its core wrapper, as the built-in plug-in value presents a running instance.
class CWahCoreEditorTest : public CGenericEditorTest {
protected:
    CWahCoreEditorTest()
        : wrapper(Core()) {}

    // Fills the core with pointers borrowed from the host's parts, nothing is copied or owned. One
    // internals object serves as both presets manager and state.
    Plugin::AudioPluginCore Core() {
        Plugin::AudioPluginCore core;
        core.filter = host.internals->GetFilter();
        core.productInfo = host.internals->GetProductInfo();
        core.params = host.params.get();
        core.strings = &host.internals->GetInputStrings();
        core.presetsManager = host.internals.get();
        core.state = host.internals.get();
        return core;
    }
    Tovik::DataModel::ICaptureParam& Param(int index) { return *host.params->GetItem(index); }
    // A value of the parameter's range away from its current one.
    double OtherValue(int index) {
        const auto& info = Param(index).GetInfo();
        const double middle = (info.GetMin() + info.GetMax()) / 2;
        // Over a range of 0 to 10, a parameter at 5 gets 10 and one at any other value gets 5. The
        // result differs from the current value as long as the range is not empty.
        return Param(index).GetValue() == middle ? info.GetMax() : middle;
    }

    // Must stay declared before wrapper: the constructor calls Core() to initialise wrapper, and
    // Core() reads host, which has to be built by then. It also outlives the wrapper that points
    // into it.
    Tovik::Testing::CPluginTestHost host{{}, Tovik::Products::Wah::CreateFilter()};
    Plugin::CAudioPluginCoreWrapper wrapper;
};

TEST_F(CWahCoreEditorTest, TheSkinFollowsTheInstancesParameter) {
    CGenericPluginEditor generic(&wrapper, 1.0);
    generic.SetSkinFile(dsp.c_str());
    ASSERT_TRUE(generic.GetEditor().Open(top, nullptr, nullptr));
    Tovik::DataModel::ICaptureParam* shown = SkinParam(generic.GetGUI(), "dsp.input1");
    ASSERT_NE(shown, nullptr);
    // The matching names show that the skin's object stands for index 1 of the instance's own
    // parameters.
    EXPECT_STREQ(shown->GetInfo().GetName(), Param(1).GetInfo().GetName());
    EXPECT_EQ(SkinParam(generic.GetGUI(), "dsp.input2"), nullptr) << "only what the skin uses";

    const double value = OtherValue(1);
    Param(1).SetValue(value);
    // The new value reaches the skin's object while the message loop runs, so it is compared only
    // after this.
    driver.RunFor(200);
    EXPECT_EQ(shown->GetValue(), value);
    generic.GetEditor().Close();
}

TEST_F(CWahCoreEditorTest, DetachedOrDestroyedWhileThePluginProcessesNoProxyOutlivesIt) {
    // The host is set up before the thread starts, since the thread runs blocks from its first
    // pass.
    host.Init();
    std::atomic<bool> stop{false};
    // Both values are taken before the thread starts, because OtherValue depends on the current
    // value and the thread keeps changing it.
    const double values[2] = {Param(1).GetValue(), OtherValue(1)};
    std::thread audio([&] {
        for (int block = 0; !stop.load(); ++block) {
            host.RunBlock(64);
            // Even blocks write the original value and odd ones the other, so the parameter keeps
            // changing while the editor is opened, detached and destroyed.
            Param(1).SetValue(values[block % 2]);
        }
    });

    // Held by pointer so that the test can destroy the editor at a chosen moment while the thread
    // is still running.
    auto generic = std::make_unique<CGenericPluginEditor>(&wrapper, 1.0);
    generic->SetSkinFile(dsp.c_str());
    ASSERT_TRUE(generic->GetEditor().Open(top, nullptr, nullptr));
    ASSERT_NE(SkinParam(generic->GetGUI(), "dsp.input1"), nullptr);
    driver.RunFor(200);

    generic->SetPlugin(nullptr);
    EXPECT_FALSE(generic->GetGUI().GetSkinWidget().IsAlive());
    EXPECT_EQ(SkinParam(generic->GetGUI(), "dsp.input1"), nullptr);
    // Keeps the message loop and the thread going after the detach, so that anything still tied to
    // the removed objects would get the chance to run.
    driver.RunFor(200);

    // Attached again and shown, then destroyed with its window open.
    generic->SetPlugin(&wrapper);
    ASSERT_TRUE(generic->GetGUI().LoadSkin());
    ASSERT_NE(SkinParam(generic->GetGUI(), "dsp.input1"), nullptr);
    driver.RunFor(200);
    // Close is left out on purpose here: the destructor alone has to take down the open window and
    // the skin's ties to the parameters.
    generic.reset();
    driver.RunFor(200);

    // The thread uses host, stop and values, so it has to be stopped and joined before the locals
    // and the fixture go away.
    stop = true;
    audio.join();
}

} // namespace GenericEditorTests
