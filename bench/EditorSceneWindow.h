#pragma once

// The scene of tests/support/EditorScene.h in a light-widget adapter of its own window: the
// repaint that bench/EditorRepaint.cpp measures, and the peer of the wah editor's repaint in
// bench/EditorOpen.cpp.

#include "support/EditorScene.h"

#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Gdi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <cstdint>

namespace EditorScene {

namespace Win = Tovik::Platform::Win;

// One adapter showing the scene in a child window of its own top-level window.
struct SEditor {
    SEditor(int width, int height, int bufferingMode)
        : adapter(EditorScene::BuildTree(), true) {
        top = Win::CreateWindowExA(0, "Static", "", Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, width,
                                   height, nullptr, nullptr, nullptr, nullptr);
        adapter.SetDoubleBuffered(bufferingMode);
        adapter.SetPosition({0, 0});
        adapter.SetVisible(true);
        created =
            top != nullptr && adapter.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        if (created)
            Repaint(); // the first paint makes the buffers and the scaled bitmaps
    }
    ~SEditor() {
        if (top != nullptr)
            Win::DestroyWindow(top);
    }
    // As the root light widget's redraw request does: the whole tree is drawn into the buffer
    // again, then the buffer reaches the window.
    void Repaint() {
        adapter.Invalidate({0, 0, EditorScene::kWidth, EditorScene::kHeight});
        Win::UpdateWindow(adapter.GetHandle());
    }
    std::uint32_t Pixel(int x, int y) {
        const Win::HDC dc = Win::GetDC(adapter.GetHandle());
        const Win::COLORREF colour = Win::GetPixel(dc, x, y);
        Win::ReleaseDC(adapter.GetHandle(), dc);
        // COLORREF is 0x00BBGGRR.
        return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    }

    Tovik::GUI::CLightWidgetAdapter adapter;
    Win::HWND top = nullptr;
    bool created = false;
};

} // namespace EditorScene
