/*
 * Creates and destroys windows through the Win32-style calls and checks the messages sent, the
 * handles left valid and the error codes of refused calls. The fixture's `driver` records
 * messages: `Trace` starts a recording, optionally filtered, the calls under test run, and
 * `TakeTrace` hands over what was seen, which `Calls` reduces to (window, message) pairs. A window
 * may carry a `Handler`, which answers a message by returning a value or passes it on with
 * `std::nullopt`. Handlers are passed by address, so keep each in scope until its window is gone.
 */
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Bitmaps.h"
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/Menus.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tovik::Platform::Win;
using WinTest::Calls;
using WinTest::Handler;
using WinTest::MakeWindow;
using Call = std::pair<HWND, UINT>;

using WindowLifetime = CWindowSystemTest;

TEST_F(WindowLifetime, CreationAndDestructionSendTheDocumentedSequences) {
    driver.Trace();
    const HWND parent = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    const HWND child = MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, parent);
    ASSERT_TRUE(parent && child);
    EXPECT_EQ(Calls(driver.TakeTrace()), (std::vector<Call>{{parent, WM_NCCREATE},
                                                            {parent, WM_CREATE},
                                                            {parent, WM_SIZE},
                                                            {parent, WM_MOVE},
                                                            {parent, WM_SHOWWINDOW},
                                                            {parent, WM_ACTIVATE},
                                                            {parent, WM_SETFOCUS},
                                                            {child, WM_NCCREATE},
                                                            {child, WM_CREATE},
                                                            {child, WM_SIZE},
                                                            {child, WM_MOVE},
                                                            {child, WM_SHOWWINDOW}}));

    // A visible window is hidden first; the active window lets go of activation and focus.
    // Parents get WM_DESTROY before children, children WM_NCDESTROY before parents.
    EXPECT_TRUE(DestroyWindow(parent));
    // Taking the trace empties it without ending the recording: no new `Trace` call comes before
    // the destruction, yet its messages are here and the creation ones are not.
    const std::vector<STraceEntry> trace = driver.TakeTrace();
    ASSERT_FALSE(trace.empty());
    // FALSE in wParam marks this WM_SHOWWINDOW as a hide rather than a show.
    EXPECT_EQ(trace[0].wParam, WPARAM{FALSE});
    EXPECT_EQ(Calls(trace), (std::vector<Call>{{parent, WM_SHOWWINDOW},
                                               {parent, WM_ACTIVATE},
                                               {parent, WM_KILLFOCUS},
                                               {parent, WM_DESTROY},
                                               {child, WM_DESTROY},
                                               {child, WM_NCDESTROY},
                                               {parent, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(parent));
    EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowLifetime, CreationStopsWhenTheWindowRefusesIt) {
    struct SCase {
        UINT refused;
        LRESULT answer;
        std::vector<UINT> expected;
    };
    // How far creation got decides the clean-up. A window refused at WM_NCCREATE never saw
    // WM_CREATE, so it gets WM_NCDESTROY without WM_DESTROY; one refused at WM_CREATE gets both.
    // FALSE is the refusing answer to the first message, -1 to the second.
    const SCase cases[] = {
        {WM_NCCREATE, FALSE, {WM_NCCREATE, WM_NCDESTROY}},
        {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const SCase& each : cases) {
        const Handler refuse = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == each.refused)
                return each.answer;
            return std::nullopt;
        };
        driver.Trace();
        EXPECT_EQ(MakeWindow(&refuse, WS_OVERLAPPEDWINDOW), nullptr);
        // The failed call returns no handle to compare with, so only the message numbers are kept.
        std::vector<UINT> seen;
        for (const Call& call : Calls(driver.TakeTrace()))
            seen.push_back(call.second);
        EXPECT_EQ(seen, each.expected) << "refusing 0x" << std::hex << each.refused;
    }
}

// `Pump` dispatches the posted click; its handler sends WM_USER to the same window, the nested
// handler call destroys the window, and control returns to the outer call with a handle that is
// already dead. From then on calls on it have to fail, while the outer handler still finishes and
// its answer still reaches the dispatcher.
TEST_F(WindowLifetime, AWindowDestroyedInItsOwnHandlerIsRefusedAtOnceAndTheCallStillReturns) {
    // Shows that the handler ran through; without it, a click that was never delivered would skip
    // the expectations inside unnoticed.
    bool checked = false;
    const Handler handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN) {
            // Destroyed from a nested send, inside the outer handler.
            SendMessageW(hwnd, WM_USER, 0, 0);
            // Zero is also the value of user data that was never set, so only the error code tells
            // a refusal from a successful read; clearing it first rules out a leftover code.
            SetLastError(0);
            EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
            EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
            EXPECT_EQ(SendMessageW(hwnd, WM_USER + 1, 0, 0), 0);
            EXPECT_FALSE(DestroyWindow(hwnd));
            checked = true;
            // A value unlike the nested handler's 1 and the usual 0, so the trace shows whose
            // answer came back.
            return 7;
        }
        if (message == WM_USER) {
            EXPECT_TRUE(DestroyWindow(hwnd));
            EXPECT_FALSE(IsWindow(hwnd));
            return 1;
        }
        return std::nullopt;
    };
    const HWND hwnd = MakeWindow(&handler, WS_OVERLAPPEDWINDOW);
    // The message filter leaves out WM_USER and the destruction messages, which would otherwise
    // add to the two entries counted below.
    driver.Trace(nullptr, {WM_LBUTTONDOWN});
    ASSERT_TRUE(PostMessageW(hwnd, WM_LBUTTONDOWN, 0, 0));
    driver.Pump();
    EXPECT_TRUE(checked);
    const auto trace = driver.TakeTrace();
    ASSERT_EQ(trace.size(), 2u); // posted, then dispatched with the handler's answer
    EXPECT_EQ(trace[1].kind, STraceEntry::EKind::Dispatched);
    EXPECT_EQ(trace[1].result, 7);
}

