// Further top-level windows of a skin (WINDOW, TIML_WINDOW) loaded into a skin widget on the
// window system: frame flags, opening with the skin, placement, modality, the user's moves and
// closes, and the published properties written by the model.

#include "appengine/skinui/subskin/GUISubSkinLightWidget.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "appengine/skinui/windows/WindowController.h"

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "HandlerFixture.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/widget/SkinWidgetOpenList.h"
#include "appengine/skinui/windows/SkinWindowBudget.h"
#include "core/RunScope.h"
#include "datamodel/capture/Forward.h"
#include "gui/Forward.h"
#include "gui/widgets/WidgetAdapter.h"
#include "gui/windows/FrameWindow.h"
#include "gui/windows/WindowGeometry.h"
#include "win/Driver.h"
#include "win/Input.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinWidget;
using Tovik::AppEngine::CWindowController;
using Tovik::DataModel::ICaptureParam;
using Tovik::DataModel::ICaptureString;
constexpr double kUnset = CWindowController::kUnsetPosition;

// ---- the attribute step on a bare handler ----

class CWindowAttributes : public SkinUITest::CHandlerFixture {};

TEST_F(CWindowAttributes, FrameFlags) {
    struct SCase {
        Tovik::Containers::CNamedAttributes attributes;
        unsigned flags;
    } cases[] = {
        {SkinUITest::Attrs({}), 0x37},
        {SkinUITest::Attrs({{"enable_close", "false"}, {"borderless", "true"}}), 0x3E},
        {SkinUITest::Attrs(
             {{"enable_titlebar", "0"}, {"floating", "1"}, {"enable_resize", "true"}}),
         0xD7},
        {SkinUITest::Attrs({{"enable_minimize", "no"}, {"borderless", "yes"}}), 0x37},
    };
    for (const SCase& c : cases) {
        Tovik::GUI::CGenericWindow window;
        window.m_flags = 0xFFFF;
        EXPECT_TRUE(handler->ApplyWindowStyleFlags(window, c.attributes));
        EXPECT_EQ(window.m_flags, c.flags);
    }
}

TEST_F(CWindowAttributes, OpenCommandQueuedAndOwnListPushedOutsideCollections) {
    for (const bool collection : {false, true}) {
        Tovik::AppEngine::CWidgetOpenList outer;
        handler->Reset();
        handler->OpenScope();
        handler->PushOpenList(&outer);
        handler->GetModelLoader().SetPreCompileOnly(collection);
        Tovik::GUI::CGenericWindow window;
        // No id: nothing published, still a window that opens with the skin.
        EXPECT_TRUE(handler->ApplyWindowAttributes(window, SkinUITest::Attrs({})));
        // The window cannot be created here, so the list it waits in does not complete. A
        // prototype's waits in its own skin's list, which goes with the prototype.
        outer.SetEnabled(true);
        data.GetOpenList().SetEnabled(true);
        EXPECT_EQ(outer.Execute(), collection);
        EXPECT_EQ(data.GetOpenList().Execute(), !collection);
        if (collection) {
            EXPECT_EQ(handler->GetCurrentOpenList(), &outer);
        } else {
            EXPECT_NE(dynamic_cast<CWindowController*>(handler->GetCurrentOpenList()), nullptr);
        }
        handler->Reset();
        data.Unload();
    }
}

TEST(WindowCoordinate, RoundsHalfAwayFromZeroAndClamps) {
    struct SCase {
        double position;
        bool set;
        int coordinate;
    } cases[] = {
        {10.5, true, 11},         {-10.5, true, -11},
        {10.4, true, 10},         {1e15, true, Tovik::GUI::kMaxWindowCoordinate},
        {1e300, false, 0},        {-1e300, true, -Tovik::GUI::kMaxWindowCoordinate},
        {-32767.4, true, -32767}, {32767.6, true, 32767},
        {std::nan(""), false, 0}, {kUnset, false, 0},
        {kUnset * 2, false, 0},
    };
    for (const SCase& c : cases) {
        int coordinate = 0;
        EXPECT_EQ(Tovik::AppEngine::ToWindowCoordinate(c.position, coordinate), c.set)
            << c.position;
        if (c.set) {
            EXPECT_EQ(coordinate, c.coordinate) << c.position;
        }
    }
}

// ---- skins loaded into a skin widget ----

constexpr const char* kRequired = "<MODEL><REQUIRED_OBJECTS object_ids=\"w.visible;w.modal;"
                                  "w.h_position;w.v_position;w.opacity;w.title\"/></MODEL>";

