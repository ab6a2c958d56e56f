#pragma once

// What the COM functions share with drag and drop and the test driver.

namespace Tovik::Platform::Win::Impl {

// Whether OleInitialize has been called on this thread more often than OleUninitialize.
bool OleInitializedOnThisThread() noexcept;
// Whether a DoDragDrop loop runs on this thread: the driver's actions then only inject, and the
// loop takes their input itself.
bool DragLoopRunningOnThisThread() noexcept;
// The driver's per-test reset: both helper switches off, the helpers' record emptied.
void ResetComForTest();

} // namespace Tovik::Platform::Win::Impl
