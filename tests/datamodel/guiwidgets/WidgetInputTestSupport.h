#pragma once

#include "core/Command.h"
#include "core/threads/TimerProvider.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/CaptureParam.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/SharedImageResource.h"
#include "gui/input/Events.h"
#include "gui/input/Keys.h"

#include <cairo.h>

#include <map>

// Input events, a hand-driven timer clock and a gesture recorder for the tests of the widgets
// that take mouse and keyboard input.
namespace WidgetInputTest {

using Tovik::Core::C2DPoint;
namespace Keys = Tovik::GUI::Keys;

constexpr int kAlt = 0;
constexpr int kShift = 1;
constexpr int kCtrl = 3;

// A real parameter over 0..1 with default 0.5.
struct CParam : Tovik::DataModel::Objects::CCaptureParam {
    explicit CParam(double value, double min = 0, double max = 1, double defaultValue = 0.5,
                    int type = 2) {
        m_info.Set(Tovik::DataModel::Objects::CParamInfo(type, min, max, defaultValue));
        SetValue(value);
    }
};

struct CEventBase : virtual Tovik::GUI::IEvent {
    const Tovik::GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
};

// Mouse and wheel events with the modifiers held (bit k for modifier key k).
struct CMouse : Tovik::GUI::IMouseEvent, Tovik::GUI::IMouseWheelEvent, CEventBase {
    C2DPoint position;
    int delta = 0;
    unsigned modifiers = 0;
    CMouse(C2DPoint at, unsigned held = 0, int notches = 0)
        : position(at)
        , delta(notches)
        , modifiers(held) {}
    C2DPoint GetPosition() const override { return position; }
    bool IsModifierKeyDown(int key) const override { return (modifiers >> key) & 1u; }
    bool IsButtonDown(int) const override { return true; }
    bool IsAnyButtonDown() const override { return true; }
    int GetWheelDelta() const override { return delta; }
};

struct CKey : Tovik::GUI::IKeyEvent, CEventBase {
    Keys::EVirtualKey key;
    char character;
    unsigned short repeat;
    CKey(Keys::EVirtualKey k, char c = 0, unsigned short r = 1)
        : key(k)
        , character(c)
        , repeat(r) {}
    Keys::EVirtualKey GetKey() const override { return key; }
    char GetChar() const override { return character; }
    const char* GetText() const override { return nullptr; }
    bool IsModifierKeyDown(int) const override { return false; }
    unsigned short GetRepeatCount() const override { return repeat; }
};

// A character key.
inline CKey Char(char c, unsigned short repeat = 1) {
    return CKey(Keys::kCharacter, c, repeat);
}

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

// Records the gestures of a capture, with the time of the clock (if any) when the last ended.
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

// An image of a given size that counts its drawings; hit anywhere.
class CTestImage : public Tovik::Graphics::ISharedImageResource {
public:
    explicit CTestImage(Tovik::Core::C2DSize size = {40, 20})
        : m_size(size) {}
    void Draw(Tovik::Graphics::IDrawSurface&) override { ++draws; }
    bool HitTest(const C2DPoint&) override { return true; }
    bool SetOpacity(double) override { return false; }
    Tovik::Core::C2DSize GetSize() const override { return m_size; }
    Tovik::Graphics::ISharedBitmap* GetScaledBitmap(double) override { return nullptr; }
    bool IsTransparent() override { return false; }
    void SetExtendEdges(bool) override {}
    const void* GetNativeImage() const override { return this; }

    int draws = 0;

private:
    Tovik::Core::C2DSize m_size;
};

// Draws the graphics once on a small image surface.
inline void DrawOnce(Tovik::Graphics::I2DDrawer& graphics) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    cairo_t* cairo = cairo_create(image);
    {
        Tovik::Graphics::CairoDrawSurface surface(cairo);
        graphics.Draw(surface);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(image);
}

} // namespace WidgetInputTest
