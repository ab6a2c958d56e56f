// What a user does in the wah's editor reaching the plug-in as a host drives it, and what the
// host does reaching the editor: presets stepped from the skin's preset bar, saved, copied and
// pasted from its presets menu; a knob drag undone and redone; a controller learned from a
// knob's menu; host automation, preset loads and restored states that never mark the preset.
// Every flow runs twice: with the GUI thread alone, and with a second thread rendering blocks
// through the adapter as a host's audio thread does.

#include "WahEditorHost.h"

#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/PresetsManager.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/guiwidgets/GUIStringViewers.h"
#include "datamodel/info/Action.h"
#include "ext/aax/ContextFields.h"
#include "gui/lightwidgets/LightWidget.h"
#include "serialization/history/HistoryManager.h"
#include "serialization/history/IncrementalHistoryManager.h"
#include "support/AllocationCounter.h"
#include "support/FunctionCommand.h"
#include "support/LockCounter.h"
#include "win/Controls.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace FlowHost = WahEditorTest;
namespace Win = Tovik::Platform::Win;
namespace FlowWidgets = Tovik::DataModel::GUIWidgets;
using FlowEditor = Tovik::Audio::Plugin::CAudioPluginSkinGUI;

// "Position" and "Lo Peak", as the host and the skin number the wah's parameters.
constexpr int kFlowPosition = 3;
constexpr int kFlowLoPeak = 11;

// The light widgets of the type in the editor's skin, as the host's fixture walks them.
template <class T>
std::vector<T*> FlowWidgetsOf(FlowEditor& editor) {
    return FlowHost::WahEditorWidgets<T>(editor);
}

// The middle of a widget, in its skin window's client coordinates.
Win::POINT FlowMiddleOf(const Tovik::GUI::ILightWidget& widget) {
    const auto corner = widget.GetPositionInHost();
    return {static_cast<int>(corner.x + widget.GetSize().width / 2),
            static_cast<int>(corner.y + widget.GetSize().height / 2)};
}

