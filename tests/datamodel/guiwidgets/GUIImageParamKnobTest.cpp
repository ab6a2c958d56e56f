#include "datamodel/guiwidgets/GUIImageParamKnob.h"

#include "core/threads/TimerProvider.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/guiwidgets/InputEventsTestSupport.h"
#include "gui/input/Events.h"
#include "gui/input/Keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace Tovik::DataModel;
using GUIWidgets::CGUIImageParamKnob;
using Tovik::Core::C2DPoint;
namespace Keys = Tovik::GUI::Keys;

constexpr int kAlt = 0;
constexpr int kShift = 1;
constexpr int kCtrl = 3;

// A real parameter over 0..1 with default 0.5.
struct CParam : Objects::CCaptureParam {
    explicit CParam(double value) {
        m_info.Set(Objects::CParamInfo(2, 0, 1, 0.5));
        SetValue(value);
    }
};

using CMouse = GUIWidgets::CTestMouse;
using CKey = GUIWidgets::CTestKey;

// Repeating timers on a clock the test advances; removed commands are deleted as asked.
class CTestTimers : public Tovik::System::ITimerProvider {
public:
    ~CTestTimers() override {
        for (auto& [command, timer] : m_timers)
            delete command;
    }
    void AddTimer(int periodMs, Tovik::Core::ICommand* command) override {
        m_timers[command] = {periodMs, now + periodMs};
    }
    void RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) override {
        m_timers.erase(command);
        if (deleteCommand)
            delete command;
    }
    void Advance(int ms) {
        for (const int end = now + ms; now < end;) {
            ++now;
            for (auto it = m_timers.begin(); it != m_timers.end();) {
                auto* command = it->first;
                auto& timer = it->second;
                ++it;
                if (timer.next == now) {
                    timer.next += timer.period;
                    command->Execute(); // may remove itself
                }
            }
        }
    }
    std::size_t Running() const { return m_timers.size(); }
    int now = 0;

private:
    struct STimer {
        int period;
        int next;
    };
    std::map<Tovik::Core::ICommand*, STimer> m_timers;
};

// Records the control's gestures with the time they end.
struct CGestures : Tovik::Core::ICommand {
    explicit CGestures(Controls::CParamControl& control, CTestTimers& clock)
        : m_control(control)
        , m_clock(clock) {
        control.GetBeginCaptureEvent().AppendListener(this);
        control.GetEndCaptureEvent().AppendListener(&m_end);
    }
    ~CGestures() override {
        m_control.GetBeginCaptureEvent().RemoveListener(this);
        m_control.GetEndCaptureEvent().RemoveListener(&m_end);
    }
    void Execute() override { ++begins; }
    void OnEnd() {
        ++ends;
        lastEndMs = m_clock.now;
    }
    int begins = 0;
    int ends = 0;
    int lastEndMs = -1;

private:
    Controls::CParamControl& m_control;
    CTestTimers& m_clock;
    Tovik::Core::TCommand<CGestures> m_end{this, &CGestures::OnEnd};
};

struct SKnobCase {
    const char* name;
    int images;
    double start;
    void (*act)(CGUIImageParamKnob&, CTestTimers&);
    double expected;
};

void Drag(CGUIImageParamKnob& knob, std::initializer_list<std::pair<int, unsigned>> moves,
          unsigned held = 0) {
    auto& mouse = knob.GetMouseControl();
    mouse.OnLeftButtonDown(CMouse({5, 100}, held));
    for (const auto& [y, modifiers] : moves)
        mouse.OnMouseDrag(CMouse({5, y}, modifiers));
    mouse.OnLeftButtonUp(CMouse({5, 100}));
}

void Wheel(CGUIImageParamKnob& knob, int notches) {
    knob.GetMouseControl().OnMouseWheel(CMouse({}, 0, notches));
}

void Key(CGUIImageParamKnob& knob, CKey key) {
    knob.GetKeyboardControl().OnKeyDown(key);
    knob.GetKeyboardControl().OnKeyUp(key);
}

