/*
 * Sends hand-made mouse, wheel and key events to a recording widget and checks which events and
 * values the skin publishes for it under names such as w.mouse_down. Each test first loads the
 * widget through LoadReferring(), which names the objects the skin refers to; only these come into
 * being. The events then go straight to the widget's mouse or keyboard target, and the results are
 * read back by name through Count(), Value(), Text() and Get(). The last test tears model and
 * widget down in both orders.
 */
#include "SkinInputFixture.h"

#include "appengine/skin/model/SkinModel.h"
#include "gui/input/Keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace SkinInputTest;
using Tovik::Core::C2DPoint;
namespace Keys = Tovik::GUI::Keys;

// A mouse event at a point with the buttons of the mask held (bit 0 left, 1 right, 2 middle).
class CButtons : public GUI::IMouseEvent {
public:
    explicit CButtons(int mask, C2DPoint position = {})
        : m_mask(mask)
        , m_position(position) {}
    const GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
    C2DPoint GetPosition() const override { return m_position; }
    bool IsModifierKeyDown(int) const override { return false; }
    // Mask 3, for example, gives true for buttons 0 and 1 and false for button 2.
    bool IsButtonDown(int button) const override { return (m_mask >> button) & 1; }
    bool IsAnyButtonDown() const override { return m_mask != 0; }

private:
    int m_mask;
    C2DPoint m_position;
};

class CWheel : public GUI::IMouseWheelEvent {
public:
    explicit CWheel(int notches)
        : m_notches(notches) {}
    const GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
    // The sign gives the direction and the size the number of events: 2 fires the up event twice,
    // -3 the down event three times, 0 neither.
    int GetWheelDelta() const override { return m_notches; }
    bool IsModifierKeyDown(int) const override { return false; }

private:
    int m_notches;
};

class CKey : public GUI::IKeyEvent {
public:
    // text is null for a named key such as Enter, and GetChar() then returns 0. The pointer is
    // kept as it is, so the text has to outlive the event; the tests pass literals.
    CKey(Keys::EVirtualKey key, const char* text, unsigned short repeat = 1)
        : m_key(key)
        , m_text(text)
        , m_repeat(repeat) {}
    const GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
    Keys::EVirtualKey GetKey() const override { return m_key; }
    char GetChar() const override { return m_text ? m_text[0] : 0; }
    const char* GetText() const override { return m_text; }
    bool IsModifierKeyDown(int) const override { return false; }
    unsigned short GetRepeatCount() const override { return m_repeat; }

private:
    Keys::EVirtualKey m_key;
    const char* m_text;
    unsigned short m_repeat;
};

class WidgetInputEvents : public CSkinInputFixture {
protected:
    // The widget "w" with the attributes, the skin referring to the names.
    bool LoadReferring(const std::string& handledKeys, const std::string& names,
                       double scaling = 1.0) {
        // References and zoom are set before the attributes are applied, because that step decides
        // what gets published. An empty handledKeys leaves the attribute out.
        Refer(names);
        data.SetZoom(scaling);
        auto attributes = SkinUITest::Attrs({{"id", "w"}});
        if (!handledKeys.empty())
            attributes.SetAttribute("handled_keys", handledKeys.c_str());
        return Apply(*widget, attributes);
    }
    CRecordingLightWidget& Root() { return *widget; }
    void KeyDown(const CKey& key) { Root().GetKeyboardTarget().OnKeyDown(key); }
};

TEST_F(WidgetInputEvents, ButtonsWheelAndDoubleClicksFollowTheMouse) {
    ASSERT_TRUE(LoadReferring("", "w.mouse_down;w.mouse_wheel_up;w.mouse_wheel_down;"
                                  "w.mouse_double_clicked"));
    CCounter& up = Count("w.mouse_wheel_up");
    CCounter& down = Count("w.mouse_wheel_down");
    CCounter& doubleClicked = Count("w.mouse_double_clicked");
    GUI::IMouseTarget& mouse = Root().GetMouseTarget();

    // Left and right read 3, all three 7 (beyond the published maximum of 4, as documented).
    mouse.OnLeftButtonDown(CButtons(1));
    EXPECT_EQ(Value("w.mouse_down"), 1);
    mouse.OnRightButtonDown(CButtons(3));
    EXPECT_EQ(Value("w.mouse_down"), 3);
    mouse.OnLeftButtonDown(CButtons(7));
    EXPECT_EQ(Value("w.mouse_down"), 7);
    // Leaving without the mouse captured reads as released.
    mouse.OnMouseLeave(CButtons(7));
    // The event still reports all three buttons as held, so the 0 comes from leaving and not from
    // the mask.
    EXPECT_EQ(Value("w.mouse_down"), 0);

    const std::pair<int, std::pair<int, int>> wheels[] = {
        {0, {0, 0}}, {-1, {0, 1}}, {2, {2, 0}}, {-3, {0, 3}}};
    for (const auto& [notches, expected] : wheels) {
        up.count = down.count = 0;
        mouse.OnMouseWheel(CWheel(notches));
        EXPECT_EQ(up.count, expected.first) << notches;
        EXPECT_EQ(down.count, expected.second) << notches;
    }
    mouse.OnLeftDoubleClick(CButtons(1));
    EXPECT_EQ(doubleClicked.count, 1);
}

