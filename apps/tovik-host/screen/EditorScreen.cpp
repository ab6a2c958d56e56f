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

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Tovik::Host {

namespace {

namespace Win = Platform::Win;

// The host's window before the editor asks for its size; the mouse rests outside it at every
// zoom, so that no control of the editor shows its hover look.
constexpr int kHostWindowWidth = 1300;
constexpr int kHostWindowHeight = 1000;
constexpr Win::DWORD kHostWindowStyle = Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE;
constexpr Win::POINT kMouseAway{1900, 1060};
// Views larger than this are not an editor's.
constexpr float kLargestView = 16384.0f;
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
    return Win::CreateWindowExA(0, className, "tovik-host editor", kHostWindowStyle, 0, 0,
                                kHostWindowWidth, kHostWindowHeight, nullptr, nullptr, nullptr,
                                nullptr);
}

// Sizes the host window so that its client area holds the view, as a host sizes its plug-in
// window: the window system keeps only what lies inside a top-level window, so a smaller window
// would cut the editor's picture.
AAX_Result FitHostWindow(Win::HWND window, const AAX_Point& size) {
    if (!(size.horz > 0.0f && size.horz <= kLargestView && size.vert > 0.0f &&
          size.vert <= kLargestView))
        return AAX_ERROR_INVALID_ARGUMENT;
    Win::RECT frame{0, 0, static_cast<int>(std::ceil(size.horz)),
                    static_cast<int>(std::ceil(size.vert))};
    Win::AdjustWindowRectEx(&frame, kHostWindowStyle, 0, 0);
    Win::SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                      Win::SWP_NOMOVE | Win::SWP_NOZORDER | Win::SWP_NOACTIVATE);
    return AAX_SUCCESS;
}

// The host window as the effect GUI's native view, sized to what the editor asks for.
class CNativeView final : public AAX_IViewContainer {
public:
    explicit CNativeView(Win::HWND window)
        : m_window(window) {}
    std::int32_t GetType() const override { return AAX_eViewContainer_NativeWindow; }
    void* GetPtr() const override { return m_window; }
    AAX_Result SetViewSize(const AAX_Point& size) override { return FitHostWindow(m_window, size); }

private:
    Win::HWND m_window;
};

// The image as an opaque RGB PNG picture, whatever alpha the window system's store holds; none
// when it is empty or cannot be encoded.
std::vector<unsigned char> EncodePng(const Win::CImage& image) {
    std::vector<unsigned char> png;
    if (image.Width() <= 0 || image.Height() <= 0)
        return png;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.Width(), image.Height());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(surface);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < image.Height(); ++y)
            std::copy_n(
                image.Row(y), image.Width(),
                reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride));
        cairo_surface_mark_dirty(surface);
        const auto append = [](void* closure, const unsigned char* bytes,
                               unsigned int length) -> cairo_status_t {
            auto& out = *static_cast<std::vector<unsigned char>*>(closure);
            out.insert(out.end(), bytes, bytes + length);
            return CAIRO_STATUS_SUCCESS;
        };
        if (cairo_surface_write_to_png_stream(surface, append, &png) != CAIRO_STATUS_SUCCESS)
            png.clear();
    }
    cairo_surface_destroy(surface);
    return png;
}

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

    std::string MissingSkin(AAX_IEffectGUI& gui) override {
        auto* editor = dynamic_cast<Audio::Plugin::CAudioPluginSkinGUI*>(EditorOf(gui));
        if (!editor || editor->IsUsingGlobalSkin())
            return {};
        const std::string file(static_cast<const char*>(editor->GetSkinFile()));
        struct stat status {};
        return file.empty() || stat(file.c_str(), &status) == 0 ? std::string() : file;
    }

    void MarkModified(AAX_IEffectGUI& gui) override {
        if (auto* editor = dynamic_cast<Audio::Plugin::CAudioPluginSkinGUI*>(EditorOf(gui)))
            editor->SetModified(true);
    }

    bool Open(AAX_IEffectGUI& gui) override {
        if (!m_window)
            return false;
        m_view = std::make_unique<CNativeView>(m_window);
        gui.SetViewContainer(m_view.get());
        const bool opened = gui.CreateViewContainer() == AAX_SUCCESS;
        // The view's size as the editor opened it; a zoom asks for its own.
        AAX_Point size;
        if (opened && gui.GetViewSize(&size) == AAX_SUCCESS)
            FitHostWindow(m_window, size);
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

    std::vector<unsigned char> Picture(AAX_IEffectGUI& gui) override {
        Audio::Plugin::IPluginGUI* editor = EditorOf(gui);
        const Win::HWND window = editor ? editor->GetWindowHandle() : nullptr;
        if (!window)
            return {};
        return EncodePng(m_driver.CaptureWindow(window));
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
