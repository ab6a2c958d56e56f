#pragma once

// The dialog manager's per-dialog state, shared with the common dialogs that run on dialog
// windows of their own.

#include "win/Dialogs.h"

#include <string>

namespace Tovik::Platform::Win::Impl {

// Makes a hidden dialog window without controls, owned by owner (null: none); its procedure
// (may be null) runs first, as for any dialog. Null when owner is not a window.
HWND CreateHiddenDialog(HWND owner, DLGPROC proc);

// The colour a colour dialog shows, and the folder a folder browser opens on.
void SetDialogColor(HWND dialog, COLORREF color);
void SetDialogSelection(HWND dialog, std::string selection);
std::string DialogSelection(HWND dialog);

} // namespace Tovik::Platform::Win::Impl
