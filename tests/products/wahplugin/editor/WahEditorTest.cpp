// The wah's editor shown as a host shows it, headless: the size asked first, the factory skin
// opened in the host's window with the plug-in's own objects, the zoom, the audio the host
// renders reaching the editor, and every order in which a host takes it all down.

#include "WahEditorHost.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "core/Command.h"
#include "core/log/MessageLog.h"
#include "datamodel/guiwidgets/GUICurveViewer.h"
#include "datamodel/guiwidgets/GUIImageParamButton.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIImageParamMeter.h"
#include "gui/lightwidgets/LightWidget.h"
#include "gui/windows/WindowState.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "win/Messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

using namespace WahEditorTest;
using Tovik::Audio::Plugin::CAudioPluginSkinGUI;
namespace GUIWidgets = Tovik::DataModel::GUIWidgets;

Win::HWND RootOfWahEditorWindow(Win::HWND window) {
    while (Win::HWND parent = Win::GetParent(window))
        window = parent;
    return window;
}

// Counts the skin loads of an editor while it lives.
class CWahSkinLoads final : public Tovik::Core::ICommand {
public:
    explicit CWahSkinLoads(CAudioPluginSkinGUI& editor)
        : m_editor(editor) {
        m_editor.GetSkinWidget().GetAliveChangedEvent().AddListener(this);
    }
    ~CWahSkinLoads() override {
        m_editor.GetSkinWidget().GetAliveChangedEvent().RemoveListener(this);
    }
    void Execute() override { count += m_editor.GetSkinWidget().IsAlive() ? 1 : 0; }

    int count = 0;

private:
    CAudioPluginSkinGUI& m_editor;
};

// "Position" and "Lo Peak" of the wah, as the host and the skin number them.
constexpr int kPositionInput = 3;
constexpr int kLoPeakInput = 11;

class WahEditor : public CWahEditorTest {
protected:
    // The knob or switch that writes the skin's "dsp.input<i>", or null.
    Tovik::GUI::ILightWidget* ControlOf(CAudioPluginSkinGUI& editor, int input) {
        auto* param = SkinObject<Tovik::DataModel::ICaptureParam>(
            editor, "dsp.input" + std::to_string(input));
        if (!param)
            return nullptr;
        for (auto* knob : WahEditorWidgets<GUIWidgets::CGUIImageParamKnob>(editor))
            if (knob->GetParamControl().GetWritableParam() == param)
                return knob;
        for (auto* button : WahEditorWidgets<GUIWidgets::CGUIImageParamButton>(editor))
            if (button->GetParamControl().GetWritableParam() == param)
                return button;
        return nullptr;
    }
    static Win::POINT At(const Tovik::GUI::ILightWidget& target, int x, int y) {
        const Tovik::Core::C2DPoint origin = target.GetScreenPosition();
        return {static_cast<int>(origin.x) + x, static_cast<int>(origin.y) + y};
    }
    // The effect GUIs' stand-by windows alive.
    int StandByWindows() {
        int count = 0;
        driver.FindWindow([&count](Win::HWND window) {
            count += Tovik::GUI::IsNullWindow(window) ? 1 : 0;
            return false;
        });
        return count;
    }
};

TEST_F(WahEditor, TheSizeAskedFirstIsTheSkinsAndTheHostsViewTakesTheEditorOver) {
    CWahInstance wah;
    ASSERT_NE(wah.Editor(), nullptr);
    const AAX_Point size = wah.ViewSize();
    EXPECT_EQ(size.horz, 800.0f);
    EXPECT_EQ(size.vert, 600.0f);
    EXPECT_EQ(StandByWindows(), 1);

    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    CAudioPluginSkinGUI& editor = *wah.Editor();
    ASSERT_NE(editor.GetWindowHandle(), nullptr);
    EXPECT_EQ(RootOfWahEditorWindow(editor.GetWindowHandle()), hostWindow);
    EXPECT_TRUE(Win::IsWindowVisible(editor.GetWindowHandle()));
    // The stand-by window is gone with the host's view.
    EXPECT_EQ(StandByWindows(), 0);
    EXPECT_EQ(wah.ViewSize().horz, 800.0f);
}

