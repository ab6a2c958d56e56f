#include "WahEditorHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace WahEditorTest {

namespace {

// HOME and the XDG folders in a temporary folder before the first instance fixes them; the
// library's description registered with the recording host once, as a host does after loading.
class CWahHostEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        m_home = std::filesystem::temp_directory_path() /
                 ("wah-editor-home-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_home);
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / ".config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / ".local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_home / ".cache").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

private:
    std::filesystem::path m_home;
};

[[maybe_unused]] ::testing::Environment* const g_wahHostEnvironment =
    ::testing::AddGlobalTestEnvironment(new CWahHostEnvironment);

struct SWahLibrary {
    SWahLibrary() {
        ACFStartup(&services);
        EXPECT_EQ(ACFRegisterPlugin(&collection), AAX_SUCCESS);
    }
    AAXHost::CRecordingCollection collection;
    AAXHost::CRecordingHostServices services{collection.Log()};
};

const AAXHost::CRecordingComponentDescriptor* StereoComponent() {
    for (const auto* component : WahEffect().Components()) {
        const auto* properties = component->ProcessProperties();
        if (properties && component->ProcessProc() &&
            properties->Find(kInputStemProperty) == kStereoStem &&
            properties->Find(kOutputStemProperty) == kStereoStem)
            return component;
    }
    return nullptr;
}

} // namespace

const AAXHost::CRecordingEffectDescriptor& WahEffect() {
    static SWahLibrary library;
    return *library.collection.Effects().at(0).descriptor;
}

Win::HWND CreateHostWindow() {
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

CWahInstance::CWahInstance() {
    log.SetEnabled(false);
    const AAXHost::CRecordingEffectDescriptor& effect = WahEffect();
    parameters.reset(effect.CreateEffectParameters());
    EXPECT_NE(parameters, nullptr);
    if (!parameters)
        return;
    EXPECT_EQ(parameters->Initialize(&controller), AAX_SUCCESS);
    m_gui.reset(dynamic_cast<TovikExt::AAXPlugin::CAAXPluginGUI*>(effect.CreateEffectGUI()));
    EXPECT_NE(m_gui, nullptr);
    if (m_gui) {
        EXPECT_EQ(m_gui->Initialize(parameters.get()), AAX_SUCCESS);
    }
    if (const auto* component = StereoComponent()) {
        render = std::make_unique<AAXHost::CHostInstance>(*component, controller);
        render->DeliverPackets();
    }
    for (int c = 0; c < 2; ++c) {
        m_input[c].assign(kBlockFrames, 0.0f);
        m_output[c].assign(kBlockFrames, 0.0f);
    }
}

CWahInstance::~CWahInstance() {
    Close();
}

void CWahInstance::Close() {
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

AAX_Point CWahInstance::ViewSize() {
    AAX_Point size;
    EXPECT_EQ(m_gui->GetViewSize(&size), AAX_SUCCESS);
    return size;
}

AAX_Result CWahInstance::OpenView(Win::HWND hostWindow) {
    m_container = std::make_unique<AAXHost::CRecordingViewContainer>(
        log, AAX_eViewContainer_NativeWindow, hostWindow);
    m_gui->SetViewContainer(m_container.get());
    return m_gui->CreateViewContainer();
}

AAX_Result CWahInstance::CloseView() {
    const AAX_Result result = m_gui->DeleteViewContainer();
    m_gui->SetViewContainer(nullptr);
    return result;
}

void CWahInstance::Render(int blocks, double amplitude) {
    const float* inputs[2] = {m_input[0].data(), m_input[1].data()};
    float* outputs[2] = {m_output[0].data(), m_output[1].data()};
    for (int block = 0; block < blocks; ++block) {
        for (int i = 0; i < kBlockFrames; ++i) {
            const float sample = static_cast<float>(amplitude * std::sin(m_phase));
            m_phase += 2.0 * 3.14159265358979 * 440.0 / 48000.0;
            m_input[0][i] = m_input[1][i] = sample;
        }
        render->DeliverPackets();
        render->SetAudio(inputs, outputs, kBlockFrames);
        EXPECT_TRUE(render->Process());
    }
}

void CWahInstance::Idle() {
    for (const auto& request : controller.Automation().TakeSetValueRequests())
        parameters->SetParameterNormalizedValue(request.identifier.c_str(),
                                                request.normalizedValue);
    parameters->TimerWakeup();
}

std::vector<std::string> CWahInstance::ParameterIDs() const {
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

double CWahInstance::Normalized(const std::string& identifier) const {
    double value = -1.0;
    parameters->GetParameterNormalizedValue(identifier.c_str(), &value);
    return value;
}

Tovik::Audio::Plugin::CAudioPluginSkinGUI* CWahInstance::Editor() const {
    return m_gui ? dynamic_cast<Tovik::Audio::Plugin::CAudioPluginSkinGUI*>(m_gui->GetEditor())
                 : nullptr;
}

CWahEditorTest::CWahEditorTest() {
    WahEffect();
    hostWindow = CreateHostWindow();
}

CWahEditorTest::~CWahEditorTest() {
    if (hostWindow)
        Win::DestroyWindow(hostWindow);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>());
}

std::vector<std::string> CWahEditorTest::TakeMessages() {
    std::vector<std::string> shown;
    for (const auto& request : driver.Agent().TakeRequests())
        shown.push_back(request.messageBox.caption + ": " + request.messageBox.text);
    return shown;
}

} // namespace WahEditorTest