TEST(ImageParamKnob, InputMovesThePositionAsTheCaseSays) {
    const SKnobCase cases[] = {
        {"two images snap", 2, 0.3, [](auto& k, auto&) { Wheel(k, 0); }, 0},
        {"drag 30 px up", 61, 0.2,
         [](auto& k, auto&) {
             Drag(k, {{70, 0}});
         },
         0.7},
        {"fine drag", 61, 0.2,
         [](auto& k, auto&) {
             Drag(k, {{70, 1u << kShift}}, 1u << kShift);
         },
         0.25},
        // 30 px at full speed, then Shift: the next 60 px add a tenth of the range.
        {"shift mid-drag", 61, 0.2,
         [](auto& k, auto&) {
             Drag(k, {{70, 0}, {10, 1u << kShift}});
         },
         0.8},
        // Shift released again continues from there at full speed.
        {"shift released", 61, 0.2,
         [](auto& k, auto&) {
             Drag(k, {{70, 0}, {10, 1u << kShift}, {4, 0}});
         },
         0.9},
        // Pinned at the top, 200 px past it: coming back 100 px does not move it.
        {"pinned past the top", 61, 0.5,
         [](auto& k, auto&) {
             Drag(k, {{-170, 0}, {-70, 0}});
         },
         1},
        {"still pinned", 61, 0.5,
         [](auto& k, auto&) {
             Drag(k, {{-170, 0}, {40, 0}});
         },
         1},
        {"and then down", 61, 0.5,
         [](auto& k, auto&) {
             Drag(k, {{-170, 0}, {80, 0}});
         },
         0.5 + 1.0 / 3},
        {"alt resets", 61, 0.9,
         [](auto& k, auto&) {
             Drag(k, {{0, 0}}, 1u << kAlt);
         },
         0.5},
        {"ctrl resets when chosen", 61, 0.9,
         [](auto& k, auto&) {
             k.GetMouseControl().SetResetModifierKey(kCtrl);
             Drag(k, {{100, 0}}, 1u << kCtrl);
         },
         0.5},
        {"alt not chosen drags", 61, 0.9,
         [](auto& k, auto&) {
             k.GetMouseControl().SetResetModifierKey(kCtrl);
             Drag(k, {{100, 0}}, 1u << kAlt);
         },
         0.9},
        {"right press resets", 61, 0.1,
         [](auto& k, auto&) { k.GetMouseControl().OnRightButtonDown(CMouse({})); }, 0.5},
        {"notch of 11", 11, 0.3, [](auto& k, auto&) { Wheel(k, 1); }, 0.4},
        {"reversed notch", 11, 0.3,
         [](auto& k, auto&) {
             k.GetMouseControl().SetReverseMouseWheel(true);
             Wheel(k, 1);
         },
         0.2},
        {"continuous notch", 0, 0.3, [](auto& k, auto&) { Wheel(k, 1); }, 0.3 + 1.0 / 60},
        {"sub-notch", 11, 0.3, [](auto& k, auto&) { Wheel(k, 0); }, 0.3},
        {"sub-notch, one position", 1, 0.3, [](auto& k, auto&) { Wheel(k, 0); }, 0},
        {"key repeat 3", 11, 0.3, [](auto& k, auto&) { Key(k, CKey(Keys::kArrowUp, 0, 3)); }, 0.6},
        {"page down", 11, 0.8, [](auto& k, auto&) { Key(k, CKey(Keys::kPageDown)); }, 0.3},
        {"continuous key", 0, 0.3, [](auto& k, auto&) { Key(k, CKey(Keys::kArrowDown)); },
         0.3 - 1.0 / 60},
        {"keys disabled", 11, 0.3,
         [](auto& k, auto&) {
             k.GetKeyboardControl().SetEnabled(false);
             Key(k, CKey(Keys::kArrowUp));
             EXPECT_FALSE(k.GetKeyboardControl().WantsKey(CKey(Keys::kArrowUp)));
         },
         0.3},
        {"D resets", 11, 0.3, [](auto& k, auto&) { Key(k, CKey(Keys::kCharacter, 'd')); }, 0.5},
    };
    for (const SKnobCase& test : cases) {
        SCOPED_TRACE(test.name);
        CParam param(test.start);
        CTestTimers timers;
        CGUIImageParamKnob knob(&param, &timers);
        knob.GetKnobGraphics().SetImagesCount(test.images);
        if (test.images == 0)
            knob.GetParamControl().SetPositionsCount(-1);
        test.act(knob, timers);
        EXPECT_NEAR(param.GetValue(), test.expected, 1e-9);
        timers.Advance(1000); // ends a wheel burst
        EXPECT_FALSE(knob.GetParamControl().IsCapturing() &&
                     std::string(test.name) != "right press resets");
    }
}