TEST_F(WahEditor, OpensTheFactorySkinSilentlyWithEveryControlOnItsPluginObject) {
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
    CAudioPluginSkinGUI& editor = *wah.Editor();
    ASSERT_TRUE(editor.GetSkinWidget().IsAlive());
    EXPECT_TRUE(editor.GetSkinWidget().IsSkinLoaded(
        static_cast<const char*>(editor.GetGlobalSkinFile()), 1.0));

    // The native list of "Sync Rate" aside, every parameter has its knob or switch.
    constexpr int kSyncRate = 19;
    for (int i = 0; i < 23; ++i)
        if (i != kSyncRate) {
            EXPECT_NE(ControlOf(editor, i), nullptr) << i;
        }
    const auto meters = WahEditorWidgets<GUIWidgets::CGUIImageParamMeter>(editor);
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0]->GetViewer().GetParam(),
              SkinObject<Tovik::DataModel::IConstCaptureParam>(editor, "dsp.private_output0"));
    const auto graphs = WahEditorWidgets<GUIWidgets::CGUICurveViewer>(editor);
    ASSERT_EQ(graphs.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NE(graphs[k]->GetCurveViewer().GetCurve(), nullptr);
        EXPECT_EQ(graphs[k]->GetCurveViewer().GetCurve(),
                  SkinObject<Tovik::DataModel::IConstCaptureCurve>(editor, "dsp.output_curve" +
                                                                               std::to_string(k)))
            << k;
    }
}