// The plain values of a preset file's "inputParams", by index.
std::map<int, double> FlowPresetFileValues(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string content = text.str();
    std::map<int, double> values;
    const std::size_t start = content.find("<inputParams");
    if (start == std::string::npos)
        return values;
    const std::string element = content.substr(start, content.find("/>", start) - start);
    const std::regex attribute(R"re(\bp(\d+)="([^"]*)")re");
    for (std::sregex_iterator it(element.begin(), element.end(), attribute), end; it != end; ++it)
        values[std::stoi((*it)[1])] = std::stod((*it)[2]);
    return values;
}

std::string FlowFileText(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

AAX_CMidiPacket FlowControlChange(int number, int value) {
    AAX_CMidiPacket packet;
    packet.timestamp = 0;
    packet.length = 3;
    packet.data[0] = 0xB0;
    packet.data[1] = static_cast<unsigned char>(number);
    packet.data[2] = static_cast<unsigned char>(value);
    packet.data[3] = 0;
    return packet;
}

// The host's audio side of an instance: blocks rendered here, or by a thread of their own that
// renders until stopped. MIDI input is given to one block, on the thread that renders. Past the
// first blocks, no render call allocates or waits for a lock, whatever the editor does meanwhile
// and whatever the control changes drive (checked as the audio side goes).
class CFlowAudio {
public:
    CFlowAudio(FlowHost::CWahInstance& wah, bool threaded)
        : m_wah(wah) {
        m_wah.render->SetMIDINode(TovikExt::AAXPlugin::kMIDIInField, &m_midi);
        if (threaded)
            m_thread = std::thread([this] { Loop(); });
    }
    ~CFlowAudio() {
        Stop();
        EXPECT_EQ(m_allocations, 0u);
        EXPECT_EQ(m_locks, 0u);
    }

    // At least this many blocks more rendered.
    void Blocks(int count) {
        if (!m_thread.joinable()) {
            for (int block = 0; block < count; ++block)
                RenderBlock();
            return;
        }
        std::unique_lock lock(m_mutex);
        const long target = m_rendered + count;
        m_changed.wait(lock, [&] { return m_rendered >= target; });
    }
    // One block with the packets as its MIDI input.
    void BlockWithMIDI(std::vector<AAX_CMidiPacket> packets) {
        if (!m_thread.joinable()) {
            m_midi.SetInput(std::move(packets));
            RenderBlock();
            m_midi.SetInput({});
            return;
        }
        std::unique_lock lock(m_mutex);
        m_pendingMIDI = std::move(packets);
        m_hasMIDI = true;
        m_changed.wait(lock, [&] { return !m_hasMIDI; });
    }
    void Stop() {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_thread.join();
    }

private:
    // One block, counted once the instance has run its first two.
    void RenderBlock() {
        std::size_t allocations = 0;
        std::size_t locks = 0;
        {
            Tovik::Testing::CAllocationCounter allocationCounter;
            Tovik::Testing::CLockCounter lockCounter;
            m_wah.Render(1);
            allocations = allocationCounter.GetCount();
            locks = lockCounter.GetCount();
        }
        if (m_rendered >= 2) {
            m_allocations += allocations;
            m_locks += locks;
        }
        ++m_rendered;
    }
    void Loop() {
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_stop)
                    return;
                if (m_hasMIDI)
                    m_midi.SetInput(std::move(m_pendingMIDI));
                RenderBlock();
                if (m_hasMIDI) {
                    m_midi.SetInput({});
                    m_hasMIDI = false;
                }
            }
            m_changed.notify_all();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

    FlowHost::CWahInstance& m_wah;
    Tovik::Platform::AAXHost::CRecordingMIDINode m_midi{m_wah.log};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<AAX_CMidiPacket> m_pendingMIDI;
    bool m_hasMIDI = false;
    bool m_stop = false;
    long m_rendered = 0;
    std::size_t m_allocations = 0;
    std::size_t m_locks = 0;
    std::thread m_thread;
};

// The fixture's parameter: whether a thread renders blocks all along.
class WahEditorFlows : public FlowHost::CWahEditorTest, public ::testing::WithParamInterface<bool> {
protected:
    // Opens the instance's view and starts its audio.
    std::unique_ptr<CFlowAudio> Start(FlowHost::CWahInstance& wah) {
        EXPECT_EQ(wah.OpenView(hostWindow), AAX_SUCCESS);
        driver.Pump();
        auto audio = std::make_unique<CFlowAudio>(wah, GetParam());
        audio->Blocks(2);
        return audio;
    }
    template <class T>
    T* Named(FlowEditor& editor, const std::string& name) {
        Tovik::Runtime::IDynamicObject* object =
            editor.GetSkinWidget().GetSkinData().GetModel().GetObjects().GetObject(name.c_str());
        return object ? Tovik::Runtime::QueryInterface<T>(*object) : nullptr;
    }
    // Clicks the preset bar's button that runs the editor's action of the name.
    void ClickAction(FlowEditor& editor, const std::string& action) {
        auto* target = Named<Tovik::DataModel::Objects::IConstAction>(editor, action);
        ASSERT_NE(target, nullptr) << action;
        for (auto* button : FlowWidgetsOf<FlowWidgets::CGUIImageActionButton>(editor))
            if (button->GetActionControl().GetAction() == target) {
                driver.AdvanceTime(1000);
                driver.Click(editor.GetWindowHandle(), FlowMiddleOf(*button));
                driver.Pump();
                return;
            }
        FAIL() << "no button runs " << action;
    }
    // Right-clicks the value text of the skin's input, choosing the menu item of the label.
    void ChooseFromValueMenu(FlowEditor& editor, int input, const std::string& label) {
        auto* param = Named<Tovik::DataModel::IConstCaptureParam>(
            editor, "dsp.input" + std::to_string(input));
        ASSERT_NE(param, nullptr);
        for (auto* text : FlowWidgetsOf<FlowWidgets::CGUIParamTextWidget>(editor))
            if (text->GetViewer().GetParam() == param) {
                driver.Agent().QueueMenuLabel(label);
                driver.AdvanceTime(1000);
                driver.Click(editor.GetWindowHandle(), FlowMiddleOf(*text),
                             Win::CTestDriver::EButton::Right);
                driver.Pump();
                return;
            }
        FAIL() << "no value text of input " << input;
    }
    // The knob that writes the skin's input, or null.
    Tovik::GUI::ILightWidget* KnobOf(FlowEditor& editor, int input) {
        auto* param =
            Named<Tovik::DataModel::ICaptureParam>(editor, "dsp.input" + std::to_string(input));
        for (auto* knob : FlowWidgetsOf<FlowWidgets::CGUIImageParamKnob>(editor))
            if (param != nullptr && knob->GetParamControl().GetWritableParam() == param)
                return knob;
        return nullptr;
    }
    // The screen point of a knob at the height y, in its middle.
    static Win::POINT KnobAt(const Tovik::GUI::ILightWidget& knob, int y) {
        const Tovik::Core::C2DPoint origin = knob.GetScreenPosition();
        return Win::POINT{static_cast<int>(origin.x) + 24, static_cast<int>(origin.y) + y};
    }
    // Drags the knob of the skin's input upwards, one gesture.
    void DragKnobUp(FlowEditor& editor, int input) {
        Tovik::GUI::ILightWidget* knob = KnobOf(editor, input);
        ASSERT_NE(knob, nullptr) << input;
        driver.AdvanceTime(1000);
        driver.MoveToScreen(KnobAt(*knob, 30));
        driver.Press();
        driver.MoveToScreen(KnobAt(*knob, 20));
        driver.MoveToScreen(KnobAt(*knob, 5));
        driver.Release();
        driver.Pump();
    }
    static Tovik::Serialization::IHistoryManager& History(FlowEditor& editor) {
        return *editor.GetGUIConnections().GetTable().historyManager;
    }
    // Runs a settings dialog opened from the main menu's item, the steps given its window and
    // its tabs inside the dialog's modal loop. The driver's idle steps all run while the menu is
    // open, before the dialog exists: a timer of a window of the test's own takes the turn
    // instead, the clock moving to it while the modal loop waits.
    bool RunSettingsFromMainMenu(FlowEditor& editor, const std::string& item,
                                 const std::function<void(Win::HWND, Win::HWND)>& steps) {
        bool shown = false;
        std::function<void()> turn = [&] {
            const Win::HWND dialog = FlowDialogWithTitle(item.substr(0, item.size() - 3));
            if (dialog == nullptr || shown)
                return;
            shown = true;
            steps(dialog, FlowDialogChild(dialog, Win::WC_TABCONTROLA));
        };
        const Win::HWND timerWindow = CreateFlowTimerWindow();
        g_flowDialogTurn = &turn;
        Win::SetTimer(timerWindow, 1, 20, nullptr);
        driver.SetAutoAdvance(true);
        driver.Agent().QueueMenuLabel(item);
        ClickAction(editor, "OpenMenu");
        driver.Pump();
        driver.SetAutoAdvance(false);
        Win::KillTimer(timerWindow, 1);
        g_flowDialogTurn = nullptr;
        Win::DestroyWindow(timerWindow);
        EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
        return shown;
    }
    static Win::LRESULT FlowTimerWindowProc(Win::HWND hwnd, Win::UINT message, Win::WPARAM w,
                                            Win::LPARAM l) {
        if (message == Win::WM_TIMER && g_flowDialogTurn != nullptr) {
            (*g_flowDialogTurn)();
            return 0;
        }
        return Win::DefWindowProcW(hwnd, message, w, l);
    }
    static Win::HWND CreateFlowTimerWindow() {
        static const char* const className = [] {
            Win::WNDCLASSEXA windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = &FlowTimerWindowProc;
            windowClass.lpszClassName = "TovikWahFlowTimerWindow";
            Win::RegisterClassExA(&windowClass);
            return "TovikWahFlowTimerWindow";
        }();
        return Win::CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                    nullptr);
    }
    static inline std::function<void()>* g_flowDialogTurn = nullptr;
    // The top-level window whose title holds the text.
    Win::HWND FlowDialogWithTitle(const std::string& text) {
        return driver.FindWindow([&](Win::HWND hwnd) {
            char buffer[256] = {};
            Win::GetWindowTextA(hwnd, buffer, sizeof buffer);
            return Win::IsWindowVisible(hwnd) &&
                   std::string(buffer).find(text) != std::string::npos;
        });
    }
    // The first visible window of the class inside the dialog (its text when given).
    Win::HWND FlowDialogChild(Win::HWND dialog, const char* className, const char* text = nullptr) {
        return driver.FindWindow([&](Win::HWND hwnd) {
            char buffer[128] = {};
            Win::GetClassNameA(hwnd, buffer, sizeof buffer);
            if (!Win::IsChild(dialog, hwnd) || !Win::IsWindowVisible(hwnd) ||
                std::string(buffer) != className)
                return false;
            Win::GetWindowTextA(hwnd, buffer, sizeof buffer);
            return text == nullptr || std::string(buffer) == text;
        });
    }
    void ConfirmFlowDialog(Win::HWND dialog) {
        driver.Click(FlowDialogChild(dialog, "Button", "Ok"), {5, 5});
    }
    // The requests made of the user since the last call, by kind and title or caption.
    std::vector<std::string> TakeAgentRequests() {
        std::vector<std::string> requests;
        for (const Win::SAgentRequest& request : driver.Agent().TakeRequests())
            switch (request.kind) {
            case Win::SAgentRequest::EKind::Menu:
                requests.push_back("menu");
                break;
            case Win::SAgentRequest::EKind::File:
                requests.push_back("file: " + request.file.title);
                break;
            case Win::SAgentRequest::EKind::MessageBox:
                requests.push_back("box: " + request.messageBox.caption + ": " +
                                   request.messageBox.text);
                break;
            default:
                requests.push_back("other");
                break;
            }
        return requests;
    }
    // The host's turn and the editor's ticks.
    void Settle(FlowHost::CWahInstance& wah, CFlowAudio& audio) {
        audio.Blocks(2);
        wah.Idle();
        driver.RunFor(120);
        wah.Idle();
    }
    static Tovik::Audio::Plugin::IPresetsManager& Presets(FlowEditor& editor) {
        return *editor.GetGUIConnections().GetTable().presetsManager;
    }
    static std::string ProgramName(FlowEditor& editor) {
        const Tovik::Core::CCharString name(Presets(editor).GetProgramName(), true);
        return static_cast<const char*>(name);
    }
    static std::string PresetPath(FlowEditor& editor) {
        const Tovik::Core::CCharString path(Presets(editor).GetCurrentPresetFilePath(), true);
        return static_cast<const char*>(path);
    }
    std::string ShownName(FlowEditor& editor) {
        auto* name = Named<Tovik::DataModel::IConstCaptureString>(editor, "current_preset.name");
        return name ? name->GetValue() : "<none>";
    }
    // The state chunk the host saves.
    static std::unique_ptr<AAX_CChunkBuffer> SaveChunk(FlowHost::CWahInstance& wah) {
        std::int32_t count = 0;
        wah.Parameters().GetNumberOfChunks(&count);
        AAX_CTypeID id = 0;
        wah.Parameters().GetChunkIDFromIndex(count - 1, &id);
        std::uint32_t size = 0;
        EXPECT_EQ(wah.Parameters().GetChunkSize(id, &size), AAX_SUCCESS);
        auto chunk = std::make_unique<AAX_CChunkBuffer>(size);
        chunk->Record()->id = id;
        EXPECT_EQ(wah.Parameters().GetChunk(id, chunk->Record()), AAX_SUCCESS);
        return chunk;
    }
    // Opens the main menu as a user does: the skin's menu button, else a right click on the skin,
    // which the skin leaves to the editor.
    void OpenMainMenu(FlowEditor& editor) {
        auto* openMenu = Named<Tovik::DataModel::Objects::IConstAction>(editor, "OpenMenu");
        for (auto* button : FlowWidgetsOf<FlowWidgets::CGUIImageActionButton>(editor))
            if (openMenu != nullptr && button->GetActionControl().GetAction() == openMenu) {
                ClickAction(editor, "OpenMenu");
                return;
            }
        driver.AdvanceTime(1000);
        driver.Click(editor.GetWindowHandle(), {3, 3}, Win::CTestDriver::EButton::Right);
        driver.Pump();
    }
    // The positions of the item in the main menu's sub-menu, read off the menu as it shows.
    std::vector<int> MainMenuPath(FlowEditor& editor, const std::string& subMenu,
                                  const std::string& item) {
        driver.Agent().QueueMenuDismiss();
        OpenMainMenu(editor);
        std::vector<int> path;
        for (const Win::SAgentRequest& request : driver.Agent().TakeRequests()) {
            const std::vector<Win::SMenuItemView> items = request.menu.Items();
            for (std::size_t i = 0; i < items.size() && path.empty(); ++i) {
                if (items[i].label != subMenu)
                    continue;
                for (std::size_t j = 0; j < items[i].subMenu.size(); ++j)
                    if (items[i].subMenu[j].label == item)
                        path = {static_cast<int>(i), static_cast<int>(j)};
            }
        }
        EXPECT_EQ(path.size(), 2u) << subMenu << " > " << item;
        return path;
    }
    // A second skin installed in the user's skins folder ("Dark" in the menu) for as long as the
    // object lives; it names objects of the editor and of the plug-in, and leaves the right click
    // to the editor.
    struct SFlowUserSkin {
        explicit SFlowUserSkin(FlowEditor& editor)
            : path((std::filesystem::path(
                        editor.GetGUIConnections().GetTable().dataPaths->GetUserSkinsFolder()) /
                    "dark.xml")
                       .lexically_normal()
                       .string()) {
            std::ofstream(path)
                << "<SKIN width='320' height='200'><MODEL><REQUIRED_OBJECTS "
                   "object_ids='gui.zoom;current_preset.modified;dsp.input0;dsp.input3'/>"
                   "</MODEL></SKIN>";
        }
        ~SFlowUserSkin() { std::filesystem::remove(path); }
        SFlowUserSkin(const SFlowUserSkin&) = delete;
        SFlowUserSkin& operator=(const SFlowUserSkin&) = delete;
        const std::string path;
    };
    // The skin shows as one path and its objects are the editor's and the plug-in's: the zoom
    // and the mark (when it names them) read the editor's values, and an input goes both ways
    // between the skin and the host.
    void ExpectSkinShownAndConnected(FlowHost::CWahInstance& wah, CFlowAudio& audio,
                                     const std::string& skin, bool editorObjects) {
        FlowEditor& editor = *wah.Editor();
        EXPECT_EQ(std::string(editor.GetSkinFile()), skin);
        EXPECT_EQ(std::string(editor.GetSkinFile()).find("//"), std::string::npos);
        EXPECT_TRUE(editor.GetSkinWidget().IsSkinLoaded(skin.c_str(), 1.0)) << skin;
        if (editorObjects) {
            auto* zoom = Named<Tovik::DataModel::IConstCaptureParam>(editor, "gui.zoom");
            auto* mark =
                Named<Tovik::DataModel::IConstCaptureParam>(editor, "current_preset.modified");
            ASSERT_NE(zoom, nullptr);
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(zoom->GetValue(), editor.GetZoomPercent());
            EXPECT_EQ(mark->GetValue() != 0.0, editor.IsModified());
        }
        EXPECT_NE(Named<Tovik::DataModel::ICaptureParam>(editor, "dsp.input0"), nullptr);
        // "Position": a parameter that the render call takes without packets, which the
        // recording host posts on the thread that sets them.
        auto* input = Named<Tovik::DataModel::ICaptureParam>(
            editor, "dsp.input" + std::to_string(kFlowPosition));
        ASSERT_NE(input, nullptr);
        const std::string id = wah.ParameterIDs().at(kFlowPosition);
        const bool toMax = wah.Normalized(id) < 0.5;
        input->SetValue(toMax ? input->GetInfo().GetMax() : input->GetInfo().GetMin());
        Settle(wah, audio);
        EXPECT_NEAR(wah.Normalized(id), toMax ? 1.0 : 0.0, 1e-6);
        wah.Parameters().SetParameterNormalizedValue(id.c_str(), toMax ? 0.0 : 1.0);
        Settle(wah, audio);
        EXPECT_NEAR(input->GetValue(),
                    toMax ? input->GetInfo().GetMin() : input->GetInfo().GetMax(), 1e-6);
    }
    static void RestoreChunk(FlowHost::CWahInstance& wah, AAX_CChunkBuffer& chunk) {
        EXPECT_EQ(
            wah.Parameters().SetChunk(chunk.Record()->id, chunk.Record(), chunk.DataCapacity()),
            AAX_SUCCESS);
    }
};

INSTANTIATE_TEST_SUITE_P(GUIThreadAndAudioThread, WahEditorFlows, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WhileRendering" : "GUIThreadAlone";
                         });

