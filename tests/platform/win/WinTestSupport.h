#pragma once

#include "win/Driver.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace WinTest {

namespace Win = Tovik::Platform::Win;

// What a scripted window does with a message; nullopt passes it to the default procedure.
using Handler =
    std::function<std::optional<Win::LRESULT>(Win::HWND, Win::UINT, Win::WPARAM, Win::LPARAM)>;

// A class registered once per process whose windows call the Handler given at creation (may be
// null) for every message, from WM_NCCREATE on.
const char* ScriptedClass();
// The same with CS_DBLCLKS.
const char* DoubleClickClass();

// Registers a scripted class with a background brush (or a system colour index + 1), once per
// name; answers the name.
const char* RegisterScriptedClass(const char* name, Win::HBRUSH background);

Win::HWND MakeWindow(const Handler* handler, Win::DWORD style, Win::HWND parent = nullptr,
                     Win::RECT rect = {0, 0, 200, 100}, Win::DWORD exStyle = 0,
                     const char* title = "", const char* className = nullptr);

// (window, message) pairs of the sent and dispatched entries of a trace.
std::vector<std::pair<Win::HWND, Win::UINT>> Calls(const std::vector<Win::STraceEntry>& trace);

} // namespace WinTest
