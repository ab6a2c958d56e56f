#pragma once

#include "win/Types.h"

// WM_GETDLGCODE and the codes by which a window tells which keys it handles itself. The default
// window procedure answers 0; controls answer their own codes.
namespace Tovik::Platform::Win {

inline constexpr UINT WM_GETDLGCODE = 0x0087;

inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

} // namespace Tovik::Platform::Win