// Next and previous from the preset bar step over the factory presets: the wah's parameters take
// the preset's values on the plug-in's side and the host's, the name follows, nothing is marked.
TEST_P(WahEditorFlows, ThePresetBarStepsThroughTheFactoryPresets) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    const std::string position = wah.ParameterIDs().at(kFlowPosition);
    std::vector<std::string> names;
    for (int step = 0; step < 4; ++step) {
        ClickAction(editor, "NextPreset");
        Settle(wah, *audio);
        const std::string name = ProgramName(editor);
        SCOPED_TRACE(name);
        names.push_back(name);
        EXPECT_EQ(ShownName(editor), name);
        EXPECT_FALSE(editor.IsModified());
        const std::map<int, double> values = FlowPresetFileValues(PresetPath(editor));
        ASSERT_EQ(values.size(), 23u) << PresetPath(editor);
        for (const auto& [index, value] : values) {
            auto* param = Named<Tovik::DataModel::IConstCaptureParam>(
                editor, "dsp.input" + std::to_string(index));
            ASSERT_NE(param, nullptr);
            EXPECT_NEAR(param->GetValue(), value, 1e-3 * (1.0 + std::abs(value))) << index;
        }
        // "Position" is 40 % in "Manual Wah" only; the host's parameter shows it.
        EXPECT_NEAR(wah.Normalized(position), values.at(kFlowPosition) / 100.0, 1e-6);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Envelope Wah", "Manual Wah", "Synced LFO Wah",
                                               "Envelope Wah"}));
    ClickAction(editor, "PreviousPreset");
    Settle(wah, *audio);
    EXPECT_EQ(ProgramName(editor), "Synced LFO Wah");
    EXPECT_EQ(ShownName(editor), "Synced LFO Wah");
    EXPECT_FALSE(editor.IsModified());
}