class CSkinWindows : public WidgetTest::CFixture {
protected:
    CSkinWindows() {
        // A second monitor left of the primary one, so negative positions are on screen.
        driver.SetMonitors({{{0, 0, 1920, 1080}, 96, true}, {{-1920, 0, 0, 1080}, 96, false}});
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 100, 100, 300,
                                        200);
        widget = std::make_unique<CGUISkinWidget>();
        widget->SetSize({200, 100});
        widget->SetShowMessages(false);
    }
    ~CSkinWindows() override {
        widget.reset();
        parent.DestroySystemObject();
        Win::DestroyWindow(top);
    }
    bool Load(const std::string& window) {
        return widget->LoadSkinText(("<SKIN>" + window + kRequired + "</SKIN>").c_str(), 1.0);
    }
    bool Create() {
        parent.SetSize({300, 200});
        parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        const bool created = widget->CreateInParentWidget(parent);
        driver.Pump();
        return created;
    }
    ICaptureParam* Param(const char* id) {
        return widget->GetSkinData().GetModel().GetObjects().GetTypedObject<ICaptureParam>(id,
                                                                                           false);
    }
    double Value(const char* id) {
        ICaptureParam* param = Param(id);
        return param ? param->GetValue() : -1.0;
    }
    void Write(const char* id, double value) {
        ICaptureParam* param = Param(id);
        ASSERT_NE(param, nullptr) << id;
        param->SetValue(value);
        driver.Pump();
    }
    Win::RECT Rect(Win::HWND window) {
        Win::RECT rect{};
        Win::GetWindowRect(window, &rect);
        return rect;
    }

    Win::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    std::unique_ptr<CGUISkinWidget> widget;
};

TEST_F(CSkinWindows, OpensWithTheSkinFollowsTheUserAndForgetsItsPlaceOnClose) {
    ASSERT_TRUE(Load("<WINDOW id=\"w\" title=\"Tool\" visible=\"true\" width=\"120\" "
                     "height=\"80\" h_position=\"-10.5\" v_position=\"10.5\" opacity=\"50%\" "
                     "reset_position_on_close=\"true\"/>"));
    // Nothing is created while the skin is built.
    EXPECT_EQ(driver.FindWindowByTitle("Tool"), nullptr);
    EXPECT_EQ(Value("w.h_position"), -10.5);
    EXPECT_FLOAT_EQ(static_cast<float>(Value("w.opacity")), 0.5f);
    ASSERT_TRUE(Create());
    Win::HWND window = driver.FindWindowByTitle("Tool");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Win::IsWindowVisible(window));
    EXPECT_EQ(Rect(window).left, -11);
    EXPECT_EQ(Rect(window).top, 11);
    EXPECT_EQ(Value("w.visible"), 1.0);

    // The user drags it: the published positions follow.
    Win::SetWindowPos(window, nullptr, 300, 200, 0, 0,
                      Win::SWP_NOSIZE | Win::SWP_NOZORDER | Win::SWP_NOACTIVATE);
    driver.Pump();
    EXPECT_EQ(Value("w.h_position"), 300.0);
    EXPECT_EQ(Value("w.v_position"), 200.0);

    // A link writes a position left of the primary monitor: the window goes there.
    Write("w.h_position", -300);
    EXPECT_EQ(Rect(window).left, -300);
    // Far beyond any screen: clamped, and the window keeps its width.
    const int width = Rect(window).right - Rect(window).left;
    Write("w.h_position", 1e15);
    EXPECT_EQ(Rect(window).left, Tovik::GUI::kMaxWindowCoordinate);
    EXPECT_EQ(Rect(window).right - Rect(window).left, width);
    // NaN is taken as unset; NaN opacity is refused.
    Write("w.opacity", std::nan(""));
    EXPECT_FLOAT_EQ(static_cast<float>(Value("w.opacity")), 0.5f);

    // The user closes it: hidden, not destroyed, and its place forgotten.
    driver.CloseByUser(window);
    driver.Pump();
    EXPECT_TRUE(Win::IsWindow(window));
    EXPECT_FALSE(Win::IsWindowVisible(window));
    EXPECT_EQ(Value("w.visible"), 0.0);
    EXPECT_EQ(Value("w.h_position"), kUnset);
    EXPECT_EQ(Value("w.v_position"), kUnset);

    // Shown again through the model: centred over its owner, and that place is then known.
    Write("w.visible", 1);
    EXPECT_TRUE(Win::IsWindowVisible(window));
    const Win::RECT rect = Rect(window);
    const Win::RECT owner = Rect(top);
    EXPECT_NEAR((rect.left + rect.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_EQ(Value("w.h_position"), rect.left);
    EXPECT_EQ(Value("w.v_position"), rect.top);
}

// Each shown window holds a buffer of its size in the window system: the windows a skin shows
// at one time cover at most two 4K screens, and a window refused stays hidden until another one
// makes room.
TEST_F(CSkinWindows, ShownWindowsStayWithinTheSkinsScreenBudget) {
    ASSERT_TRUE(Load("<WINDOW id=\"w\" title=\"A\" visible=\"true\" width=\"3840\" "
                     "height=\"2160\"/><WINDOW id=\"x\" title=\"B\" visible=\"true\" "
                     "width=\"3840\" height=\"2160\"/><MODEL><REQUIRED_OBJECTS "
                     "object_ids=\"x.visible\"/></MODEL>"));
    ASSERT_TRUE(Create());
    Win::HWND a = driver.FindWindowByTitle("A");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Win::IsWindowVisible(a));
    Win::HWND b = driver.FindWindowByTitle("B");
    EXPECT_TRUE(b == nullptr || !Win::IsWindowVisible(b));
    EXPECT_EQ(Value("x.visible"), 0.0);

    driver.CloseByUser(a);
    driver.Pump();
    Write("x.visible", 1);
    b = driver.FindWindowByTitle("B");
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(Win::IsWindowVisible(b));
    Write("w.visible", 1);
    EXPECT_FALSE(Win::IsWindowVisible(a));
    EXPECT_EQ(Value("w.visible"), 0.0);
}

