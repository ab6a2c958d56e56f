#include "ext/aaxgui/PluginGUI.h"

#include "aax/CallLog.h"
#include "aax/EntryPoints.h"
#include "aax/RecordingController.h"
#include "aax/RecordingDescription.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "audio/plugin/GUIConnections.h"
#include "core/EventProvider.h"
#include "ext/aax/PluginDefinition.h"
#include "ext/aax/PluginDescribe.h"
#include "ext/aax/PluginParametersBase.h"
#include "ext/aaxgui/TestProduct.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/WindowState.h"
#include "serialization/Serialize.h"
#include "support/PluginEditorDouble.h"
#include "support/WindowSystemTest.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

using Tovik::Audio::Plugin::IPluginGUI;
using Tovik::Platform::AAXHost::CCallLog;
using Tovik::Platform::AAXHost::CRecordingCollection;
using Tovik::Platform::AAXHost::CRecordingController;
using Tovik::Platform::AAXHost::CRecordingEffectDescriptor;
using Tovik::Platform::AAXHost::CRecordingHostServices;
using Tovik::Platform::AAXHost::CRecordingViewContainer;
using TovikExt::AAXPlugin::CAAXPluginGUI;
using TovikExt::AAXPlugin::CAAXPluginParametersBase;
using TovikExt::AAXPlugin::DescribeEffects;
using TovikExt::AAXPlugin::GetPluginDefinition;
using TovikExt::AAXPlugin::SAAXPluginDefinition;
using TovikExt::AAXPlugin::SetPluginDefinition;
namespace Win = Tovik::Platform::Win;

// An editor of fixed size that records where it was opened and the format it was connected
// for; its "window" is its parent.
class CTestEditor final : public Tovik::Testing::CPluginEditorDouble {
public:
    void
    SetGUIConnections(const Tovik::Audio::Plugin::IPluginGUIConnections* connections) override {
        format = connections ? connections->GetHostName() : "";
    }
    bool Open(Win::HWND parent) override {
        if (!parent && !window)
            return false;
        if (parent)
            window = parent;
        ++opens;
        return true;
    }
    void Close() override {
        window = nullptr;
        ++closes;
    }
    void SetVisible(bool shown) override { visible = shown; }
    Tovik::Core::C2DSize& GetSize(Tovik::Core::C2DSize& out) override { return out = size; }
    Win::HWND GetWindowHandle() const override { return window; }

    void Resize(int width, int height) {
        size = {width, height};
        sizeChanged.Notify();
    }

    Win::HWND window = nullptr;
    Tovik::Core::C2DSize size{320, 180};
    bool visible = false;
    int opens = 0;
    int closes = 0;
    std::string format;
};

CTestEditor* g_editor = nullptr;

void EditorOptions(Tovik::Audio::Plugin::AudioPluginOptions& options) {
    options.defaultPresetMode = 0;
}
IPluginGUI* CreateEditor() {
    return g_editor = new CTestEditor();
}

const SAAXPluginDefinition kEditorDefinition =
    Tovik::Testing::TestProductDefinition(&EditorOptions, &CreateEditor);

const Win::HWND kHostWindow = reinterpret_cast<Win::HWND>(0x4711);

// The recording host with one instance of a product whose editor is a CTestEditor: the library's
// description gives both creation procedures, the effect GUI is initialised with the instance.
class PluginGUITest : public CWindowSystemTest {
protected:
    PluginGUITest() {
        log.SetEnabled(false);
        registered = GetPluginDefinition();
        SetPluginDefinition(&kEditorDefinition);
        ACFStartup(&services);
        EXPECT_EQ(DescribeEffects(&collection), AAX_SUCCESS);
        const CRecordingEffectDescriptor& effect = *collection.Effects().at(0).descriptor;
        parameters.reset(effect.CreateEffectParameters());
        EXPECT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
        editor = g_editor;
        gui.reset(effect.CreateEffectGUI());
        EXPECT_EQ(gui->Initialize(parameters.get()), AAX_SUCCESS);
    }
    ~PluginGUITest() override {
        gui->Uninitialize();
        gui.reset();
        parameters->Uninitialize();
        parameters.reset();
        ACFShutdown();
        SetPluginDefinition(registered);
    }

    AAX_Result Show(CRecordingViewContainer& container) {
        gui->SetViewContainer(&container);
        return gui->CreateViewContainer();
    }

    const SAAXPluginDefinition* registered = nullptr;
    CCallLog log;
    CRecordingCollection collection;
    CRecordingHostServices services{collection.Log()};
    CRecordingController controller{log};
    std::unique_ptr<AAX_IEffectParameters> parameters;
    std::unique_ptr<AAX_IEffectGUI> gui;
    CTestEditor* editor = nullptr;
};

TEST_F(PluginGUITest, TheDescriptionOffersTheEffectGUI) {
    EXPECT_EQ(collection.Effects()[0].descriptor->FindProcPtr(AAX_eProcSelector_EffectGUI),
              reinterpret_cast<AAX_ProcPtr>(&CAAXPluginGUI::Create));
    auto* effectGUI = dynamic_cast<CAAXPluginGUI*>(gui.get());
    ASSERT_NE(effectGUI, nullptr);
    EXPECT_EQ(effectGUI->GetEditor(), editor);
    // The effect parameters' initialisation connected the instance, and with it the editor.
    EXPECT_EQ(editor->format, "AAX");
}

