#pragma once

// The wah as a host shows it: the library's own description through the recording host, an
// instance's effect parameters and effect GUI, render calls over the stereo component, and the
// host's own top-level window as the native view. The user folders live in a temporary folder
// of the run (the process-wide configuration fixes them at the first instance).

#include "aax/CallLog.h"
#include "aax/Chunk.h"
#include "aax/EffectParameters.h"
#include "aax/EntryPoints.h"
#include "aax/HostInstance.h"
#include "aax/RecordingController.h"
#include "aax/RecordingDescription.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "ext/aaxgui/PluginGUI.h"
#include "support/WindowSystemTest.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace WahEditorTest {

namespace Win = Tovik::Platform::Win;
namespace AAXHost = Tovik::Platform::AAXHost;

// The host's stereo stem format, (format index << 16) + channels, and the component properties
// that carry a component's stem formats.
constexpr std::int32_t kStereoStem = (1 << 16) | 2;
constexpr std::int32_t kInputStemProperty = 51;
constexpr std::int32_t kOutputStemProperty = 52;
constexpr int kBlockFrames = 256;

// The wah's effect as the library describes it at load, once per process.
const AAXHost::CRecordingEffectDescriptor& WahEffect();

// A top-level window of the window system that stands for the host's plug-in window.
Win::HWND CreateHostWindow();

// One instance as the host holds it: the effect parameters initialised on a controller, the
// effect GUI initialised over them, and the render context of the stereo component.
class CWahInstance {
public:
    CWahInstance();
    ~CWahInstance();

    // The host's order: view closed, effect GUI uninitialised and deleted, the instance
    // uninitialised and deleted. Safe to call twice.
    void Close();

    // Asks the view size (a host does that before it has a window).
    AAX_Point ViewSize();
    // Gives the effect GUI a native view of the host's window.
    AAX_Result OpenView(Win::HWND hostWindow);
    AAX_Result CloseView();

    // Renders blocks of a 440 Hz tone over the render context (of that peak amplitude: 0 renders
    // silence).
    void Render(int blocks, double amplitude = 0.5);
    // The host's main-thread turn: the plug-in's requests to change its parameters are granted.
    void Idle();

    // The identifiers of the host's parameters, in the plug-in's order.
    std::vector<std::string> ParameterIDs() const;
    double Normalized(const std::string& identifier) const;

    TovikExt::AAXPlugin::CAAXPluginGUI& GUI() { return *m_gui; }
    // The wah's editor, or null.
    Tovik::Audio::Plugin::CAudioPluginSkinGUI* Editor() const;
    AAX_IEffectParameters& Parameters() { return *parameters; }
    AAXHost::CRecordingViewContainer* Container() { return m_container.get(); }

    AAXHost::CCallLog log;
    AAXHost::CRecordingController controller{log};
    std::unique_ptr<AAX_IEffectParameters> parameters;
    std::unique_ptr<TovikExt::AAXPlugin::CAAXPluginGUI> m_gui;
    std::unique_ptr<AAXHost::CHostInstance> render;

private:
    std::unique_ptr<AAXHost::CRecordingViewContainer> m_container;
    std::vector<float> m_input[2];
    std::vector<float> m_output[2];
    double m_phase = 0.0;
};

// The fixture: the window system's driver of the test, and the host's window.
class CWahEditorTest : public CWindowSystemTest {
protected:
    CWahEditorTest();
    ~CWahEditorTest() override;

    // The messages shown since the last call (errors come as message boxes).
    std::vector<std::string> TakeMessages();

    Win::HWND hostWindow = nullptr;
};

// The object of the editor's skin model with the identifier, or null.
template <class T>
T* SkinObject(Tovik::Audio::Plugin::CAudioPluginSkinGUI& editor, const std::string& id) {
    return editor.GetSkinWidget().GetSkinData().GetModel().GetObjects().GetTypedObject<T>(
        id.c_str(), false);
}

} // namespace WahEditorTest