TEST_F(WidgetInputEvents, MousePositionIsInSkinUnitsAndOnTheScreen) {
    ASSERT_TRUE(
        LoadReferring("", "w.mouse_position.x;w.mouse_position.y;w.mouse_screen_position.x", 2.0));
    Root().GetMouseTarget().OnMouseMove(CButtons(0, {40, 10}));
    // Zoom 2 halves the point (40, 10) to (20, 5), while the screen position below stays in
    // pixels.
    EXPECT_DOUBLE_EQ(Value("w.mouse_position.x"), 20);
    EXPECT_DOUBLE_EQ(Value("w.mouse_position.y"), 5);
    // Without a host the widget's origin is the screen's.
    EXPECT_DOUBLE_EQ(Value("w.mouse_screen_position.x"), 40);
    EXPECT_EQ(Get<Tovik::Runtime::IDynamicObject>("w.mouse_screen_position.y"), nullptr);
}

TEST_F(WidgetInputEvents, KeysPassTheHandledKeysFilterAndUpdateBeforeFiring) {
    ASSERT_TRUE(LoadReferring("Enter;a", "w.key_pressed;w.key_pressed.key;w.key_pressed.characters;"
                                         "w.key_released"));
    CCounter& pressed = Count("w.key_pressed");
    CCounter& released = Count("w.key_released");
    EXPECT_EQ(Value("w.key_pressed.key"), 38); // nothing pressed yet: unknown

    // The values are in place when the event fires.
    struct CCheck : Tovik::Core::ICommand {
        void Execute() override { seen.push_back(key->GetValue()); }
        Tovik::DataModel::IConstCaptureParam* key = nullptr;
        std::vector<double> seen;
    } check;
    check.key = Get<Tovik::DataModel::IConstCaptureParam>("w.key_pressed.key");
    Get<Tovik::Core::IEventProvider>("w.key_pressed")->AddListener(&check);

    KeyDown(CKey(Keys::kCharacter, "a", 3));
    EXPECT_EQ(pressed.count, 3);
    // The key value was 38 before this press, so an event fired ahead of the update would have
    // recorded 38 first. The repeat count of 3 gives three calls.
    EXPECT_EQ(check.seen, std::vector<double>({0, 0, 0}));
    EXPECT_EQ(Text("w.key_pressed.characters"), "a");
    KeyDown(CKey(Keys::kEnter, nullptr));
    EXPECT_EQ(pressed.count, 4);
    EXPECT_EQ(Value("w.key_pressed.key"), Keys::kEnter);
    EXPECT_EQ(Text("w.key_pressed.characters"), ""); // a named key types nothing
    // Neither key is in the list: the match is case-sensitive, so A is not a, and Escape is not
    // named. The count stays at 3 + 1 = 4.
    KeyDown(CKey(Keys::kCharacter, "A"));
    KeyDown(CKey(Keys::kEscape, nullptr));
    EXPECT_EQ(pressed.count, 4);
    Root().GetKeyboardTarget().OnKeyUp(CKey(Keys::kEnter, nullptr));
    EXPECT_EQ(released.count, 1);
    Get<Tovik::Core::IEventProvider>("w.key_pressed")->RemoveListener(&check);
    // Only the referred sub-objects exist.
    EXPECT_EQ(Get<Tovik::Runtime::IDynamicObject>("w.key_released.key"), nullptr);
}

TEST_F(WidgetInputEvents, WithoutHandledKeysNoKeyFiresAndAllTakesEveryKey) {
    ASSERT_TRUE(LoadReferring("", "w.key_pressed"));
    CCounter& pressed = Count("w.key_pressed");
    KeyDown(CKey(Keys::kEnter, nullptr));
    KeyDown(CKey(Keys::kCharacter, "a"));
    EXPECT_EQ(pressed.count, 0);
    EXPECT_EQ(Get<Tovik::Runtime::IDynamicObject>("w.key_pressed.key"), nullptr);

    // The old model is unloaded before its widget is replaced, so the second load starts with
    // nothing attached by the first.
    data.Unload();
    widget = std::make_unique<CRecordingLightWidget>();
    ASSERT_TRUE(LoadReferring("all", "w.key_pressed"));
    CCounter& all = Count("w.key_pressed");
    // Neither this key nor the capital Z is named anywhere; all admits both.
    KeyDown(CKey(static_cast<Keys::EVirtualKey>(Keys::kF1 + 4), nullptr));
    KeyDown(CKey(Keys::kCharacter, "Z"));
    EXPECT_EQ(all.count, 2);
}

TEST_F(WidgetInputEvents, AdaptersLeaveTheWidgetWhicheverIsTornDownFirst) {
    // The names cover each kind of event sent below, so every call would reach an adapter if one
    // were still attached.
    const std::string names = "w.mouse_down;w.mouse_position.x;w.mouse_wheel_up;"
                              "w.mouse_double_clicked;w.key_pressed;w.key_released";
    // The model goes first: the widget keeps no listener of a deleted adapter.
    ASSERT_TRUE(LoadReferring("all", names));
    data.Unload();
    // No value is checked: the test passes if these calls touch no deleted object.
    Root().GetMouseTarget().OnLeftButtonDown(CButtons(1));
    Root().GetMouseTarget().OnMouseMove(CButtons(0, {3, 4}));
    Root().GetMouseTarget().OnMouseWheel(CWheel(1));
    Root().GetMouseTarget().OnLeftDoubleClick(CButtons(1));
    KeyDown(CKey(Keys::kEnter, nullptr));
    Root().GetKeyboardTarget().OnKeyUp(CKey(Keys::kEnter, nullptr));

    // The model disconnects, the widget goes, then the model is cleared: no adapter touches the
    // deleted widget (AddressSanitizer).
    widget = std::make_unique<CRecordingLightWidget>();
    ASSERT_TRUE(LoadReferring("all", names));
    // Unlink() has to come before the widget is deleted, since the adapters themselves stay until
    // Unload(). The cast to a reference throws if the model is of another class.
    dynamic_cast<Tovik::AppEngine::CSkinModel&>(data.GetModel()).Unlink();
    widget.reset();
    data.Unload();
}

} // namespace