// A factory preset chosen by name from the presets menu, edited, then "Revert": the file's values
// come back, unmarked, and "Revert" is offered only while the preset is marked.
TEST_P(WahEditorFlows, APresetChosenFromTheMenuAndEditedRevertsToItsFile) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    driver.Agent().QueueMenuLabel("Manual Wah");
    ClickAction(editor, "OpenPresetsMenu");
    Settle(wah, *audio);
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
    ASSERT_EQ(ProgramName(editor), "Manual Wah");
    EXPECT_EQ(ShownName(editor), "Manual Wah");
    EXPECT_FALSE(editor.IsModified());
    auto* revert = editor.GetPresetAction(FlowEditor::EPresetAction::kRevert);
    ASSERT_NE(revert, nullptr);
    EXPECT_FALSE(revert->IsEnabled());
    const std::map<int, double> values = FlowPresetFileValues(PresetPath(editor));
    auto* loPeak = Named<Tovik::DataModel::IConstCaptureParam>(
        editor, "dsp.input" + std::to_string(kFlowLoPeak));
    ASSERT_NE(loPeak, nullptr);

    DragKnobUp(editor, kFlowLoPeak);
    Settle(wah, *audio);
    ASSERT_TRUE(editor.IsModified());
    EXPECT_NE(loPeak->GetValue(), values.at(kFlowLoPeak));
    EXPECT_TRUE(revert->IsEnabled());

    driver.Agent().QueueMenuLabel("Revert");
    ClickAction(editor, "OpenPresetsMenu");
    Settle(wah, *audio);
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
    EXPECT_NEAR(loPeak->GetValue(), values.at(kFlowLoPeak), 1e-6);
    EXPECT_FALSE(editor.IsModified());
    EXPECT_FALSE(revert->IsEnabled());
    EXPECT_EQ(ProgramName(editor), "Manual Wah");
}

