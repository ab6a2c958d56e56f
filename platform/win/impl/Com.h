#pragma once

// What the COM functions share with drag and drop, the window system and the test driver.

#include "win/Types.h"

#include <vector>

namespace Tovik::Platform::Win::Impl {

// Whether OleInitialize has been called on this thread more often than OleUninitialize.
bool OleInitializedOnThisThread() noexcept;
// Whether a DoDragDrop loop runs on this thread: the driver's actions then only inject, and the
// loop takes their input itself.
bool DragLoopRunningOnThisThread() noexcept;
// DestroyWindow's last step: the drop targets still registered for the destroyed windows are
// revoked and released (no lock held; a target's Release may run anything).
void ReleaseDropTargetsOf(const std::vector<HWND>& windows);
// The driver's per-test reset: both helper switches off, the helpers' record emptied.
void ResetComForTest();

} // namespace Tovik::Platform::Win::Impl
