/*
 * Hand-made input events that tests pass straight to mouse and keyboard handlers, with no window
 * system behind them. Each event carries fixed answers given at construction, and the shared base
 * supplies the missing native event.
 */
#pragma once

#include "gui/input/Events.h"
#include "gui/input/Keys.h"

namespace Tovik::DataModel::GUIWidgets {

// The virtual base leaves a single IEvent in an event whose interfaces also inherit it virtually,
// so this one override completes it.
struct CTestEventBase : virtual GUI::IEvent {
    const GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
};

// Mouse and wheel events at a point with the modifiers held (bit k: modifier key k).
struct CTestMouse : GUI::IMouseEvent, GUI::IMouseWheelEvent, CTestEventBase {
    Core::C2DPoint position;
    int delta = 0;
    unsigned modifiers = 0;
    CTestMouse(Core::C2DPoint at, unsigned held = 0, int notches = 0)
        : position(at)
        , delta(notches)
        , modifiers(held) {}
    Core::C2DPoint GetPosition() const override { return position; }
    // A mask of 8 (1u << 3) reports key 3 only. The key must be below the width of unsigned.
    bool IsModifierKeyDown(int key) const override { return (modifiers >> key) & 1u; }
    // Buttons read as held in every event, including one passed as a release.
    bool IsButtonDown(int) const override { return true; }
    bool IsAnyButtonDown() const override { return true; }
    int GetWheelDelta() const override { return delta; }
};

// A key press without modifiers.
struct CTestKey : GUI::IKeyEvent, CTestEventBase {
    GUI::Keys::EVirtualKey key;
    char character;
    unsigned short repeat;
    CTestKey(GUI::Keys::EVirtualKey k, char c = 0, unsigned short r = 1)
        : key(k)
        , character(c)
        , repeat(r) {}
    GUI::Keys::EVirtualKey GetKey() const override { return key; }
    char GetChar() const override { return character; }
    const char* GetText() const override { return nullptr; }
    bool IsModifierKeyDown(int) const override { return false; }
    unsigned short GetRepeatCount() const override { return repeat; }
};

} // namespace Tovik::DataModel::GUIWidgets
