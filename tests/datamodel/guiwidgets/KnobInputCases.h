#pragma once

// The knob's input rules as a table of cases, run on every widget that takes its input through
// the knob's mouse and keyboard controls (the image knob, the param text control), with the
// events, timers and gesture log those cases need.
// Test files name what they take from here (using-declarations, qualified calls) rather than
// the whole namespace: their anonymous namespaces are one namespace in a unity batch, so a
// using-directive there would bring these helpers, overloads included, into every later file.

#include "core/Command.h"
#include "core/threads/TimerProvider.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/InputEventsTestSupport.h"
#include "datamodel/guiwidgets/ParamKnobControls.h"
#include "gui/input/Events.h"
#include "gui/input/Keys.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace KnobInput {

using namespace Tovik::DataModel;
using Tovik::Core::C2DPoint;
namespace Keys = Tovik::GUI::Keys;

constexpr int kAlt = 0;
constexpr int kShift = 1;
constexpr int kCtrl = 3;

// A real parameter over 0..1 with default 0.5, unless told another range, default or type.
struct CParam : Objects::CCaptureParam {
    explicit CParam(double value, double min = 0, double max = 1, double defaultValue = 0.5,
                    int type = 2) {
        m_info.Set(Objects::CParamInfo(type, min, max, defaultValue));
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

// Records the gestures of a control (or any capture), with the time of the clock, when given,
// at which the last one ended.
struct CGestures : Tovik::Core::ICommand {
    explicit CGestures(const Tovik::Core::IConstCapture& capture,
                       const CTestTimers* clock = nullptr)
        : m_capture(capture)
        , m_clock(clock) {
        capture.GetBeginCaptureEvent().AppendListener(this);
        capture.GetEndCaptureEvent().AppendListener(&m_end);
    }
    CGestures(const Tovik::Core::IConstCapture& capture, const CTestTimers& clock)
        : CGestures(capture, &clock) {}
    ~CGestures() override {
        m_capture.GetBeginCaptureEvent().RemoveListener(this);
        m_capture.GetEndCaptureEvent().RemoveListener(&m_end);
    }
    CGestures(const CGestures&) = delete;
    CGestures& operator=(const CGestures&) = delete;
    void Execute() override { ++begins; }
    void OnEnd() {
        ++ends;
        if (m_clock != nullptr)
            lastEndMs = m_clock->now;
    }
    int begins = 0;
    int ends = 0;
    int lastEndMs = -1;

private:
    const Tovik::Core::IConstCapture& m_capture;
    const CTestTimers* m_clock;
    Tovik::Core::TCommand<CGestures> m_end{this, &CGestures::OnEnd};
};

// The knob controls of the widget under test.
struct SInput {
    GUIWidgets::CParamKnobMouseControl& mouse;
    GUIWidgets::CParamKnobKeyboardControl& keyboard;
};

// A left drag from y = 100 through the moves (y, modifiers held), released at y = 100.
inline void Drag(SInput& input, std::initializer_list<std::pair<int, unsigned>> moves,
                 unsigned held = 0) {
    input.mouse.OnLeftButtonDown(CMouse({5, 100}, held));
    for (const auto& [y, modifiers] : moves)
        input.mouse.OnMouseDrag(CMouse({5, y}, modifiers));
    input.mouse.OnLeftButtonUp(CMouse({5, 100}));
}

inline void Wheel(SInput& input, int notches) {
    input.mouse.OnMouseWheel(CMouse({}, 0, notches));
}

inline void Key(SInput& input, CKey key) {
    input.keyboard.OnKeyDown(key);
    input.keyboard.OnKeyUp(key);
}

struct SCase {
    const char* name;
    int positions; // 0: continuous
    double start;
    void (*act)(SInput&);
    double expected;
};

inline const std::vector<SCase>& Cases() {
    static const std::vector<SCase> cases = {
        {"two positions snap", 2, 0.3, [](SInput& k) { Wheel(k, 0); }, 0},
        {"drag 30 px up", 61, 0.2,
         [](SInput& k) {
             Drag(k, {{70, 0}});
         },
         0.7},
        {"fine drag", 61, 0.2,
         [](SInput& k) {
             Drag(k, {{70, 1u << kShift}}, 1u << kShift);
         },
         0.25},
        // 30 px at full speed, then Shift: the next 60 px add a tenth of the range.
        {"shift mid-drag", 61, 0.2,
         [](SInput& k) {
             Drag(k, {{70, 0}, {10, 1u << kShift}});
         },
         0.8},
        // Shift released again continues from there at full speed.
        {"shift released", 61, 0.2,
         [](SInput& k) {
             Drag(k, {{70, 0}, {10, 1u << kShift}, {4, 0}});
         },
         0.9},
        // Pinned at the top, 200 px past it: coming back 100 px does not move it.
        {"pinned past the top", 61, 0.5,
         [](SInput& k) {
             Drag(k, {{-170, 0}, {-70, 0}});
         },
         1},
        {"still pinned", 61, 0.5,
         [](SInput& k) {
             Drag(k, {{-170, 0}, {40, 0}});
         },
         1},
        {"and then down", 61, 0.5,
         [](SInput& k) {
             Drag(k, {{-170, 0}, {80, 0}});
         },
         0.5 + 1.0 / 3},
        {"alt resets", 61, 0.9,
         [](SInput& k) {
             Drag(k, {{0, 0}}, 1u << kAlt);
         },
         0.5},
        {"ctrl resets when chosen", 61, 0.9,
         [](SInput& k) {
             k.mouse.SetResetModifierKey(kCtrl);
             Drag(k, {{100, 0}}, 1u << kCtrl);
         },
         0.5},
        {"alt not chosen drags", 61, 0.9,
         [](SInput& k) {
             k.mouse.SetResetModifierKey(kCtrl);
             Drag(k, {{100, 0}}, 1u << kAlt);
         },
         0.9},
        {"right press resets", 61, 0.1, [](SInput& k) { k.mouse.OnRightButtonDown(CMouse({})); },
         0.5},
        {"notch of 11", 11, 0.3, [](SInput& k) { Wheel(k, 1); }, 0.4},
        {"reversed notch", 11, 0.3,
         [](SInput& k) {
             k.mouse.SetReverseMouseWheel(true);
             Wheel(k, 1);
         },
         0.2},
        {"continuous notch", 0, 0.3, [](SInput& k) { Wheel(k, 1); }, 0.3 + 1.0 / 60},
        {"sub-notch", 11, 0.3, [](SInput& k) { Wheel(k, 0); }, 0.3},
        {"sub-notch, one position", 1, 0.3, [](SInput& k) { Wheel(k, 0); }, 0},
        {"key repeat 3", 11, 0.3, [](SInput& k) { Key(k, CKey(Keys::kArrowUp, 0, 3)); }, 0.6},
        {"page down", 11, 0.8, [](SInput& k) { Key(k, CKey(Keys::kPageDown)); }, 0.3},
        {"continuous key", 0, 0.3, [](SInput& k) { Key(k, CKey(Keys::kArrowDown)); },
         0.3 - 1.0 / 60},
        {"keys disabled", 11, 0.3,
         [](SInput& k) {
             k.keyboard.SetEnabled(false);
             Key(k, CKey(Keys::kArrowUp));
             EXPECT_FALSE(k.keyboard.WantsKey(CKey(Keys::kArrowUp)));
         },
         0.3},
        {"D resets", 11, 0.3, [](SInput& k) { Key(k, CKey(Keys::kCharacter, 'd')); }, 0.5},
    };
    return cases;
}

// Runs every case on a new widget (built on the case's parameter and timers) whose positions
// count setPositions sets; the value must be the case's, and no gesture may stay open once a
// wheel burst had time to end (a right press ends its gesture with its release).
template <class TWidget, class TSetPositions>
void RunCases(TSetPositions setPositions) {
    for (const SCase& test : Cases()) {
        SCOPED_TRACE(test.name);
        CParam param(test.start);
        CTestTimers timers;
        TWidget widget(&param, &timers);
        setPositions(widget, test.positions);
        SInput input{widget.GetMouseControl(), widget.GetKeyboardControl()};
        test.act(input);
        EXPECT_NEAR(param.GetValue(), test.expected, 1e-9);
        timers.Advance(1000);
        EXPECT_FALSE(widget.GetParamControl().IsCapturing() &&
                     std::string(test.name) != "right press resets");
    }
}

} // namespace KnobInput
