#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "datamodel/info/ProductInfo.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/windows/Window.h"

#include <memory>

namespace Tovik::AppEngine {

class CGUISkinWidget;

// A product's "about" box drawn by a skin: a top-level window whose whole content is the skin,
// sized exactly as the skin (at the given scale) and following every change of the skin's size.
// The skin sees the product as the variables "SOFTWARE_NAME", "SOFTWARE_VERSION",
// "SOFTWARE_COPYRIGHT" and "SOFTWARE_COMMENT" (plus whatever the caller defines) and closes the
// box by running the model action "CloseWindow", which destroys the window later, on its own
// thread, never inside the action's call. Escape closes it too.
//
// The caller sets the product and the variables, creates the window (which fails, before
// anything is shown, when the skin cannot be loaded: the skin widget reports why), shows it, runs
// it modally and deletes the dialog. The window is titled "About " followed by the product name.
//
// Ownership: owns the skin widget and its copy of the product description. Threads: the window's
// thread only.
class CGUISkinAboutDialog : public GUI::CWindow, public GUI::CWidgetEventsTarget {
public:
    CGUISkinAboutDialog(const char* skinFile, double scale);
    ~CGUISkinAboutDialog() override;
    CGUISkinAboutDialog(const CGUISkinAboutDialog&) = delete;
    CGUISkinAboutDialog& operator=(const CGUISkinAboutDialog&) = delete;

    // Before the window is created.
    void SetProductInfo(const DataModel::Objects::IConstProductInfo& info);
    void SetVariable(const char* name, const char* value);

    CGUISkinWidget& GetSkinWidget() { return *m_skinWidget; }

    // CWindow: a window with a title bar and a close box, not resizable by the user.
    bool CreateSystemWindow(Platform::Win::HWND owner) override;
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }

    // Loads the skin; false (the window is not created) when there is no content widget or the
    // skin cannot be loaded or opened.
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;

private:
    void OnSkinSizeChanged();

    Core::CCharString m_skinFile;
    double m_scale;
    DataModel::Objects::CProductInfo m_productInfo;
    Core::TCommand<CGUISkinAboutDialog> m_sizeListener;
    std::unique_ptr<CGUISkinWidget> m_skinWidget;
};

} // namespace Tovik::AppEngine