// A drag is one undo step: it marks the preset, "Undo" gives the parameter and the host's value
// back, "Redo" the dragged one; host automation marks nothing and records no step.
TEST_P(WahEditorFlows, AKnobDragIsOneUndoStepThatTheHostsParameterFollows) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    Tovik::Serialization::IHistoryManager& history = History(editor);
    const std::string loPeak = wah.ParameterIDs().at(kFlowLoPeak);
    const std::string position = wah.ParameterIDs().at(kFlowPosition);

    // The host automates "Position": no mark, nothing to undo.
    wah.Parameters().SetParameterNormalizedValue(position.c_str(), 0.75);
    Settle(wah, *audio);
    EXPECT_FALSE(editor.IsModified());
    EXPECT_FALSE(history.CanUndo());

    const double before = wah.Normalized(loPeak);
    DragKnobUp(editor, kFlowLoPeak);
    Settle(wah, *audio);
    const double dragged = wah.Normalized(loPeak);
    EXPECT_GT(dragged, before);
    EXPECT_TRUE(editor.IsModified());
    ASSERT_TRUE(history.CanUndo());

    ClickAction(editor, "Undo");
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(loPeak), before, 1e-9);
    // One step: the drag's.
    EXPECT_FALSE(history.CanUndo());
    ASSERT_TRUE(history.CanRedo());

    ClickAction(editor, "Redo");
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(loPeak), dragged, 1e-9);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_TRUE(history.CanUndo());
}

// The editor's zoom is part of an undo step (the preset file leaves it out): "Undo" gives the
// zoom before back, "Redo" the new one.
TEST_P(WahEditorFlows, AZoomIsAnUndoStepOfItsOwn) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    Tovik::Serialization::IHistoryManager& history = History(editor);
    editor.SetZoomPercent(150);
    Settle(wah, *audio);
    ASSERT_TRUE(history.CanUndo());
    ClickAction(editor, "Undo");
    Settle(wah, *audio);
    EXPECT_EQ(editor.GetZoomPercent(), 100.0);
    EXPECT_TRUE(editor.GetSkinWidget().IsSkinLoaded(
        static_cast<const char*>(editor.GetGlobalSkinFile()), 1.0));
    ClickAction(editor, "Redo");
    Settle(wah, *audio);
    EXPECT_EQ(editor.GetZoomPercent(), 150.0);
    EXPECT_TRUE(editor.GetSkinWidget().IsSkinLoaded(
        static_cast<const char*>(editor.GetGlobalSkinFile()), 1.5));
}

// "Save As..." from the presets menu writes the user's preset file, without the editor's zoom,
// and leaves the preset unmarked; a second instance loads the file to the same values.
TEST_P(WahEditorFlows, SaveAsWritesAPresetFileThatASecondInstanceLoads) {
    const std::filesystem::path file = std::filesystem::path(getenv("HOME")) /
                                       ("flow-" + std::to_string(GetParam()) + "-saved.preset");
    {
        FlowHost::CWahInstance wah;
        auto audio = Start(wah);
        FlowEditor& editor = *wah.Editor();
        editor.SetZoomPercent(150);
        driver.Pump();
        DragKnobUp(editor, kFlowLoPeak);
        Settle(wah, *audio);
        ASSERT_TRUE(editor.IsModified());
        driver.Agent().QueueMenuLabel("Save As...");
        driver.Agent().QueueFile(file.string());
        ClickAction(editor, "OpenPresetsMenu");
        Settle(wah, *audio);
        EXPECT_EQ(TakeAgentRequests(), (std::vector<std::string>{"menu", "file: Save Preset As"}));
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_FALSE(editor.IsModified());
        const std::string text = FlowFileText(file);
        EXPECT_EQ(text.find("skinZoom"), std::string::npos) << text;
        EXPECT_EQ(FlowPresetFileValues(file.string()).size(), 23u);
    }
    const std::map<int, double> saved = FlowPresetFileValues(file.string());
    FlowHost::CWahInstance second;
    auto audio = Start(second);
    FlowEditor& editor = *second.Editor();
    ASSERT_TRUE(Presets(editor).LoadPresetFile(file.c_str(), nullptr));
    Settle(second, *audio);
    for (const auto& [index, value] : saved) {
        auto* param = Named<Tovik::DataModel::IConstCaptureParam>(
            editor, "dsp.input" + std::to_string(index));
        ASSERT_NE(param, nullptr);
        EXPECT_NEAR(param->GetValue(), value, 1e-3 * (1.0 + std::abs(value))) << index;
    }
    EXPECT_FALSE(editor.IsModified());
    EXPECT_EQ(editor.GetZoomPercent(), 100.0);
    std::filesystem::remove(file);
}

// "Copy" in one instance and "Paste" in another carries the edited state over.
TEST_P(WahEditorFlows, CopyInOneInstanceAndPasteInAnother) {
    FlowHost::CWahInstance source;
    FlowHost::CWahInstance target;
    auto sourceAudio = Start(source);
    const std::string loPeak = source.ParameterIDs().at(kFlowLoPeak);
    DragKnobUp(*source.Editor(), kFlowLoPeak);
    Settle(source, *sourceAudio);
    const double copied = source.Normalized(loPeak);
    driver.Agent().QueueMenuLabel("Copy");
    ClickAction(*source.Editor(), "OpenPresetsMenu");
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
    sourceAudio->Stop();
    source.CloseView();

    auto targetAudio = Start(target);
    ASSERT_NE(target.Normalized(loPeak), copied);
    driver.Agent().QueueMenuLabel("Paste");
    ClickAction(*target.Editor(), "OpenPresetsMenu");
    Settle(target, *targetAudio);
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
    EXPECT_NEAR(target.Normalized(loPeak), copied, 1e-9);
}

