// The editor command's screen (tovik-host/EditorScreen.h), built as a module that links the
// plug-in library for its window system.

#include "tovik-host/EditorScreen.h"

#include "aax/EffectGUI.h"
#include "aax/Types.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "ext/aaxgui/PluginGUI.h"
#include "win/Driver.h"
#include "win/Input.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <memory>

namespace Tovik::Host {

namespace {

namespace Win = Platform::Win;

// The host's window, as large as a host's plug-in window; the mouse rests outside it, so that no
// control of the editor shows its hover look.
constexpr int kHostWindowWidth = 1300;
constexpr int kHostWindowHeight = 1000;
constexpr Win::POINT kMouseAway{1900, 1060};
// Long enough for every proxy tick and meter fall to come to rest.
constexpr long long kSettleMs = 2000;

Win::HWND CreateHostWindow() {
    static const char* const className = [] {
        Win::WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &Win::DefWindowProcW;
        windowClass.lpszClassName = "TovikHostEditorWindow";
        Win::RegisterClassExA(&windowClass);
        return "TovikHostEditorWindow";
    }();
    return Win::CreateWindowExA(0, className, "tovik-host editor",
                                Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, kHostWindowWidth,
                                kHostWindowHeight, nullptr, nullptr, nullptr, nullptr);
}

// The host window as the effect GUI's native view. The window system draws each window into its
// top-level window's store whatever that window's size, so a view larger than the window still
// shows whole.
class CNativeView final : public AAX_IViewContainer {
public:
    explicit CNativeView(Win::HWND window)
        : m_window(window) {}
    std::int32_t GetType() const override { return AAX_eViewContainer_NativeWindow; }
    void* GetPtr() const override { return m_window; }
    AAX_Result SetViewSize(const AAX_Point&) override { return AAX_SUCCESS; }

private:
    Win::HWND m_window;
};

Audio::Plugin::IPluginGUI* EditorOf(AAX_IEffectGUI& gui) {
    auto* adapter = dynamic_cast<TovikExt::AAXPlugin::CAAXPluginGUI*>(&gui);
    return adapter ? adapter->GetEditor() : nullptr;
}

class CEditorScreen final : public IEditorScreen {
public:
    CEditorScreen()
        : m_driver([this](const std::string& failure) { m_messages.push_back(failure); }) {
        m_driver.MoveToScreen(kMouseAway);
        m_window = CreateHostWindow();
    }
    ~CEditorScreen() override {
        if (m_window)
            Win::DestroyWindow(m_window);
    }

    bool Open(AAX_IEffectGUI& gui) override {
        if (!m_window)
            return false;
        m_view = std::make_unique<CNativeView>(m_window);
        gui.SetViewContainer(m_view.get());
        const bool opened = gui.CreateViewContainer() == AAX_SUCCESS;
        m_driver.Pump();
        return opened && EditorOf(gui) != nullptr;
    }

    void Settle() override {
        m_driver.RunFor(kSettleMs);
        Win::SetFocus(nullptr);
        m_driver.Pump();
    }

    bool Zoom(AAX_IEffectGUI& gui, int percent) override {
        auto* editor = dynamic_cast<Audio::Plugin::CAudioPluginSkinGUI*>(EditorOf(gui));
        if (!editor)
            return false;
        editor->SetZoomPercent(percent);
        return true;
    }

    bool SavePng(AAX_IEffectGUI& gui, const std::string& path) override {
        Audio::Plugin::IPluginGUI* editor = EditorOf(gui);
        const Win::HWND window = editor ? editor->GetWindowHandle() : nullptr;
        if (!window)
            return false;
        const Win::CImage image = m_driver.CaptureWindow(window);
        return image.Width() > 0 && image.Height() > 0 && image.SavePng(path);
    }

    std::vector<std::string> TakeMessages() override {
        std::vector<std::string> messages;
        messages.swap(m_messages);
        for (const Win::SAgentRequest& request : m_driver.Agent().TakeRequests())
            if (request.kind == Win::SAgentRequest::EKind::MessageBox)
                messages.push_back(request.messageBox.caption + ": " + request.messageBox.text);
        return messages;
    }

    void Close(AAX_IEffectGUI& gui) override {
        if (!m_view)
            return;
        gui.DeleteViewContainer();
        gui.SetViewContainer(nullptr);
        m_driver.Pump();
        m_view.reset();
    }

private:
    std::vector<std::string> m_messages;
    Win::CTestDriver m_driver;
    Win::HWND m_window = nullptr;
    std::unique_ptr<CNativeView> m_view;
};

} // namespace

} // namespace Tovik::Host

extern "C" Tovik::Host::IEditorScreen* TovikHostCreateEditorScreen() {
    try {
        return new Tovik::Host::CEditorScreen();
    } catch (...) {
        return nullptr;
    }
}