TEST(ImageParamKnob, AWheelBurstIsOneGestureEndedByTheIdleTimer) {
    CParam param(0);
    CTestTimers timers;
    CGUIImageParamKnob knob(&param, &timers);
    knob.GetKnobGraphics().SetImagesCount(11);
    CGestures gestures(knob.GetParamControl(), timers);
    for (int i = 0; i < 5; ++i) {
        Wheel(knob, 1);
        timers.Advance(50);
    }
    EXPECT_NEAR(param.GetValue(), 0.5, 1e-9);
    timers.Advance(1000);
    EXPECT_EQ(gestures.begins, 1);
    EXPECT_EQ(gestures.ends, 1);
    EXPECT_GE(gestures.lastEndMs - 200, 200);
    EXPECT_LE(gestures.lastEndMs - 200, 400);
    EXPECT_EQ(timers.Running(), 0u);

    // Without a delay every notch is a gesture of its own.
    knob.GetMouseControl().SetWheelEndCaptureDelay(0);
    Wheel(knob, 1);
    Wheel(knob, -1);
    EXPECT_EQ(gestures.begins, 3);
    EXPECT_EQ(gestures.ends, 3);
    EXPECT_EQ(timers.Running(), 0u);
}

TEST(ImageParamKnob, ADestroyedKnobEndsItsWheelGestureAndStopsItsTimer) {
    CParam param(0);
    CTestTimers timers;
    auto* knob = new CGUIImageParamKnob(&param, &timers);
    knob->GetKnobGraphics().SetImagesCount(11);
    Wheel(*knob, 1);
    EXPECT_EQ(timers.Running(), 1u);
    EXPECT_TRUE(param.IsCapturing());
    delete knob;
    EXPECT_EQ(timers.Running(), 0u);
    EXPECT_FALSE(param.IsCapturing());
    timers.Advance(1000); // nothing fires into the destroyed knob
}

TEST(ImageParamKnob, DragShowsThePushedStripAndTheFrameOfTheValue) {
    CParam param(0.5);
    CGUIImageParamKnob knob(&param);
    knob.GetKnobGraphics().SetImagesCount(64);
    auto& drawer = knob.GetKnobGraphics().GetDrawer();
    EXPECT_EQ(drawer.GetFrame(), 32);
    knob.GetMouseControl().OnLeftButtonDown(CMouse({0, 0}));
    EXPECT_EQ(drawer.GetImageIndex(), GUIWidgets::PushableWidget::kPushed);
    knob.GetMouseControl().OnMouseDrag(CMouse({0, -100}));
    EXPECT_EQ(drawer.GetFrame(), 63);
    knob.GetMouseControl().OnLeftButtonUp(CMouse({0, -100}));
    EXPECT_EQ(drawer.GetImageIndex(), GUIWidgets::PushableWidget::kNormal);

    // No dialog when switched off.
    knob.GetMouseControl().SetFineEditDialogEnabled(false);
    knob.GetMouseControl().OnLeftDoubleClick(CMouse({0, 0}));
    EXPECT_EQ(knob.GetMouseControl().GetFineEditDialog(), nullptr);
}

} // namespace
