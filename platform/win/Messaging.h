#pragma once

#include "win/Types.h"

// Messages and timers: per-thread queues with Win32's retrieval order (sends, posted messages,
// WM_QUIT, input, WM_PAINT, WM_TIMER), sends on the calling thread, and timers on the process's
// clock (Tovik::System::GetClock()).
//
// Each thread gets its queue on first use. A send to a window of the calling thread calls its
// procedure at once and returns its result. A send to another thread's window is queued for that
// thread, which runs it only inside GetMessageW, PeekMessageW, WaitMessage, its own waiting
// SendMessageW and the window system's modal loops; meanwhile the sender waits and runs the sends
// addressed to its own windows, so threads sending to each other never deadlock. A send whose
// window is destroyed before it runs, whose thread exits, or whose handle is dead returns 0 at
// once (ERROR_INVALID_WINDOW_HANDLE). Under the test driver's clock a send that waits longer than
// the real-time bound stalls the sender as a blocking call does and returns 0 (ERROR_TIMEOUT).
//
// At thread exit the thread's state goes: its remaining windows are removed without calling their
// procedures and reported as leaks (to the driver, else on stderr), with their timers and queued
// messages. Afterwards calls on that thread that need its state fail (FALSE, null or 0) and never
// make it again; calls that need only the process-wide state (IsWindow, atoms, posting to other
// threads) keep working, so static destructors may still call them at exit.
//
// Posts may come from any thread. A thread that would block follows the
// idle policy: with the steady clock it waits for a message or its next timer; under the test
// driver's clock it runs the driver's idle steps, may advance the clock, and otherwise waits for a
// post up to a real-time bound, after which it stalls: the driver reports it, the blocking call
// returns WM_QUIT, and every later blocking call on that thread returns WM_QUIT at once.
//
// Timers: periods below 10 ms become 10, periods above 0x7FFFFFFF become 0x7FFFFFFF; a due timer
// gives one WM_TIMER (lParam 0) and its next firing is one period after that message was made;
// firings never pile up. Timer procedures are not supported: passing one fails the call.
namespace Tovik::Platform::Win {

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
// A null hwnd posts to the calling thread.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
void PostQuitMessage(int exitCode) noexcept;

// hwnd filters the window and its descendants; (HWND)-1 takes only messages without a window.
// WM_QUIT is returned whatever the filters say.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) noexcept;
// 0 for WM_QUIT, -1 for a bad window filter, else nonzero.
BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) noexcept;
// Returns when the queue holds something to retrieve.
BOOL WaitMessage() noexcept;
LRESULT DispatchMessageW(const MSG* msg) noexcept;
// For a key press that types a character in the US layout, posts WM_CHAR (WM_SYSCHAR for a
// system key) with the same lParam. Nonzero for every key message, as on Win32.
BOOL TranslateMessage(const MSG* msg) noexcept;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT periodMs, TIMERPROC proc) noexcept;
BOOL KillTimer(HWND hwnd, UINT_PTR id) noexcept;

} // namespace Tovik::Platform::Win