// What a skin's windows count is given back when it is unloaded, even while a run still on the
// stack keeps their controllers: every load, into the bare widget or as a reload inside a run
// (a zoom change, a menu's reload), is counted alone and keeps every window, each listing its
// window's own ".visible" as required.
TEST_F(CSkinWindows, EveryWindowOfASkinIsKeptAcrossReloads) {
    ASSERT_TRUE(Create());
    for (const int count : {17, 32}) {
        std::string skin = "<SKIN>";
        std::string required;
        for (int k = 0; k < count; ++k) {
            const std::string id = "w" + std::to_string(k);
            skin += "<WINDOW id=\"" + id + "\" title=\"" + id + "\" width=\"40\" height=\"30\"/>";
            required += id + ".visible;";
        }
        skin += "<MODEL><REQUIRED_OBJECTS object_ids=\"" + required + "\"/></MODEL></SKIN>";
        const auto expectEveryWindow = [&](const std::string& load) {
            for (int k = 0; k < count; ++k)
                EXPECT_NE(Param(("w" + std::to_string(k) + ".visible").c_str()), nullptr)
                    << count << " " << load << " w" << k;
            EXPECT_EQ(widget->GetSkinData().GetWindowBudget()->GetWindowCount(), count)
                << count << " " << load;
        };
        const auto told = [this] {
            std::string text;
            for (const auto& request : driver.Agent().TakeRequests())
                text += request.messageBox.text + "\n";
            return text;
        };
        widget->SetShowMessages(true);
        for (int load = 0; load < 3; ++load) {
            ASSERT_TRUE(widget->LoadSkinText(skin.c_str(), 1.0))
                << count << " load " << load << ": " << told();
            driver.Pump();
            expectEveryWindow("load " + std::to_string(load));
        }
        {
            const Tovik::Core::CRunScope run;
            for (int reload = 0; reload < 4; ++reload) {
                widget->UnloadSkin();
                ASSERT_TRUE(widget->LoadSkinText(skin.c_str(), 1.0 + 0.25 * (reload % 2)))
                    << count << " reload " << reload << ": " << told();
                expectEveryWindow("reload " + std::to_string(reload));
            }
        }
        driver.Pump();
        expectEveryWindow("after the run");
        widget->UnloadSkin();
        driver.Pump();
    }
}

// A window refused for its pixels is told once the window's turn is over; a widget deleted before
// then tells nothing from inside its deletion (its window's invoker runs what waits as the window
// goes), and the log keeps the warning.
TEST_F(CSkinWindows, AWindowRefusedForItsPixelsIsNeverToldFromInsideTheWidgetsDeletion) {
    widget->SetShowMessages(true);
    const std::string skin =
        "<WINDOW id=\"w\" title=\"A\" visible=\"true\" width=\"3840\" height=\"2160\"/>"
        "<WINDOW id=\"x\" title=\"B\" visible=\"true\" width=\"3840\" height=\"2160\"/>"
        "<MODEL><REQUIRED_OBJECTS object_ids=\"x.visible\"/></MODEL>";
    const auto boxes = [this] {
        std::size_t shown = 0;
        for (const auto& request : driver.Agent().TakeRequests())
            shown += request.messageBox.text.find("pixels") != std::string::npos ? 1 : 0;
        return shown;
    };
    for (const bool deleted : {false, true}) {
        ASSERT_TRUE(Load(skin)) << deleted;
        driver.Agent().TakeRequests();
        parent.SetSize({300, 200});
        parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        ASSERT_TRUE(widget->CreateInParentWidget(parent)) << deleted;
        EXPECT_EQ(Value("x.visible"), 0.0) << deleted;
        if (deleted)
            widget.reset();
        driver.Pump();
        EXPECT_EQ(boxes(), deleted ? 0u : 1u) << deleted;
        if (!deleted) {
            widget->UnloadSkin();
            widget->DestroySystemObject();
            parent.DestroySystemObject();
        }
    }
}

