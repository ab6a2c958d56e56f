// Native controls in a loaded skin: the layout places them where their cells lie, inside plain
// layout cells and inside light widgets, at any zoom; and they take the common widget attributes
// with their published properties.

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "NativeChildren.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "datamodel/capture/Forward.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace Win = Tovik::Platform::Win;

// Load builds the window tree a test works in, and Control finds the native children in it. The
// skin widget sits in parent and parent sits in the top-level window, so they are created from the
// outside in and torn down from the inside out.
class SystemControlsInASkin : public WidgetTest::CFixture {
protected:
    // Unloading here removes the windows before the members and the base fixture are destroyed.
    ~SystemControlsInASkin() override { Unload(); }

    // Returns the loader's own result for the caller to assert on. Setup problems go through
    // EXPECT_TRUE and ADD_FAILURE, because the fatal ASSERT macros cannot be used in a function
    // that returns a value.
    bool Load(const std::string& content, double zoom) {
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 700, 500);
        parent.SetSize({600, 400});
        parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
        widget->SetSize({600, 400});
        EXPECT_TRUE(widget->CreateInParentWidget(parent));
        // Each skin gets the integer parameter p, so the content can bind controls to it without
        // declaring a model of its own.
        const std::string skin =
            "<SKIN><MODEL><PARAM id='p' min='0' max='3' type='integer'/></MODEL>" + content +
            "</SKIN>";
        const bool loaded = widget->LoadSkinText(skin.c_str(), zoom);
        driver.Pump();
        // A message box requested meanwhile fails the test with its text, even when the load
        // itself reports success.
        for (const auto& request : driver.Agent().TakeRequests())
            ADD_FAILURE() << request.messageBox.text;
        return loaded;
    }

    // The default corner of (-1, -1) matches none of the expected places, so a control that was
    // not found also fails the position checks.
    struct SControl {
        Win::HWND hwnd = nullptr;
        Win::POINT corner{-1, -1};
    };
    // The native child of the skin widget of that class and width, with its place in the skin
    // widget as the window system has it.
    SControl Control(const char* className, int width) {
        // Both check boxes have the class "Button", so the width is what tells them apart. It must
        // be the width on screen, after zoom, and differ between controls of one class.
        Win::HWND child = NativeChildrenTest::FindChild(widget->GetHandle(), className, width);
        if (!child) {
            ADD_FAILURE() << className << " " << width;
            return {};
        }
        const Win::RECT rect = NativeChildrenTest::ChildRect(widget->GetHandle(), child);
        return {child, {rect.left, rect.top}};
    }
    // A test may call this itself and the destructor then calls it again, which is why top is set
    // back to null.
    void Unload() {
        widget.reset();
        parent.DestroySystemObject();
        Win::DestroyWindow(top);
        top = nullptr;
    }

    template <class T>
    T* Get(const char* id) {
        return widget->GetSkinData().GetModel().GetObjects().GetTypedObject<T>(id, false);
    }

    Win::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    std::unique_ptr<Tovik::AppEngine::CGUISkinWidget> widget;
};

TEST_F(SystemControlsInASkin, EachControlLiesWhereItsCellLies) {
    // Beside and below fixed cells (the row centres its children); the second column lies
    // inside a light widget that is itself placed away from the corner.
    const std::string content =
        "<ROW><CELL width='50' height='10'/>"
        "<COLUMN><CELL width='10' height='30'/>"
        "<SYSTEM_PARAM_DROPDOWN_LIST param_id='p' width='96' height='22'/>"
        "<PARAM_TEXT_EDIT_BOX param_id='p' width='70' height='20'/></COLUMN>"
        "<WIDGET width='60' height='70'><COLUMN margin='5'><CELL width='10' height='20'/>"
        "<SYSTEM_PARAM_CHECKBOX param_id='p' width='40' height='20'/>"
        "<SYSTEM_PARAM_CHECKBOX param_id='p' width='50' height='20'/></COLUMN></WIDGET></ROW>";
    // At zoom 1 the first column starts at x 50 and is 96 wide, so the 70 wide edit box is centred
    // at 50 + 13 = 63, with y 30 + 22 = 52. The light widget starts at x 146 and, 70 high in a row
    // of 72, at y 1. With its margin of 5 and the 20 high cell, its first box lies at 146 + 5 + 5
    // = 156 and 1 + 5 + 20 = 26. Zoom 2 doubles each number.
    const struct {
        double zoom;
        Win::POINT list, edit, box, button;
    } cases[] = {{1.0, {50, 30}, {63, 52}, {156, 26}, {151, 46}},
                 {2.0, {100, 60}, {126, 104}, {312, 52}, {302, 92}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Load(content, c.zoom));
        const auto z = [&](int length) {
            return static_cast<int>(length * c.zoom);
        };
        const struct {
            SControl control;
            Win::POINT expected;
        } placed[] = {{Control("ComboBox", z(96)), c.list},
                      {Control("Edit", z(70)), c.edit},
                      {Control("Button", z(40)), c.box},
                      {Control("Button", z(50)), c.button}};
        for (const auto& p : placed) {
            EXPECT_EQ(p.control.corner.x, p.expected.x) << c.zoom;
            EXPECT_EQ(p.control.corner.y, p.expected.y) << c.zoom;
        }
        // Load makes a new top-level window each time, so the old tree has to go before the next
        // zoom.
        Unload();
    }
}

TEST_F(SystemControlsInASkin, ControlsTakeTheCommonAttributesAndPublishThem) {
    // The properties named in object_ids are the ones looked up below.
    ASSERT_TRUE(Load(
        "<ROW><SYSTEM_PARAM_DROPDOWN_LIST id='list' param_id='p' width='96' "
        "height='22' opacity='40%'/>"
        "<SYSTEM_PARAM_CHECKBOX id='box' param_id='p' width='40' height='20' "
        "enabled='false'/>"
        "<SYSTEM_PARAM_CHECKBOX id='button' param_id='p' width='50' height='20' visible='false'/>"
        "</ROW><MODEL><REQUIRED_OBJECTS "
        "object_ids='list.opacity;box.enabled;button.mouse_over'/></MODEL>",
        1.0));
    auto* opacity = Get<Tovik::DataModel::ICaptureParam>("list.opacity");
    ASSERT_NE(opacity, nullptr);
    EXPECT_NEAR(opacity->GetValue(), 0.4, 1e-6);
    auto* enabled = Get<Tovik::DataModel::ICaptureParam>("box.enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->GetValue(), 0.0);
    EXPECT_FALSE(Win::IsWindowEnabled(Control("Button", 40).hwnd));
    EXPECT_FALSE(Win::IsWindowVisible(Control("Button", 50).hwnd));
    // This property is asked for through the const interface, as it is only read.
    EXPECT_NE(Get<Tovik::DataModel::IConstCaptureParam>("button.mouse_over"), nullptr);
    // Written through the model, the property reaches the control.
    enabled->SetValue(1.0);
    driver.Pump();
    EXPECT_TRUE(Win::IsWindowEnabled(Control("Button", 40).hwnd));
}

} // namespace