// "MIDI Learn Once" from a knob's value menu: the first control change the host sends in the
// audio stream is learned, the next moves the parameter (in the host's value and the processed
// audio); "MIDI Unlearn" stops it.
TEST_P(WahEditorFlows, AControllerLearnedFromAKnobsMenuMovesItsParameter) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    const std::string position = wah.ParameterIDs().at(kFlowPosition);
    ChooseFromValueMenu(editor, kFlowPosition, "MIDI Learn Once");
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});

    audio->BlockWithMIDI({FlowControlChange(21, 10)});
    Settle(wah, *audio);
    // The processed audio follows: the pedal the wah's output reports, at the editor's ticks.
    auto* pedal = Named<Tovik::DataModel::IConstCaptureParam>(editor, "dsp.private_output0");
    ASSERT_NE(pedal, nullptr);
    const auto pedalAfterBlocks = [&] {
        audio->Blocks(40);
        driver.RunFor(200);
        return pedal->GetValue();
    };
    audio->BlockWithMIDI({FlowControlChange(21, 127)});
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(position), 1.0, 1e-6);
    const double pedalHigh = pedalAfterBlocks();
    audio->BlockWithMIDI({FlowControlChange(21, 0)});
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(position), 0.0, 1e-6);
    EXPECT_LT(pedalAfterBlocks(), pedalHigh - 10.0);
    // Another controller moves nothing.
    audio->BlockWithMIDI({FlowControlChange(22, 127)});
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(position), 0.0, 1e-6);

    ChooseFromValueMenu(editor, kFlowPosition, "MIDI Unlearn");
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
    audio->BlockWithMIDI({FlowControlChange(21, 127)});
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(position), 0.0, 1e-6);
}

// The state chunk of an instance whose editor is open, restored with the editor open: the
// values come back and the editor's mark is the saved one, not a gesture's.
TEST_P(WahEditorFlows, AStateRestoredByTheHostLeavesTheModifiedMarkAsSaved) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    const std::string loPeak = wah.ParameterIDs().at(kFlowLoPeak);
    ClickAction(editor, "NextPreset");
    Settle(wah, *audio);
    ASSERT_FALSE(editor.IsModified());
    const auto clean = SaveChunk(wah);
    const double cleanValue = wah.Normalized(loPeak);

    DragKnobUp(editor, kFlowLoPeak);
    Settle(wah, *audio);
    ASSERT_TRUE(editor.IsModified());
    const auto edited = SaveChunk(wah);
    const double editedValue = wah.Normalized(loPeak);

    RestoreChunk(wah, *clean);
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(loPeak), cleanValue, 1e-9);
    EXPECT_FALSE(editor.IsModified());
    EXPECT_EQ(ShownName(editor), "Envelope Wah");

    RestoreChunk(wah, *edited);
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(loPeak), editedValue, 1e-9);
    EXPECT_TRUE(editor.IsModified());
}

// Counts the states a history records while it lives.
class CFlowRecordedStates final : public Tovik::Core::ICommand {
public:
    explicit CFlowRecordedStates(Tovik::Serialization::IHistoryManager& history)
        : m_history(dynamic_cast<Tovik::Serialization::CIncrementalHistoryManager*>(&history)) {
        if (m_history)
            m_history->GetStateRecordedEvent().AddListener(this);
    }
    ~CFlowRecordedStates() override {
        if (m_history)
            m_history->GetStateRecordedEvent().RemoveListener(this);
    }
    void Execute() override { ++count; }

    int count = 0;

private:
    Tovik::Serialization::CIncrementalHistoryManager* m_history;
};

// Every way a state reaches the plug-in with the editor open, then the user's change: Undo gives
// the state that arrived, never the one before it (which a host's load would otherwise leave as
// the history's current state), and Redo the change again. The editor's own loads are undo steps
// of their own (the load and the change, two states recorded); the host's are where Undo stops
// (the change alone).
TEST_P(WahEditorFlows, UndoAfterAStateArrivesStopsAtThatState) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    const std::string loPeak = wah.ParameterIDs().at(kFlowLoPeak);
    const std::string position = wah.ParameterIDs().at(kFlowPosition);
    const auto automate = [&](double loPeakValue, double positionValue) {
        wah.Parameters().SetParameterNormalizedValue(loPeak.c_str(), loPeakValue);
        wah.Parameters().SetParameterNormalizedValue(position.c_str(), positionValue);
        Settle(wah, *audio);
    };
    automate(0.6, 0.1);
    const auto chunk = SaveChunk(wah);
    driver.Agent().QueueMenuLabel("Copy");
    ClickAction(editor, "OpenPresetsMenu");
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});

    struct SArrival {
        const char* name;
        std::function<void()> load;
        int recordedStates;
    };
    const SArrival arrivals[] = {
        {"the host's restore", [&] { RestoreChunk(wah, *chunk); }, 1},
        {"the host's restore from its own thread",
         [&] { std::thread([&] { RestoreChunk(wah, *chunk); }).join(); }, 1},
        {"the preset bar", [&] { ClickAction(editor, "NextPreset"); }, 2},
        {"a paste",
         [&] {
             driver.Agent().QueueMenuLabel("Paste");
             ClickAction(editor, "OpenPresetsMenu");
         },
         2},
    };
    for (const SArrival& arrival : arrivals) {
        SCOPED_TRACE(arrival.name);
        automate(0.3, 0.0);
        CFlowRecordedStates recorded(History(editor));
        arrival.load();
        Settle(wah, *audio);
        TakeAgentRequests();
        const double loPeakArrived = wah.Normalized(loPeak);
        const double positionArrived = wah.Normalized(position);
        DragKnobUp(editor, kFlowPosition);
        Settle(wah, *audio);
        const double dragged = wah.Normalized(position);
        ASSERT_GT(dragged, positionArrived);
        EXPECT_EQ(recorded.count, arrival.recordedStates);

        ClickAction(editor, "Undo");
        Settle(wah, *audio);
        EXPECT_NEAR(wah.Normalized(position), positionArrived, 1e-9);
        EXPECT_NEAR(wah.Normalized(loPeak), loPeakArrived, 1e-9);
        ClickAction(editor, "Redo");
        Settle(wah, *audio);
        EXPECT_NEAR(wah.Normalized(position), dragged, 1e-9);
        EXPECT_NEAR(wah.Normalized(loPeak), loPeakArrived, 1e-9);
    }
}