TEST_F(CSkinWindows, OneSetPositionKeepsTheOtherCentredAndOffScreenIsMovedBack) {
    ASSERT_TRUE(Load("<WINDOW id=\"w\" title=\"Tool\" visible=\"true\" width=\"120\" "
                     "height=\"80\" v_position=\"5000\"/>"));
    EXPECT_EQ(Value("w.h_position"), kUnset);
    ASSERT_TRUE(Create());
    Win::HWND window = driver.FindWindowByTitle("Tool");
    ASSERT_NE(window, nullptr);
    const Win::RECT rect = Rect(window);
    // Moved back inside the virtual screen from below it.
    EXPECT_LE(rect.bottom, 1080);
    EXPECT_GT(rect.top, 0);
    // Centred horizontally over its owner.
    const Win::RECT owner = Rect(top);
    EXPECT_NEAR((rect.left + rect.right) / 2, (owner.left + owner.right) / 2, 1);
}

TEST_F(CSkinWindows, AModalWindowStartsHiddenAndDisablesItsOwnerWhileShown) {
    ASSERT_TRUE(Load("<WINDOW id=\"w\" title=\"Dialog\" modal=\"true\" visible=\"true\" "
                     "width=\"120\" height=\"80\"/>"));
    ASSERT_TRUE(Create());
    Win::HWND owner = top;
    EXPECT_EQ(Value("w.modal"), 1.0);
    EXPECT_EQ(Value("w.visible"), 0.0);
    Win::HWND window = driver.FindWindowByTitle("Dialog");
    EXPECT_TRUE(window == nullptr || !Win::IsWindowVisible(window));

    Write("w.visible", 1);
    window = driver.FindWindowByTitle("Dialog");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Win::IsWindowVisible(window));
    EXPECT_FALSE(Win::IsWindowEnabled(owner));
    // The modal property written while the window is visible acts at once.
    Write("w.modal", 0);
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
    Write("w.modal", 1);
    EXPECT_FALSE(Win::IsWindowEnabled(owner));
    // Closed by the user: hidden, the owner enabled again.
    driver.CloseByUser(window);
    driver.Pump();
    EXPECT_FALSE(Win::IsWindowVisible(window));
    EXPECT_TRUE(Win::IsWindowEnabled(owner));
    EXPECT_EQ(Value("w.visible"), 0.0);
}

TEST_F(CSkinWindows, EnterInsideAWindowPressesItsDefaultButtonOnly) {
    ASSERT_TRUE(Load("<MODEL><PARAM id=\"a\" max=\"1\" default=\"0.25\"/>"
                     "<PARAM id=\"b\" max=\"1\" default=\"0.25\"/>"
                     "<REQUIRED_OBJECTS object_ids=\"a;b;a.ResetValue;b.ResetValue\"/></MODEL>"
                     "<WINDOW id=\"w\" title=\"Dialog\" width=\"200\" height=\"80\"><ROW>"
                     "<SYSTEM_ACTION_BUTTON action_id=\"b.ResetValue\"/>"
                     "<SYSTEM_ACTION_BUTTON action_id=\"a.ResetValue\" default_button=\"true\"/>"
                     "</ROW></WINDOW>"));
    ASSERT_TRUE(Create());
    Write("w.visible", 1);
    Win::HWND window = driver.FindWindowByTitle("Dialog");
    ASSERT_NE(window, nullptr);
    Write("a", 0.75);
    Write("b", 0.75);
    driver.Activate(window);
    Win::SetFocus(window);
    driver.PressKey(Win::VK_RETURN);
    driver.Pump();
    EXPECT_EQ(Value("a"), 0.25);
    EXPECT_EQ(Value("b"), 0.75);
}

TEST_F(CSkinWindows, ASubSkinWindowOpensItsSkinWithTheWindow) {
    ASSERT_TRUE(Load("<TIML_WINDOW id=\"w\" title=\"Sub\" width=\"120\" height=\"80\" "
                     "innerTIML=\"&lt;SKIN/&gt;\"/>"));
    Tovik::AppEngine::CGUISubSkinLightWidget* sub = nullptr;
    for (Tovik::GUI::ILightWidget* light : widget->GetSkinData().GetLightWidgets()) {
        if (auto* found = dynamic_cast<Tovik::AppEngine::CGUISubSkinLightWidget*>(light))
            sub = found;
    }
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(Create());
    Write("w.visible", 1);
    Win::HWND window = driver.FindWindowByTitle("Sub");
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Win::IsWindowVisible(window));
    EXPECT_TRUE(sub->IsLoaded());
    EXPECT_TRUE(sub->IsAlive());
}

} // namespace
