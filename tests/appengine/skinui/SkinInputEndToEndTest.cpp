#include "appengine/skinui/widget/GUISkinWidget.h"

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/info/Action.h"
#include "gui/input/Keys.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Driver.h"
#include "win/Input.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinWidget;
using Tovik::DataModel::ICaptureParam;

class CSkinInputEndToEndCounter : public Tovik::Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

// Small skins loaded into a skin widget on a window, worked with the window system's driver as a
// user would: drags between widgets, the wheel, keys and the mouse position.
class SkinInputEndToEnd : public WidgetTest::CFixture {
protected:
    SkinInputEndToEnd() {
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
        widget = std::make_unique<CGUISkinWidget>();
        widget->SetSize({300, 200});
        path = std::filesystem::temp_directory_path() /
               ("skin-input-" + std::to_string(getpid()) + ".timl");
    }
    ~SkinInputEndToEnd() override {
        for (const auto& [id, counter] : counters)
            if (auto* event = Get<Tovik::Core::IEventProvider>(id.c_str()))
                event->RemoveListener(counter.get());
        widget.reset();
        parent.DestroySystemObject();
        Win::DestroyWindow(top);
        std::filesystem::remove(path);
    }

    bool Load(const std::string& text, double zoom = 1.0) {
        parent.SetSize({400, 300});
        parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        if (!widget->CreateInParentWidget(parent))
            return false;
        std::ofstream(path) << text;
        return widget->LoadSkinFile(path.c_str(), zoom);
    }

    template <class T>
    T* Get(const char* id) {
        return widget->GetSkinData().GetModel().GetObjects().GetTypedObject<T>(id, false);
    }
    // The skins below declare every parameter asked for.
    ICaptureParam& Param(const char* id) { return *Get<ICaptureParam>(id); }
    double Value(const char* id) {
        auto* param = Get<Tovik::DataModel::IConstCaptureParam>(id);
        EXPECT_NE(param, nullptr) << id;
        return param ? param->GetValue() : -1.0;
    }
    // Counts the notifications of the published event from now on.
    CSkinInputEndToEndCounter& Count(const char* id) {
        counters.emplace_back(id, std::make_unique<CSkinInputEndToEndCounter>());
        auto* event = Get<Tovik::Core::IEventProvider>(id);
        EXPECT_NE(event, nullptr) << id;
        if (event)
            event->AddListener(counters.back().second.get());
        return *counters.back().second;
    }
    Win::HWND Handle() { return widget->GetHandle(); }

    Win::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    std::unique_ptr<CGUISkinWidget> widget;
    std::filesystem::path path;
    std::vector<std::pair<std::string, std::unique_ptr<CSkinInputEndToEndCounter>>> counters;
};

// Two sources side by side, the second keeping its objects on a move, and a target right of
// them; each 60 x 40 at the skin's top left.
constexpr const char* kDragSkin =
    "<SKIN><MODEL><PARAM id='a' min='0' max='1' default='0'/>"
    "<PARAM id='c' min='0' max='1' default='0'/>"
    "<REQUIRED_OBJECTS object_ids='src.dragging;dst.dropped;dst.dropping'/></MODEL>"
    "<ROW><WIDGET id='src' width='60' height='40' drag_source_ids='a'/>"
    "<WIDGET id='keep' width='60' height='40' drag_source_ids='a' "
    "reset_drag_source_on_move='false'/>"
    "<WIDGET id='dst' width='60' height='40' drop_target_ids='c'/></ROW></SKIN>";