TEST_F(WindowLifetime, OwnedWindowsAreDestroyedBeforeTheirOwner) {
    const HWND owner = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW);
    const HWND child = MakeWindow(nullptr, WS_CHILD, owner);
    // Owned by the top-level ancestor of the window passed as parent.
    const HWND owned = MakeWindow(nullptr, WS_POPUP, child);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_EQ(GetParent(owned), owner);
    driver.Trace();
    DestroyWindow(owner);
    // An owned window goes completely, WM_NCDESTROY included, before its owner gets WM_DESTROY,
    // whereas a child's messages are nested between the owner's two. Nothing here is visible, so
    // no hide or activation messages come first.
    EXPECT_EQ(Calls(driver.TakeTrace()), (std::vector<Call>{{owned, WM_DESTROY},
                                                            {owned, WM_NCDESTROY},
                                                            {owner, WM_DESTROY},
                                                            {child, WM_DESTROY},
                                                            {child, WM_NCDESTROY},
                                                            {owner, WM_NCDESTROY}}));
}

TEST_F(WindowLifetime, BadHandlesAreRefusedWithTheLastError) {
    const HWND stale = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW);
    DestroyWindow(stale);
    // The freed slot is reused with a new generation: the old handle stays refused.
    const HWND reused = MakeWindow(nullptr, WS_OVERLAPPEDWINDOW);
    // Equal handles would make the checks on `stale` below run against a live window.
    ASSERT_NE(reused, stale);
    // Live handles of other kinds are as unknown to the window calls as made-up values.
    const HMENU menu = CreateMenu();
    const HRGN region = CreateRectRgn(0, 0, 4, 4);
    const HDC memoryDc = CreateCompatibleDC(nullptr);
    const HBITMAP bitmap = CreateCompatibleBitmap(memoryDc, 4, 4);
    const HDC windowDc = GetDC(reused);
    const auto asWindow = [](const void* handle) {
        return static_cast<HWND>(const_cast<void*>(handle));
    };
    // None of these may reach a window: a destroyed one, invented values, the live handle plus
    // one, two constants with meaning only as special arguments, and five live handles of other
    // kinds.
    const HWND bad[] = {stale,
                        reinterpret_cast<HWND>(0x1234),
                        reinterpret_cast<HWND>(std::uintptr_t{0xDEADBEEF0001}),
                        reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(reused) + 1),
                        HWND_TOPMOST,
                        HWND_MESSAGE,
                        asWindow(menu),
                        asWindow(region),
                        asWindow(memoryDc),
                        asWindow(bitmap),
                        asWindow(windowDc)};
    RECT rect{};
    POINT point{};
    char text[8];
    // Each entry makes one call and returns true if the result is that call's failure value. The
    // name goes into the failure message, since the lambdas can't be told apart there.
    const std::pair<const char*, std::function<bool(HWND)>> calls[] = {
        {"DestroyWindow",
         [](HWND h) {
             return !DestroyWindow(h);
         }},
        {"GetWindowLongPtrW",
         [](HWND h) {
             return GetWindowLongPtrW(h, GWL_STYLE) == 0;
         }},
        {"SetWindowLongPtrW",
         [](HWND h) {
             return SetWindowLongPtrW(h, GWLP_USERDATA, 1) == 0;
         }},
        {"SendMessageW",
         [](HWND h) {
             return SendMessageW(h, WM_USER, 0, 0) == 0;
         }},
        {"PostMessageW",
         [](HWND h) {
             return !PostMessageW(h, WM_USER, 0, 0);
         }},
        {"SetTimer",
         [](HWND h) {
             return SetTimer(h, 1, 10, nullptr) == 0;
         }},
        {"KillTimer",
         [](HWND h) {
             return !KillTimer(h, 1);
         }},
        {"SetWindowTextA",
         [](HWND h) {
             return !SetWindowTextA(h, "x");
         }},
        {"GetWindowTextA",
         [&](HWND h) {
             // The failing call must also write a terminator, not just return 0: the buffer is not
             // initialised here.
             return GetWindowTextA(h, text, 8) == 0 && !text[0];
         }},
        {"GetClassNameA",
         [&](HWND h) {
             return GetClassNameA(h, text, 8) == 0;
         }},
        {"GetWindowRect",
         [&](HWND h) {
             return !GetWindowRect(h, &rect);
         }},
        {"ClientToScreen",
         [&](HWND h) {
             return !ClientToScreen(h, &point);
         }},
        {"SetWindowPos",
         [](HWND h) {
             return !SetWindowPos(h, nullptr, 0, 0, 1, 1, 0);
         }},
        {"ShowWindow",
         [](HWND h) {
             // `ShowWindow` returns whether the window was visible before, so FALSE alone is no
             // proof of refusal; the error code checked in the loop is. The same goes for
             // `EnableWindow`, which returns the former disabled state.
             return !ShowWindow(h, SW_SHOW);
         }},
        {"EnableWindow",
         [](HWND h) {
             return !EnableWindow(h, FALSE);
         }},
        {"GetParent",
         [](HWND h) {
             return GetParent(h) == nullptr;
         }},
        {"GetWindow",
         [](HWND h) {
             return GetWindow(h, GW_CHILD) == nullptr;
         }},
        {"SetPropA",
         [](HWND h) {
             return !SetPropA(h, "p", h);
         }},
        {"DispatchMessageW",
         [](HWND h) {
             const MSG msg{h, WM_USER, 0, 0, 0, {}, 0};
             return DispatchMessageW(&msg) == 0;
         }},
    };
    for (HWND hwnd : bad) {
        EXPECT_FALSE(IsWindow(hwnd)) << hwnd;
        for (const auto& [name, refused] : calls) {
            // All 19 calls run on all 11 handles. Clearing the code each time matters because
            // every pair expects the same one, so a leftover from the previous pair would hide a
            // call that sets nothing.
            SetLastError(0);
            EXPECT_TRUE(refused(hwnd)) << name << " " << hwnd;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << name << " " << hwnd;
        }
    }
    EXPECT_TRUE(IsWindow(reused));

    // A window where a GDI object is expected is refused the same way, and stays a window.
    const auto hwndAsObject = static_cast<HGDIOBJ>(static_cast<void*>(reused));
    BITMAP described{};
    EXPECT_FALSE(DeleteObject(hwndAsObject));
    EXPECT_EQ(GetObjectW(hwndAsObject, sizeof described, &described), 0);
    EXPECT_EQ(SelectObject(memoryDc, hwndAsObject), nullptr);
    EXPECT_EQ(GetRgnBox(static_cast<HRGN>(static_cast<void*>(reused)), &rect), 0);
    EXPECT_FALSE(DeleteDC(static_cast<HDC>(static_cast<void*>(reused))));
    EXPECT_TRUE(IsWindow(reused));

    // The window DC goes back before its window is destroyed. The bitmap was never selected into
    // `memoryDc`, so the two can be deleted in either order.
    ReleaseDC(reused, windowDc);
    DeleteObject(bitmap);
    DeleteDC(memoryDc);
    DeleteObject(region);
    DestroyMenu(menu);
    DestroyWindow(reused);
}

