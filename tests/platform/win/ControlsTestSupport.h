#pragma once

#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Controls.h"

#include <vector>

// A visible top-level parent that records the notifications of its controls, answers
// TCN_SELCHANGING as told, and hands its controls a brush when one is set.
class CControlsTest : public CWindowSystemTest {
protected:
    struct SNote {
        int id;
        int code;
        bool operator==(const SNote&) const = default;
    };

    CControlsTest();
    ~CControlsTest() override;

    Tovik::Platform::Win::HWND Make(const char* className, Tovik::Platform::Win::DWORD style,
                                    Tovik::Platform::Win::RECT rect, int id, const char* text = "");
    std::vector<SNote> TakeNotes();

    Tovik::Platform::Win::HWND parent = nullptr;
    Tovik::Platform::Win::LRESULT refuseTabChange = 0;
    Tovik::Platform::Win::HBRUSH colourBrush = nullptr;

private:
    WinTest::Handler m_handler;
    std::vector<SNote> m_notes;
};