// The zoom the skin writes reloads once and asks the host once for the new size; the host's
// scale factor multiplies it.
TEST_F(WahEditor, AZoomOf150ReloadsOnceAndResizesTheHostsViewOnce) {
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    CAudioPluginSkinGUI& editor = *wah.Editor();
    CWahSkinLoads loads(editor);
    const std::size_t sizesBefore = wah.Container()->Sizes().size();

    // The setter behind the skin's "gui.zoom", in percent.
    editor.SetZoomPercent(150);
    driver.Pump();
    EXPECT_EQ(loads.count, 1);
    ASSERT_EQ(wah.Container()->Sizes().size(), sizesBefore + 1);
    EXPECT_EQ(wah.Container()->Sizes().back().horz, 1200.0f);
    EXPECT_EQ(wah.Container()->Sizes().back().vert, 900.0f);
    EXPECT_EQ(wah.ViewSize().horz, 1200.0f);

    // The host's own scale on top, back to 1 then.
    EXPECT_TRUE(editor.SetScaleFactor(2.0 / 1.5));
    driver.Pump();
    EXPECT_EQ(loads.count, 2);
    EXPECT_EQ(wah.Container()->Sizes().back().horz, 1600.0f);
    EXPECT_TRUE(editor.SetScaleFactor(1.0));
    driver.Pump();
    EXPECT_EQ(wah.Container()->Sizes().back().horz, 1200.0f);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

TEST_F(WahEditor, AKnobDraggedChangesTheHostsParameter) {
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    Tovik::GUI::ILightWidget* knob = ControlOf(*wah.Editor(), kLoPeakInput);
    ASSERT_NE(knob, nullptr);
    const std::string id = wah.ParameterIDs().at(kLoPeakInput);
    auto* param = SkinObject<Tovik::DataModel::ICaptureParam>(
        *wah.Editor(), "dsp.input" + std::to_string(kLoPeakInput));
    ASSERT_NE(param, nullptr);
    const double before = wah.Normalized(id);
    const double skinBefore = param->GetValue();
    driver.MoveToScreen(At(*knob, 24, 30));
    driver.Press();
    driver.MoveToScreen(At(*knob, 24, 20));
    driver.MoveToScreen(At(*knob, 24, 5));
    driver.Release();
    driver.Pump();
    EXPECT_GT(param->GetValue(), skinBefore);
    wah.Idle();
    EXPECT_GT(wah.Normalized(id), before);
}

// The host renders with the editor open: the pedal's meter and the response curves follow at
// the proxies' next tick, and the render calls neither allocate nor wait for a lock.
TEST_F(WahEditor, TheMeterAndCurvesFollowTheRenderedAudioWhichNeitherAllocatesNorLocks) {
    CWahInstance wah;
    ASSERT_NE(wah.render, nullptr);
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    CAudioPluginSkinGUI& editor = *wah.Editor();
    auto* pedal = SkinObject<Tovik::DataModel::IConstCaptureParam>(editor, "dsp.private_output0");
    auto* curve = SkinObject<Tovik::DataModel::IConstCaptureCurve>(editor, "dsp.output_curve1");
    ASSERT_NE(pedal, nullptr);
    ASSERT_NE(curve, nullptr);
    wah.Render(4);
    driver.RunFor(200);
    const double pedalBefore = pedal->GetValue();
    const double curveBefore = curve->GetValue().Evaluate(1000.0);

    const std::string position = wah.ParameterIDs().at(kPositionInput);
    wah.Parameters().SetParameterNormalizedValue(position.c_str(), 0.9);
    wah.Render(1);
    {
        Tovik::Testing::CAllocationCounter allocations;
        Tovik::Testing::CLockCounter locks;
        wah.Render(40);
        EXPECT_EQ(allocations.GetCount(), 0u);
        EXPECT_EQ(locks.GetCount(), 0u);
    }
    driver.RunFor(200);
    EXPECT_GT(pedal->GetValue(), pedalBefore + 10.0);
    EXPECT_NE(curve->GetValue().Evaluate(1000.0), curveBefore);
}

TEST_F(WahEditor, TheViewClosedAndOpenedAgainKeepsTheSkinsState) {
    CWahInstance wah;
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    CAudioPluginSkinGUI& editor = *wah.Editor();
    editor.SetZoomPercent(150);
    driver.Pump();
    ASSERT_EQ(wah.CloseView(), AAX_SUCCESS);
    EXPECT_EQ(editor.GetWindowHandle(), nullptr);
    driver.Pump();
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    ASSERT_NE(editor.GetWindowHandle(), nullptr);
    EXPECT_TRUE(editor.GetSkinWidget().IsSkinLoaded(
        static_cast<const char*>(editor.GetGlobalSkinFile()), 1.5));
    EXPECT_EQ(wah.ViewSize().horz, 1200.0f);
}

// The state saved with the editor at 150 % restores into a second instance whose editor is
// open: one reload, at the saved zoom.
TEST_F(WahEditor, TheStateSavedAtAZoomRestoresItIntoAnOpenEditor) {
    std::unique_ptr<AAX_CChunkBuffer> chunk;
    AAX_CTypeID chunkID = 0;
    {
        CWahInstance source;
        ASSERT_EQ(source.OpenView(hostWindow), AAX_SUCCESS);
        source.Editor()->SetZoomPercent(150);
        driver.Pump();
        std::int32_t count = 0;
        source.Parameters().GetNumberOfChunks(&count);
        ASSERT_GT(count, 0);
        source.Parameters().GetChunkIDFromIndex(count - 1, &chunkID);
        std::uint32_t size = 0;
        ASSERT_EQ(source.Parameters().GetChunkSize(chunkID, &size), AAX_SUCCESS);
        chunk = std::make_unique<AAX_CChunkBuffer>(size);
        chunk->Record()->id = chunkID;
        ASSERT_EQ(source.Parameters().GetChunk(chunkID, chunk->Record()), AAX_SUCCESS);
    }

    CWahInstance target;
    ASSERT_EQ(target.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    CAudioPluginSkinGUI& editor = *target.Editor();
    CWahSkinLoads loads(editor);
    const std::size_t sizesBefore = target.Container()->Sizes().size();
    ASSERT_EQ(target.Parameters().SetChunk(chunkID, chunk->Record(), chunk->DataCapacity()),
              AAX_SUCCESS);
    driver.Pump();
    EXPECT_EQ(editor.GetZoomPercent(), 150.0);
    EXPECT_EQ(loads.count, 1);
    EXPECT_TRUE(editor.GetSkinWidget().IsSkinLoaded(
        static_cast<const char*>(editor.GetGlobalSkinFile()), 1.5));
    ASSERT_EQ(target.Container()->Sizes().size(), sizesBefore + 1);
    EXPECT_EQ(target.Container()->Sizes().back().horz, 1200.0f);
}

// Whatever order the host takes everything down in, nothing of the editor is left: the driver
// reports leaked windows, the sanitizers freed memory touched and memory leaked, and no timer
// of the editor fires afterwards.
TEST_F(WahEditor, EveryTeardownOrderLeavesNothingOfTheEditorRunning) {
    enum EOrder { kHosts, kInstanceShutDownWithTheViewOpen, kGUIDeletedWithTheViewOpen, kStandBy };
    for (const EOrder order :
         {kHosts, kInstanceShutDownWithTheViewOpen, kGUIDeletedWithTheViewOpen, kStandBy}) {
        SCOPED_TRACE(order);
        auto wah = std::make_unique<CWahInstance>();
        if (order == kStandBy)
            wah->ViewSize();
        else
            ASSERT_EQ(wah->OpenView(hostWindow), AAX_SUCCESS);
        wah->Render(2);
        // The trace sees the editor's timers while it is open.
        driver.Trace(nullptr, {Win::WM_TIMER});
        driver.RunFor(100);
        EXPECT_FALSE(driver.TakeTrace().empty());
        driver.StopTrace();
        switch (order) {
        case kHosts:
        case kStandBy:
            wah->Close();
            break;
        case kInstanceShutDownWithTheViewOpen:
            wah->ShutDownWithTheViewOpen();
            break;
        case kGUIDeletedWithTheViewOpen: {
            CAudioPluginSkinGUI* editor = wah->Editor();
            wah->m_gui.reset();
            EXPECT_EQ(editor->GetWindowHandle(), nullptr);
            driver.RunFor(100);
            wah->render.reset();
            wah->parameters->Uninitialize();
            wah->parameters.reset();
            break;
        }
        }
        wah.reset();
        driver.Trace(nullptr, {Win::WM_TIMER});
        driver.RunFor(500);
        EXPECT_TRUE(driver.TakeTrace().empty());
        driver.StopTrace();
        EXPECT_EQ(StandByWindows(), 0);
        // Only the host's window is left.
        int windows = 0;
        driver.FindWindow([&windows, this](Win::HWND window) {
            windows += window != hostWindow && RootOfWahEditorWindow(window) == hostWindow;
            return false;
        });
        EXPECT_EQ(windows, 0);
    }
}

// An instance whose view never opens makes no window of its editor and runs none of its timers.
TEST_F(WahEditor, AnInstanceWithoutAViewMakesNoEditorWindowAndRunsNoTimer) {
    int before = 0;
    driver.FindWindow([&before](Win::HWND) {
        ++before;
        return false;
    });
    driver.Trace(nullptr, {Win::WM_TIMER});
    {
        CWahInstance wah;
        wah.Render(8);
        driver.RunFor(500);
        int during = 0;
        driver.FindWindow([&during](Win::HWND) {
            ++during;
            return false;
        });
        // At most the main-thread invoker's own message window beside those before.
        EXPECT_LE(during, before + 1);
        EXPECT_EQ(wah.Editor()->GetWindowHandle(), nullptr);
    }
    EXPECT_TRUE(driver.TakeTrace().empty());
    driver.StopTrace();
}

// One second of automation of every parameter, as a host sends it (the parameters changed on its
// main thread, the blocks rendered on its audio thread), queues no more work on the editor's
// thread when the changes are many than when they are few: the proxies turn them into one
// notification per tick, and nothing posts per change.
TEST_F(WahEditor, AutomationOfEveryParameterPostsWorkBoundedByTheTicksNotByTheChanges) {
    CWahInstance wah;
    ASSERT_NE(wah.render, nullptr);
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    driver.Pump();
    const std::vector<std::string> ids = wah.ParameterIDs();
    // Blocks of 256 frames at 48 kHz; the editor's thread runs its timers between them.
    constexpr int kBlocks = 188;
    constexpr int kBlockMs = 5;
    std::size_t posted[2] = {};
    std::size_t ticks[2] = {};
    long long changes[2] = {};
    for (const int perBlock : {1, 16}) {
        const int run = perBlock == 1 ? 0 : 1;
        driver.Trace();
        for (int block = 0; block < kBlocks; ++block) {
            for (int k = 0; k < perBlock; ++k) {
                for (std::size_t i = 0; i < ids.size(); ++i) {
                    const double value = ((block * perBlock + k + static_cast<int>(i)) % 10) / 10.0;
                    wah.Parameters().SetParameterNormalizedValue(ids[i].c_str(), value);
                    ++changes[run];
                }
            }
            std::thread audio([&wah] { wah.Render(1); });
            audio.join();
            driver.RunFor(kBlockMs);
        }
        for (const Win::STraceEntry& entry : driver.TakeTrace()) {
            posted[run] += entry.kind == Win::STraceEntry::EKind::Posted ? 1 : 0;
            ticks[run] +=
                entry.kind == Win::STraceEntry::EKind::Dispatched && entry.message == Win::WM_TIMER
                    ? 1
                    : 0;
        }
        driver.StopTrace();
    }
    EXPECT_GT(changes[1], 10 * static_cast<long long>(kBlocks));
    // The trace saw the editor's ticks; the work posted is bounded by them, not by the changes.
    for (const int run : {0, 1}) {
        EXPECT_GE(ticks[run], 20u);
        EXPECT_LE(posted[run], ticks[run]);
    }
    EXPECT_LE(posted[1], posted[0] + 2) << changes[1] << " changes";
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

// The editor announces the steps of its model's build in the model's log (the load's report),
// and each step holds its own objects: the editor's before the export, the plug-in's in it.
class CWahEditorBuildSteps final
    : public Tovik::Core::IMessageLog,
      public Tovik::Core::TIArgCommand<Tovik::Runtime::IConstDynamicObjectsDictionary::Entry&> {
public:
    void LogMessage(int type, const char* text, unsigned) override {
        if (type == 2 && std::strstr(text, "editor") == nullptr &&
            std::strstr(text, "plug-in") == nullptr)
            return;
        events.push_back(std::to_string(type) + ":" + text);
    }
    void Execute(Tovik::Runtime::IConstDynamicObjectsDictionary::Entry& entry) override {
        events.emplace_back(entry.name);
    }
    std::vector<std::string> events;
};

TEST_F(WahEditor, TheModelsBuildAnnouncesTheEditorsObjectsThenThePluginsExport) {
    CWahInstance wah;
    ASSERT_NE(wah.Editor(), nullptr);
    Tovik::AppEngine::IAppObjectsDictionary& objects =
        wah.Editor()->GetSkinWidget().GetSkinData().GetModel().GetObjects();
    CWahEditorBuildSteps steps;
    Tovik::Core::IMessageLog* const previous = objects.SetMessageLog(&steps);
    objects.GetObjectAddedEvent().AddListener(&steps);
    ASSERT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
    objects.GetObjectAddedEvent().RemoveListener(&steps);
    objects.SetMessageLog(previous);
    driver.Pump();

    const std::vector<std::string>& events = steps.events;
    const auto at = [&events](const std::string& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    const std::ptrdiff_t build = at("2:Building the editor's model...");
    const std::ptrdiff_t editor = at("2:Adding the editor's objects...");
    const std::ptrdiff_t exported = at("2:Exporting the plug-in's objects...");
    const std::ptrdiff_t load = at("2:Loading the editor's skin...");
    const auto end = static_cast<std::ptrdiff_t>(events.size());
    ASSERT_TRUE(build < editor && editor < exported && exported < load && load < end)
        << ::testing::PrintToString(events);
    EXPECT_LT(at("current_preset.name"), exported);
    EXPECT_GT(at("current_preset.name"), editor);
    int pluginObjects = 0;
    for (std::ptrdiff_t i = exported + 1; i < load; ++i) {
        const std::string& name = events[static_cast<std::size_t>(i)];
        // "global", the hosting actions' factory, follows the export: the wah has no global
        // model, so the editor offers an empty one.
        if (name == "global")
            continue;
        EXPECT_TRUE(name.rfind("dsp.", 0) == 0 || name.rfind("midi.", 0) == 0) << name;
        ++pluginObjects;
    }
    EXPECT_LT(at("global"), load);
    EXPECT_GT(pluginObjects, 23);
    // Neither the steps nor anything else the model logged were errors or warnings.
    for (const std::string& event : events)
        EXPECT_NE(event.rfind("0:", 0), 0u) << event;
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

} // namespace