// A slot reused for every generation would hand its first handle out again: the table retires
// it instead, whatever the kind.
TEST_F(WindowLifetime, AHandleStaysStaleAfterItsSlotHasUsedEveryGeneration) {
    struct SKind {
        const char* name;
        std::function<void*()> create;
        std::function<bool(void*)> alive;
        std::function<void(void*)> destroy;
    };
    const SKind kinds[] = {
        {"window", [] { return static_cast<void*>(MakeWindow(nullptr, WS_POPUP)); },
         [](void* h) { return IsWindow(static_cast<HWND>(h)) != 0; },
         [](void* h) {
             DestroyWindow(static_cast<HWND>(h));
         }},
        {"region", [] { return static_cast<void*>(CreateRectRgn(0, 0, 1, 1)); },
         [](void* h) {
             // `GetRgnBox` returns 0 only for failure; even an empty region has a nonzero type.
             RECT box{};
             return GetRgnBox(static_cast<HRGN>(h), &box) != 0;
         },
         [](void* h) {
             DeleteObject(static_cast<HGDIOBJ>(h));
         }},
    };
    for (const SKind& kind : kinds) {
        void* const first = kind.create();
        ASSERT_NE(first, nullptr) << kind.name;
        kind.destroy(first);
        int reissued = 0;
        // `<=` gives 65,537 cycles, one more than a 16-bit counter has values. Each cycle frees
        // its object before the next create, so a freed slot can be taken again and again.
        for (int cycle = 0; cycle <= 0x10000; ++cycle) {
            void* const next = kind.create();
            // Counts both ways of failing: a new handle equal to the first, or the first testing
            // as alive while `next` exists. The second check therefore has to come before the
            // destroy.
            reissued += next == first;
            reissued += kind.alive(first);
            kind.destroy(next);
        }
        EXPECT_EQ(reissued, 0) << kind.name;
        EXPECT_FALSE(kind.alive(first)) << kind.name;
    }
}

