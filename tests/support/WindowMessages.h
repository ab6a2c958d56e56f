#pragma once

#include "win/Messages.h"
#include "win/Messaging.h"

namespace Tovik::Tests {

// Runs what is waiting in the calling thread's window-message queue (sends first, then posts) and
// returns: a thread that owns a window-based invoker calls it wherever that invoker's jobs must
// run.
inline void DispatchPendingMessages() {
    Platform::Win::MSG msg{};
    while (Platform::Win::PeekMessageW(&msg, nullptr, 0, 0, Platform::Win::PM_REMOVE))
        Platform::Win::DispatchMessageW(&msg);
}

} // namespace Tovik::Tests