// A Redo left from before a host's load never replaces the loaded state: the load ends the redo
// branch, as a change of the user's does, whichever thread the host loads from.
TEST_P(WahEditorFlows, AHostsLoadEndsTheRedoBranch) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    const std::string position = wah.ParameterIDs().at(kFlowPosition);
    // Each load differs from the state its Undo goes back to (the previous round's load).
    const double loaded[] = {0.6, 0.8};
    std::unique_ptr<AAX_CChunkBuffer> chunks[2];
    for (int i = 0; i < 2; ++i) {
        wah.Parameters().SetParameterNormalizedValue(position.c_str(), loaded[i]);
        Settle(wah, *audio);
        chunks[i] = SaveChunk(wah);
    }
    for (const int hostThread : {0, 1}) {
        SCOPED_TRACE(hostThread);
        wah.Parameters().SetParameterNormalizedValue(position.c_str(), 0.1);
        Settle(wah, *audio);
        DragKnobUp(editor, kFlowPosition);
        Settle(wah, *audio);
        ClickAction(editor, "Undo");
        Settle(wah, *audio);
        ASSERT_TRUE(History(editor).CanRedo());
        AAX_CChunkBuffer& chunk = *chunks[hostThread];
        if (hostThread)
            std::thread([&] { RestoreChunk(wah, chunk); }).join();
        else
            RestoreChunk(wah, chunk);
        Settle(wah, *audio);
        EXPECT_NEAR(wah.Normalized(position), loaded[hostThread], 1e-9);
        EXPECT_FALSE(History(editor).CanRedo());
        ClickAction(editor, "Redo");
        Settle(wah, *audio);
        EXPECT_NEAR(wah.Normalized(position), loaded[hostThread], 1e-9);
    }
}

// The host restores a state while the user holds a knob: the restore is no undo step of the
// gesture's, the gesture still ends (the host sees as many releases as touches) and its end
// records one state, which holds the restored values.
TEST_P(WahEditorFlows, AStateRestoredDuringAGestureIsRecordedOnceAtTheGesturesEnd) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    Tovik::Serialization::IHistoryManager& history = History(editor);
    const std::string loPeak = wah.ParameterIDs().at(kFlowLoPeak);
    const std::string position = wah.ParameterIDs().at(kFlowPosition);
    wah.Parameters().SetParameterNormalizedValue(position.c_str(), 0.2);
    Settle(wah, *audio);
    const auto restored = SaveChunk(wah);
    wah.Parameters().SetParameterNormalizedValue(position.c_str(), 0.6);
    Settle(wah, *audio);
    ASSERT_FALSE(editor.IsModified());
    CFlowRecordedStates recorded(history);

    Tovik::GUI::ILightWidget* knob = KnobOf(editor, kFlowLoPeak);
    ASSERT_NE(knob, nullptr);
    const auto at = [knob](int y) {
        return KnobAt(*knob, y);
    };
    wah.log.Clear();
    wah.log.SetEnabled(true);
    driver.AdvanceTime(1000);
    driver.MoveToScreen(at(30));
    driver.Press();
    driver.MoveToScreen(at(20));
    driver.Pump();
    Settle(wah, *audio);

    RestoreChunk(wah, *restored);
    Settle(wah, *audio);
    EXPECT_EQ(recorded.count, 0);
    EXPECT_NEAR(wah.Normalized(position), 0.2, 1e-9);

    driver.MoveToScreen(at(5));
    driver.Release();
    driver.Pump();
    Settle(wah, *audio);
    wah.log.SetEnabled(false);
    EXPECT_EQ(recorded.count, 1);
    EXPECT_EQ(wah.log.Count("PostTouchRequest"), wah.log.Count("PostReleaseRequest"));
    EXPECT_TRUE(editor.IsModified());
    // The state recorded at the end holds the restored "Position": undo and redo come back to it.
    ASSERT_TRUE(history.CanUndo());
    const double dragged = wah.Normalized(loPeak);
    ClickAction(editor, "Undo");
    Settle(wah, *audio);
    ClickAction(editor, "Redo");
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(position), 0.2, 1e-9);
    EXPECT_NEAR(wah.Normalized(loPeak), dragged, 1e-9);
}

// "Preset Settings..." from the main menu, its inputs switched to the global settings: the
// controller takes the global assignments (none for "Position"), so the controller learned
// before moves nothing any more; the preset counts as changed.
TEST_P(WahEditorFlows, PresetSettingsFollowingTheGlobalInputsDropTheLearnedController) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    const std::string position = wah.ParameterIDs().at(kFlowPosition);
    const auto& table = editor.GetGUIConnections().GetTable();
    ASSERT_NE(table.midiInputDefault, nullptr);
    // The learned assignment is the preset's own.
    ChooseFromValueMenu(editor, kFlowPosition, "MIDI Learn Once");
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
    audio->BlockWithMIDI({FlowControlChange(23, 10)});
    Settle(wah, *audio);
    audio->BlockWithMIDI({FlowControlChange(23, 127)});
    Settle(wah, *audio);
    ASSERT_NEAR(wah.Normalized(position), 1.0, 1e-6);
    EXPECT_FALSE(table.midiInputDefault->GetValue());
    editor.SetModified(false);

    const bool shown = RunSettingsFromMainMenu(
        editor, "Preset Settings...", [&](Win::HWND dialog, Win::HWND tabs) {
            ASSERT_TRUE(driver.ClickTab(tabs, "Control Input"));
            // The page's first check box: "Use global setting".
            Win::HWND box = nullptr;
            int top = 1 << 30;
            driver.FindWindow([&](Win::HWND hwnd) {
                char name[64] = {};
                Win::GetClassNameA(hwnd, name, sizeof name);
                Win::RECT rect{};
                Win::GetWindowRect(hwnd, &rect);
                if (Win::IsChild(dialog, hwnd) && Win::IsWindowVisible(hwnd) &&
                    std::string(name) == "Button" && rect.right - rect.left < 30 &&
                    rect.top < top) {
                    top = rect.top;
                    box = hwnd;
                }
                return false;
            });
            ASSERT_NE(box, nullptr);
            driver.Click(box, {5, 5});
            ConfirmFlowDialog(dialog);
        });
    ASSERT_TRUE(shown);
    Settle(wah, *audio);
    EXPECT_TRUE(table.midiInputDefault->GetValue());
    EXPECT_TRUE(editor.IsModified());
    audio->BlockWithMIDI({FlowControlChange(23, 0)});
    Settle(wah, *audio);
    EXPECT_NEAR(wah.Normalized(position), 1.0, 1e-6);
}