TEST_F(WindowLifetime, OnlyTheOwningThreadDestroysAWindow) {
    int destroyed = 0;
    const Handler handler = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        destroyed += message == WM_DESTROY;
        return std::nullopt;
    };
    const HWND hwnd = MakeWindow(&handler, WS_OVERLAPPEDWINDOW);
    std::thread other([&] {
        // The last error belongs to a thread, so it is cleared and read on the thread that makes
        // the call.
        SetLastError(0);
        EXPECT_FALSE(DestroyWindow(hwnd));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_NE(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());
    });
    other.join();
    // The refusal has to come before any WM_DESTROY is sent, not after the window has begun to
    // clean up.
    EXPECT_EQ(destroyed, 0);
    EXPECT_TRUE(IsWindow(hwnd));
    DestroyWindow(hwnd);
}

TEST_F(WindowLifetime, CreationChecksClassAndParent) {
    SetLastError(0);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                              nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // The code is not cleared again: the three failures expect three different codes, so a
    // leftover would not match.
    EXPECT_EQ(MakeWindow(nullptr, WS_CHILD), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);
    EXPECT_EQ(MakeWindow(nullptr, WS_CHILD, reinterpret_cast<HWND>(0x7FFF0001)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    // Message-only windows sit under the root of class "Message", outside the top-level list.
    const HWND message = MakeWindow(nullptr, 0, HWND_MESSAGE);
    const HWND top = MakeWindow(nullptr, WS_POPUP);
    // A null `top` would end the walk below at once and let it pass without comparing anything.
    ASSERT_TRUE(message && top);
    for (HWND each = GetWindow(top, GW_HWNDFIRST); each; each = GetWindow(each, GW_HWNDNEXT))
        EXPECT_NE(each, message);
    DestroyWindow(message);
    DestroyWindow(top);
}