TEST_F(SkinInputEndToEnd, AModelObjectDraggedOntoAnotherWidgetIsReceivedAndMovesResetTheSource) {
    ASSERT_TRUE(Load(kDragSkin));
    // What the drop shows while it notifies: the drag still running, the data not yet in.
    struct CAtDrop : Tovik::Core::ICommand {
        void Execute() override {
            dragging.push_back(source->GetValue());
            target.push_back(dropped->GetValue());
        }
        Tovik::DataModel::IConstCaptureParam* source = nullptr;
        Tovik::DataModel::IConstCaptureParam* dropped = nullptr;
        std::vector<double> dragging;
        std::vector<double> target;
    } atDrop;
    atDrop.source = Get<Tovik::DataModel::IConstCaptureParam>("src.dragging");
    atDrop.dropped = &Param("c");
    ASSERT_NE(atDrop.source, nullptr);
    CSkinInputEndToEndCounter& dropped = Count("dst.dropped");
    Get<Tovik::Core::IEventProvider>("dst.dropped")->AddListener(&atDrop);

    const struct {
        int fromX;
        unsigned keys;
        double source; // after the drop
    } drags[] = {
        {30, 0, 0.0},                          // a move resets the source
        {30, Win::CTestDriver::kControl, 0.7}, // a copy keeps it
        {90, 0, 0.7},                          // the second source keeps it on a move
    };
    int row = 0;
    for (const auto& drag : drags) {
        Param("a").SetValue(0.7);
        Param("c").SetValue(0.1);
        driver.AdvanceTime(1000); // no double click with the last drag's release
        driver.SetModifiers(drag.keys);
        driver.Drag(Handle(), {drag.fromX, 20}, {150, 20}, 4);
        driver.SetModifiers(0);
        driver.Pump();
        ++row;
        EXPECT_EQ(dropped.count, row) << drag.fromX << " " << drag.keys;
        EXPECT_DOUBLE_EQ(Param("c").GetValue(), 0.7) << row;
        EXPECT_DOUBLE_EQ(Param("a").GetValue(), drag.source) << row;
        EXPECT_EQ(Value("src.dragging"), 0) << row;
        EXPECT_EQ(Value("dst.dropping"), 0) << row;
    }
    EXPECT_EQ(atDrop.target, std::vector<double>({0.1, 0.1, 0.1}));
    EXPECT_EQ(atDrop.dragging, std::vector<double>({1, 1, 0})); // the second source is not "src"
    Get<Tovik::Core::IEventProvider>("dst.dropped")->RemoveListener(&atDrop);

    // A drag released over the source itself drops nothing and resets nothing.
    driver.AdvanceTime(1000);
    driver.Drag(Handle(), {10, 20}, {50, 20}, 4);
    EXPECT_EQ(dropped.count, 3);
    EXPECT_DOUBLE_EQ(Param("a").GetValue(), 0.7);
}

// One 100 x 80 widget taking the wheel, keys and the mouse position.
constexpr const char* kEventsSkin =
    "<SKIN><MODEL><REQUIRED_OBJECTS object_ids='w.mouse_wheel_up;w.mouse_wheel_down;"
    "w.key_pressed;w.key_pressed.key;w.mouse_position.x;w.mouse_position.y;"
    "w.mouse_screen_position.x'/></MODEL>"
    "<WIDGET id='w' width='100' height='80' handled_keys='Enter;a'/></SKIN>";

TEST_F(SkinInputEndToEnd, WheelNotchesFireOncePerWholeNotchAtTheFocusedWidget) {
    ASSERT_TRUE(Load(kEventsSkin));
    CSkinInputEndToEndCounter& up = Count("w.mouse_wheel_up");
    CSkinInputEndToEndCounter& down = Count("w.mouse_wheel_down");
    // The wheel goes to the focused widget, as it goes to the focus window.
    driver.Click(Handle(), {50, 40});
    const struct {
        int delta;
        int up;
        int down;
    } wheels[] = {{120, 1, 0}, {60, 0, 0}, {-60, 0, 0}, {-240, 0, 2}, {360, 3, 0}};
    for (const auto& wheel : wheels) {
        up.count = down.count = 0;
        driver.Wheel(wheel.delta, Handle());
        EXPECT_EQ(up.count, wheel.up) << wheel.delta;
        EXPECT_EQ(down.count, wheel.down) << wheel.delta;
    }
}