// Asked before any view container, the size comes from the editor opened in the hidden stand-by
// window; the host's window then takes the editor over, and deleting the view closes it.
TEST_F(PluginGUITest, TheSizeAskedFirstOpensTheEditorHiddenAndTheHostsWindowTakesItOver) {
    AAX_Point size;
    ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.vert, 180.0f);
    EXPECT_EQ(size.horz, 320.0f);
    ASSERT_NE(editor->window, nullptr);
    EXPECT_TRUE(Tovik::GUI::IsNullWindow(editor->window));
    EXPECT_FALSE(Win::IsWindowVisible(editor->window));
    EXPECT_EQ(gui->GetViewSize(nullptr), AAX_ERROR_NULL_OBJECT);

    CRecordingViewContainer container(log, AAX_eViewContainer_NativeWindow, kHostWindow);
    EXPECT_EQ(Show(container), AAX_SUCCESS);
    EXPECT_EQ(editor->window, kHostWindow);
    EXPECT_TRUE(editor->visible);
    EXPECT_EQ(gui->DeleteViewContainer(), AAX_SUCCESS);
    EXPECT_EQ(editor->window, nullptr);
    EXPECT_EQ(editor->closes, 1);
}

// A second view without a delete between keeps one resize command: each size change of the
// editor asks the host once, height to vertical, width to horizontal; none after the delete.
TEST_F(PluginGUITest, SizeChangesOfTheEditorResizeTheHostsViewOnce) {
    CRecordingViewContainer container(log, AAX_eViewContainer_NativeWindow, kHostWindow);
    ASSERT_EQ(Show(container), AAX_SUCCESS);
    ASSERT_EQ(gui->CreateViewContainer(), AAX_SUCCESS);
    editor->Resize(400, 250);
    ASSERT_EQ(container.Sizes().size(), 1u);
    EXPECT_EQ(container.Sizes()[0].vert, 250.0f);
    EXPECT_EQ(container.Sizes()[0].horz, 400.0f);
    ASSERT_EQ(gui->DeleteViewContainer(), AAX_SUCCESS);
    editor->Resize(500, 300);
    EXPECT_EQ(container.Sizes().size(), 1u);
}

TEST_F(PluginGUITest, AViewContainerOfAnotherKindIsLeftAlone) {
    CRecordingViewContainer container(log, AAX_eViewContainer_None, kHostWindow);
    EXPECT_EQ(Show(container), AAX_eViewContainer_None);
    EXPECT_EQ(editor->opens, 0);
    editor->Resize(400, 250);
    EXPECT_TRUE(container.Sizes().empty());
}

// Whatever answers the custom data: an answer without the editor's address opens nothing and
// is an error, a failure is passed on, no editor at all is a view of size zero.
class CEditorAnswer final : public AAX_CEffectParameters {
public:
    CEditorAnswer(AAX_Result result, std::uint32_t size, void* editor)
        : m_result(result)
        , m_size(size)
        , m_editor(editor) {}
    AAX_Result GetCustomData(AAX_CTypeID type, std::uint32_t, void* data,
                             std::uint32_t* outSize) const override {
        EXPECT_EQ(type, CAAXPluginParametersBase::kEditorData);
        std::memcpy(data, &m_editor, sizeof m_editor);
        *outSize = m_size;
        return m_result;
    }

private:
    AAX_Result m_result;
    std::uint32_t m_size;
    void* m_editor;
};

TEST_F(PluginGUITest, AnAnswerWithoutTheEditorOpensNothing) {
    struct SCase {
        AAX_Result result;
        std::uint32_t size;
        bool withEditor;
        AAX_Result expected;
    };
    for (const SCase& c : {SCase{AAX_SUCCESS, 4, true, AAX_ERROR_NULL_OBJECT},
                           SCase{AAX_ERROR_NULL_OBJECT, 8, true, AAX_ERROR_NULL_OBJECT},
                           SCase{AAX_SUCCESS, 8, false, AAX_SUCCESS}}) {
        SCOPED_TRACE(c.size);
        CEditorAnswer answer(c.result, c.size, c.withEditor ? editor : nullptr);
        CAAXPluginGUI other;
        ASSERT_EQ(other.Initialize(&answer), AAX_SUCCESS);
        CRecordingViewContainer container(log, AAX_eViewContainer_NativeWindow, kHostWindow);
        other.SetViewContainer(&container);
        EXPECT_EQ(other.CreateViewContainer(), c.expected);
        EXPECT_EQ(other.DeleteViewContainer(), c.expected);
        AAX_Point size{1.0f, 1.0f};
        EXPECT_EQ(other.GetViewSize(&size), AAX_SUCCESS);
        EXPECT_EQ(size.vert, 0.0f);
        EXPECT_EQ(size.horz, 0.0f);
        EXPECT_EQ(other.GetEditor(), nullptr);
        other.Uninitialize();
    }
    EXPECT_EQ(editor->opens, 0);
    EXPECT_EQ(editor->closes, 0);
}

// The effect GUI reads Alt asynchronously: another thread, which has handled no key message,
// sees the hardware state.
TEST_F(PluginGUITest, TheEffectGUITurnsOnTheAsynchronousAlt) {
    const auto altOnOtherThread = [] {
        bool down = false;
        std::thread([&down] { down = Tovik::GUI::IsModifierKeyDown(0); }).join();
        return down;
    };
    driver.SetModifiers(Win::CTestDriver::kAlt);
    Tovik::GUI::SetAsyncAltKeyState(false);
    EXPECT_FALSE(altOnOtherThread());
    CAAXPluginGUI other;
    EXPECT_TRUE(altOnOtherThread());
    driver.SetModifiers(0);
}

} // namespace
