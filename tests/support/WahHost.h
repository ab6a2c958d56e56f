#pragma once

// The wah as a host shows it, for the editor's tests and the editor's benchmarks alike: the
// library's own description through the recording host, an instance's effect parameters and
// effect GUI, render calls over the stereo component, and the host's own top-level window as the
// native view. Failures go to the handler the program sets (a test fails, a benchmark reports an
// error instead of a figure).

#include "aax/CallLog.h"
#include "aax/Chunk.h"
#include "aax/EffectParameters.h"
#include "aax/EntryPoints.h"
#include "aax/HostInstance.h"
#include "aax/RecordingController.h"
#include "aax/RecordingDescription.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "ext/aaxgui/PluginGUI.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace WahHost {

namespace Win = Tovik::Platform::Win;
namespace AAXHost = Tovik::Platform::AAXHost;

// The host's stereo stem format, (format index << 16) + channels, and the component properties
// that carry a component's stem formats.
constexpr std::int32_t kStereoStem = (1 << 16) | 2;
constexpr std::int32_t kInputStemProperty = 51;
constexpr std::int32_t kOutputStemProperty = 52;
constexpr int kBlockFrames = 256;
// The largest block a render call takes.
constexpr int kMaxFrames = 1024;

// Where the host's failed steps go; the program sets it before the first instance.
inline std::function<void(const std::string&)>& FailureHandler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

inline void CheckWahHost(bool ok, const char* what) {
    if (!ok && FailureHandler())
        FailureHandler()(what);
}

// HOME and the XDG folders in a temporary folder of the run while it lives (set before the first
// instance: the process-wide configuration fixes the user folders then).
class CWahHome {
public:
    CWahHome() {
        m_home = std::filesystem::temp_directory_path() /
                 ("wah-editor-home-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_home);
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / ".local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_home / ".cache").c_str(), 1);
    }
    ~CWahHome() {
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }
    CWahHome(const CWahHome&) = delete;
    CWahHome& operator=(const CWahHome&) = delete;

private:
    std::filesystem::path m_home;
};

// The library's description registered with the recording host once, as a host does after
// loading it.
struct SWahLibrary {
    SWahLibrary() {
        ACFStartup(&services);
        CheckWahHost(ACFRegisterPlugin(&collection) == AAX_SUCCESS,
                     "the library does not register");
    }
    AAXHost::CRecordingCollection collection;
    AAXHost::CRecordingHostServices services{collection.Log()};
};

// The wah's effect as the library describes it at load, once per process.
inline const AAXHost::CRecordingEffectDescriptor& WahEffect() {
    static SWahLibrary library;
    return *library.collection.Effects().at(0).descriptor;
}

inline const AAXHost::CRecordingComponentDescriptor* WahStereoComponent() {
    for (const auto* component : WahEffect().Components()) {
        const auto* properties = component->ProcessProperties();
        if (properties && component->ProcessProc() &&
            properties->Find(kInputStemProperty) == kStereoStem &&
            properties->Find(kOutputStemProperty) == kStereoStem)
            return component;
    }
    return nullptr;
}

// A top-level window of the window system that stands for the host's plug-in window.
inline Win::HWND CreateHostWindow() {
    static const char* const className = [] {
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Win::DefWindowProcW;
        windowClass.lpszClassName = "TovikWahEditorHostWindow";
        Win::RegisterClassExA(&windowClass);
        return "TovikWahEditorHostWindow";
    }();
    return Win::CreateWindowExA(0, className, "Fenno Wah",
                                Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 1300, 1000,
                                nullptr, nullptr, nullptr, nullptr);
}

// One instance as the host holds it: the effect parameters initialised on a controller, the
// effect GUI initialised over them, and the render context of the stereo component.
class CWahInstance {
public:
    CWahInstance() {
        log.SetEnabled(false);
        const AAXHost::CRecordingEffectDescriptor& effect = WahEffect();
        parameters.reset(effect.CreateEffectParameters());
        CheckWahHost(parameters != nullptr, "no effect parameters");
        if (!parameters)
            return;
        CheckWahHost(parameters->Initialize(&controller) == AAX_SUCCESS,
                     "the effect parameters do not initialise");
        m_gui.reset(dynamic_cast<TovikExt::AAXPlugin::CAAXPluginGUI*>(effect.CreateEffectGUI()));
        CheckWahHost(m_gui != nullptr, "no effect GUI");
        if (m_gui)
            CheckWahHost(m_gui->Initialize(parameters.get()) == AAX_SUCCESS,
                         "the effect GUI does not initialise");
        if (const auto* component = WahStereoComponent()) {
            render = std::make_unique<AAXHost::CHostInstance>(*component, controller);
            render->DeliverPackets();
        }
        for (int c = 0; c < 2; ++c) {
            m_input[c].assign(kMaxFrames, 0.0f);
            m_output[c].assign(kMaxFrames, 0.0f);
        }
    }
    ~CWahInstance() { Close(); }
    CWahInstance(const CWahInstance&) = delete;
    CWahInstance& operator=(const CWahInstance&) = delete;