// Skins picked from the main menu's "Preset Skin" items, as a user picks them, load as the
// window's own work once the menu has gone: each shows with the editor's and the plug-in's
// objects connected, without a box, under one path. The skin shown picked again rebuilds
// nothing and marks nothing.
TEST_P(WahEditorFlows, SkinsPickedFromTheMainMenuShowWithTheirObjects) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    const SFlowUserSkin dark(editor);
    const std::string factory = static_cast<const char*>(editor.GetGlobalSkinFile());
    const struct {
        const char* item;
        const std::string& shown;
        bool ownSkin;
    } picks[] = {
        {"Dark", dark.path, true},
        {"Use Global Skin", factory, false},
        {"Dark", dark.path, true},
        {"Default", factory, true},
    };
    for (const auto& pick : picks) {
        SCOPED_TRACE(pick.item);
        driver.Agent().QueueMenuLabel(pick.item);
        OpenMainMenu(editor);
        Settle(wah, *audio);
        EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
        EXPECT_EQ(editor.IsUsingGlobalSkin(), !pick.ownSkin);
        ExpectSkinShownAndConnected(wah, *audio, pick.shown, &pick.shown == &dark.path);
    }

    int builds = 0;
    Tovik::Testing::CFunctionCommand built{[&] {
        builds += editor.GetSkinWidget().IsAlive() ? 1 : 0;
    }};
    editor.GetSkinWidget().GetAliveChangedEvent().AddListener(&built);
    editor.SetModified(false);
    driver.Agent().QueueMenuLabel("Default");
    OpenMainMenu(editor);
    Settle(wah, *audio);
    editor.GetSkinWidget().GetAliveChangedEvent().RemoveListener(&built);
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
    EXPECT_EQ(builds, 0);
    EXPECT_FALSE(editor.IsModified());
}

// The skin choice dialog ("Preset Skin" > "Load...") and a preset of the presets menu that names
// a skin load it the same way: connected, without a box.
TEST_P(WahEditorFlows, TheSkinChoiceDialogAndAPresetNamingASkinShowItWithItsObjects) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    const SFlowUserSkin dark(editor);
    const std::string factory = static_cast<const char*>(editor.GetGlobalSkinFile());

    const std::vector<int> load = MainMenuPath(editor, "Preset Skin", "Load...");
    driver.Agent().QueueMenuPath(load);
    driver.Agent().QueueFile(dark.path);
    OpenMainMenu(editor);
    Settle(wah, *audio);
    EXPECT_EQ(TakeAgentRequests(),
              (std::vector<std::string>{"menu", "file: Choose skin for current preset"}));
    ExpectSkinShownAndConnected(wah, *audio, dark.path, true);

    // A user preset saved with the skin, then the global skin again.
    const std::filesystem::path preset =
        std::filesystem::path(
            editor.GetGUIConnections().GetTable().dataPaths->GetUserPresetsFolder()) /
        "Dark Room.preset";
    ASSERT_TRUE(Presets(editor).SavePresetFile(preset.c_str(), nullptr));
    driver.Agent().QueueMenuLabel("Use Global Skin");
    OpenMainMenu(editor);
    Settle(wah, *audio);
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
    ExpectSkinShownAndConnected(wah, *audio, factory, false);

    driver.Agent().QueueMenuLabel("Dark Room");
    ClickAction(editor, "OpenPresetsMenu");
    Settle(wah, *audio);
    EXPECT_EQ(TakeAgentRequests(), std::vector<std::string>{"menu"});
    EXPECT_FALSE(editor.IsUsingGlobalSkin());
    ExpectSkinShownAndConnected(wah, *audio, dark.path, true);
    std::filesystem::remove(preset);
}

// "Global Settings..." from the main menu with a new output refresh rate: the global settings
// take it and "global.pref" holds it.
TEST_P(WahEditorFlows, GlobalSettingsWriteTheRefreshRateToTheGlobalFile) {
    FlowHost::CWahInstance wah;
    auto audio = Start(wah);
    FlowEditor& editor = *wah.Editor();
    const auto& table = editor.GetGUIConnections().GetTable();
    ASSERT_NE(table.defaultSettings, nullptr);
    ASSERT_NE(table.dataPaths, nullptr);
    const double before = table.defaultSettings->GetOutputRefreshRate();
    const double wanted = before == 42.0 ? 43.0 : 42.0;
    const std::filesystem::path file = table.dataPaths->GetGlobalSettingsFilePath();
    EXPECT_EQ(file.filename(), "global.pref");

    const bool shown = RunSettingsFromMainMenu(
        editor, "Global Settings...", [&](Win::HWND dialog, Win::HWND tabs) {
            ASSERT_TRUE(driver.ClickTab(tabs, "General"));
            // The edit box that shows the rate (as a whole number).
            const std::string shownRate = std::to_string(static_cast<int>(std::lround(before)));
            const Win::HWND rate = FlowDialogChild(dialog, "Edit", shownRate.c_str());
            ASSERT_NE(rate, nullptr);
            Win::SetFocus(rate);
            Win::SendMessageW(rate, Win::EM_SETSEL, 0, -1);
            driver.TypeText(std::to_string(static_cast<int>(wanted)).c_str());
            Win::SendMessageW(rate, Win::WM_CHAR, u'\r', 0);
            ConfirmFlowDialog(dialog);
        });
    ASSERT_TRUE(shown);
    Settle(wah, *audio);
    EXPECT_EQ(table.defaultSettings->GetOutputRefreshRate(), wanted);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(FlowFileText(file).find(std::to_string(static_cast<int>(wanted))), std::string::npos)
        << FlowFileText(file);
    // The global settings are the process's: the next test starts from the rate it had.
    table.defaultSettings->SetOutputRefreshRate(before);
    table.defaultSettings->Save();
}

} // namespace