TEST_F(SkinInputEndToEnd, OnlyTheHandledKeysFireAndTheKeyIsInPlaceWhenTheyDo) {
    ASSERT_TRUE(Load(kEventsSkin));
    CSkinInputEndToEndCounter& pressed = Count("w.key_pressed");
    driver.Click(Handle(), {50, 40});
    driver.PressKey(Win::VK_RETURN);
    EXPECT_EQ(pressed.count, 1);
    EXPECT_EQ(Value("w.key_pressed.key"), Tovik::GUI::Keys::kEnter);
    driver.PressKey('A'); // types "a"
    EXPECT_EQ(pressed.count, 2);
    EXPECT_EQ(Value("w.key_pressed.key"), Tovik::GUI::Keys::kCharacter);
    driver.PressKey('A', Win::CTestDriver::kShift); // "A" is another key name
    driver.PressKey(Win::VK_ESCAPE);
    EXPECT_EQ(pressed.count, 2);
}

TEST_F(SkinInputEndToEnd, TheMousePositionIsInWidgetUnitsAtTheSkinsZoom) {
    ASSERT_TRUE(Load(kEventsSkin, 2.0));
    const Win::POINT points[] = {{40, 30}, {150, 110}, {2, 158}};
    for (const Win::POINT& point : points) {
        driver.MoveTo(Handle(), point);
        EXPECT_DOUBLE_EQ(Value("w.mouse_position.x"), point.x / 2.0) << point.x;
        EXPECT_DOUBLE_EQ(Value("w.mouse_position.y"), point.y / 2.0) << point.y;
        Win::POINT screen = point;
        Win::ClientToScreen(Handle(), &screen);
        EXPECT_DOUBLE_EQ(Value("w.mouse_screen_position.x"), screen.x) << point.x;
    }
}

// A right click, or a left click with Control, on the skin's bare background runs the skin's
// right-click action, else the owner's fallback action (the editor's menu, set before any load:
// the load makes the background take the mouse when there is an action to run).
TEST_F(SkinInputEndToEnd, RightClicksOnTheBareBackgroundRunTheRightClickAction) {
    constexpr const char* kSequences = "<MODEL><ACTION id='menu' type='Sequence' "
                                       "action_ids='other'/><ACTION id='other' type='Sequence' "
                                       "action_ids='menu'/></MODEL>";
    const struct {
        std::string skin;
        int fallback;
        int action;
    } cases[] = {
        {"<SKIN width='300' height='200'/>", 2, 0}, // the default black background
        {"<SKIN width='300' height='200' background_color='#204060'/>", 2, 0},
        {"<SKIN width='300' height='200' transparent='true'/>", 2, 0}, // nothing drawn
        {"<SKIN width='300' height='200'><ROW><WIDGET width='40' height='40'/></ROW></SKIN>", 2, 0},
        {"<SKIN width='300' height='200' right_click_action=''/>", 0, 0}, // does nothing
        {std::string("<SKIN width='300' height='200' right_click_action='menu'>") + kSequences +
             "</SKIN>",
         0, 2},
    };
    for (const auto& test : cases) {
        CSkinInputEndToEndCounter fallback;
        widget = std::make_unique<CGUISkinWidget>();
        widget->SetSize({300, 200});
        widget->SetFallbackRightClickAction(&fallback, false);
        ASSERT_TRUE(Load(test.skin)) << test.skin;
        // The action's executing flag changes twice per run.
        CSkinInputEndToEndCounter executing;
        auto* action = Get<Tovik::DataModel::Objects::IConstAction>("menu");
        if (action)
            action->GetExecutingChangedEvent().AddListener(&executing);
        driver.Click(Handle(), {150, 150}, Win::CTestDriver::EButton::Right);
        driver.AdvanceTime(1000);
        driver.SetModifiers(Win::CTestDriver::kControl);
        driver.Click(Handle(), {250, 20});
        driver.SetModifiers(0);
        driver.Pump();
        EXPECT_EQ(fallback.count, test.fallback) << test.skin;
        EXPECT_EQ(executing.count, 2 * test.action) << test.skin;
        if (action)
            action->GetExecutingChangedEvent().RemoveListener(&executing);
        widget->SetFallbackRightClickAction(nullptr, false);
        widget.reset();
        parent.DestroySystemObject();
    }
}

} // namespace