    // The host's order: view closed, effect GUI uninitialised and deleted, the instance
    // uninitialised and deleted. Safe to call twice.
    void Close() {
        if (m_gui) {
            if (m_container)
                m_gui->DeleteViewContainer();
            m_gui->Uninitialize();
            m_gui.reset();
        }
        render.reset();
        if (parameters) {
            parameters->Uninitialize();
            parameters.reset();
        }
        m_container.reset();
    }

    // A host that shuts the instance down with its view still open: the instance uninitialised
    // first (its editor lets go of the connections), then the view closed and all deleted.
    void ShutDownWithTheViewOpen() {
        parameters->Uninitialize();
        m_gui->DeleteViewContainer();
        m_gui->Uninitialize();
        m_gui.reset();
        render.reset();
        parameters.reset();
    }

    // Asks the view size (a host does that before it has a window).
    AAX_Point ViewSize() {
        AAX_Point size;
        CheckWahHost(m_gui->GetViewSize(&size) == AAX_SUCCESS, "no view size");
        return size;
    }
    // Gives the effect GUI a native view of the host's window.
    AAX_Result OpenView(Win::HWND hostWindow) {
        m_container = std::make_unique<AAXHost::CRecordingViewContainer>(
            log, AAX_eViewContainer_NativeWindow, hostWindow);
        m_gui->SetViewContainer(m_container.get());
        return m_gui->CreateViewContainer();
    }
    AAX_Result CloseView() {
        const AAX_Result result = m_gui->DeleteViewContainer();
        m_gui->SetViewContainer(nullptr);
        return result;
    }

    // Fills the next block (up to kMaxFrames) of a 440 Hz tone of that peak amplitude (0: silence).
    void FillTone(int frames = kBlockFrames, double amplitude = 0.5) {
        for (int i = 0; i < frames; ++i) {
            const float sample = static_cast<float>(amplitude * std::sin(m_phase));
            m_phase += 2.0 * 3.14159265358979 * 440.0 / 48000.0;
            m_input[0][i] = m_input[1][i] = sample;
        }
    }
    // Renders the block filled last over the render context, as the host's render call does.
    bool Process(int frames = kBlockFrames) {
        const float* inputs[2] = {m_input[0].data(), m_input[1].data()};
        float* outputs[2] = {m_output[0].data(), m_output[1].data()};
        render->DeliverPackets();
        render->SetAudio(inputs, outputs, frames);
        return render->Process();
    }
    bool RenderBlock(int frames = kBlockFrames, double amplitude = 0.5) {
        FillTone(frames, amplitude);
        return Process(frames);
    }
    // Renders blocks of the tone.
    void Render(int blocks, double amplitude = 0.5) {
        for (int block = 0; block < blocks; ++block)
            CheckWahHost(RenderBlock(kBlockFrames, amplitude), "a render call fails");
    }
    // The host's main-thread turn: the plug-in's requests to change its parameters are granted.
    void Idle() {
        for (const auto& request : controller.Automation().TakeSetValueRequests())
            parameters->SetParameterNormalizedValue(request.identifier.c_str(),
                                                    request.normalizedValue);
        parameters->TimerWakeup();
    }

    // The identifiers of the host's parameters, in the plug-in's order.
    std::vector<std::string> ParameterIDs() const {
        std::vector<std::string> identifiers;
        std::int32_t count = 0;
        parameters->GetNumberOfParameters(&count);
        for (std::int32_t i = 0; i < count; ++i) {
            AAX_CString identifier;
            parameters->GetParameterIDFromIndex(i, &identifier);
            identifiers.push_back(identifier);
        }
        return identifiers;
    }
    double Normalized(const std::string& identifier) const {
        double value = -1.0;
        parameters->GetParameterNormalizedValue(identifier.c_str(), &value);
        return value;
    }

    TovikExt::AAXPlugin::CAAXPluginGUI& GUI() { return *m_gui; }
    // The wah's editor, or null.
    Tovik::Audio::Plugin::CAudioPluginSkinGUI* Editor() const {
        return m_gui ? dynamic_cast<Tovik::Audio::Plugin::CAudioPluginSkinGUI*>(m_gui->GetEditor())
                     : nullptr;
    }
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

// The object of the editor's skin model with the identifier, or null.
template <class T>
T* SkinObject(Tovik::Audio::Plugin::CAudioPluginSkinGUI& editor, const std::string& id) {
    return editor.GetSkinWidget().GetSkinData().GetModel().GetObjects().GetTypedObject<T>(
        id.c_str(), false);
}

} // namespace WahHost
