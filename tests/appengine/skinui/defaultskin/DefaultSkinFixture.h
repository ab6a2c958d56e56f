#pragma once

#include "../../../gui/widgets/ChildWidgetSupport.h"
#include "../NativeChildren.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "gui/lightwidgets/LightWidget.h"
#include "gui/widgets/WidgetAdapter.h"
#include "support/WahSkinObjects.h"
#include "win/Dialogs.h"
#include "win/Driver.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace DefaultSkinTest {

namespace Win = Tovik::Platform::Win;

// The factory skin as the build stages it, beside its generated images.
inline std::string DefaultSkinPath() {
    return std::string(TOVIK_RESOURCES_BINARY_DIR) + "/Skins/default.xml";
}

// Every light widget under the root, depth first, the root included.
inline void CollectLightWidgets(Tovik::GUI::ILightWidget& root,
                                std::vector<Tovik::GUI::ILightWidget*>& out) {
    out.push_back(&root);
    std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
        root.CreateChildrenIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        CollectLightWidgets(*it->GetCurrent(), out);
}

template <class T>
std::vector<T*> FindAll(Tovik::GUI::ILightWidget& root) {
    std::vector<Tovik::GUI::ILightWidget*> all;
    CollectLightWidgets(root, all);
    std::vector<T*> found;
    for (Tovik::GUI::ILightWidget* widget : all)
        if (auto* typed = dynamic_cast<T*>(widget))
            found.push_back(typed);
    return found;
}

// The default skin loaded into a skin widget on a window, with stand-ins of the plug-in's
// objects in its model, as the plug-in editor will load it.
class CDefaultSkinFixture : public WidgetTest::CFixture {
protected:
    ~CDefaultSkinFixture() override {
        widget.reset();
        parent.DestroySystemObject();
        if (top)
            Win::DestroyWindow(top);
    }

    // The messages the load showed (errors and warnings come as message boxes).
    std::vector<std::string> Load(double zoom) {
        const int width = static_cast<int>(800 * zoom);
        const int height = static_cast<int>(600 * zoom);
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0,
                                        width + 40, height + 60);
        parent.SetSize({width, height});
        parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
        widget->SetSize({width, height});
        EXPECT_TRUE(widget->CreateInParentWidget(parent));
        objects = WahSkinTest::AddWahStandInObjects(widget->GetSkinData().GetModel());
        WahSkinTest::DefineWahStandInVariables(widget->GetCustomAppModel());
        loaded = widget->LoadSkinFile(DefaultSkinPath().c_str(), zoom);
        driver.Pump();
        std::vector<std::string> shown;
        for (const auto& request : driver.Agent().TakeRequests())
            shown.push_back(request.messageBox.caption + ": " + request.messageBox.text);
        return shown;
    }

    Tovik::GUI::ILightWidget& Root() { return *widget->GetLightWidget(); }

    // The native "Sync Rate" list: the skin's only drop-down list, a child window of the skin
    // widget.
    Win::HWND SyncRateList() {
        return NativeChildrenTest::FindChild(widget->GetHandle(), "ComboBox");
    }
    // A child window's rectangle in the skin widget's coordinates.
    Win::RECT PlaceOf(Win::HWND child) {
        return NativeChildrenTest::ChildRect(widget->GetHandle(), child);
    }

    template <class T>
    T* Get(const char* id) {
        return widget->GetSkinData().GetModel().GetObjects().GetTypedObject<T>(id, false);
    }

    Win::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    std::unique_ptr<Tovik::AppEngine::CGUISkinWidget> widget;
    WahSkinTest::SWahStandIns objects;
    bool loaded = false;
};

} // namespace DefaultSkinTest
