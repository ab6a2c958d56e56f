#pragma once

#include "win/Gdi.h"

#include <initializer_list>
#include <vector>

namespace WinTest {

namespace Win = Tovik::Platform::Win;

namespace Colours {
inline constexpr Win::COLORREF kBlack = 0x000000;
inline constexpr Win::COLORREF kWhite = 0xFFFFFF;
inline constexpr Win::COLORREF kRed = 0x0000FF;
inline constexpr Win::COLORREF kGreen = 0x00FF00;
inline constexpr Win::COLORREF kBlue = 0xFF0000;
} // namespace Colours

// A BITMAPINFO with room for a full colour table or three masks.
struct SBitmapInfo {
    Win::BITMAPINFOHEADER header{};
    Win::RGBQUAD colours[256]{};

    const Win::BITMAPINFO* Info() const { return reinterpret_cast<const Win::BITMAPINFO*>(this); }
};

SBitmapInfo MakeInfo(int width, int height, int bitCount,
                     std::initializer_list<Win::COLORREF> palette = {});

// A DIB section selected into its own memory DC; both go at the end of the scope.
class CSectionDc {
public:
    explicit CSectionDc(const SBitmapInfo& info);
    CSectionDc(int width, int height, int bitCount = 32);
    ~CSectionDc();
    CSectionDc(const CSectionDc&) = delete;
    CSectionDc& operator=(const CSectionDc&) = delete;

    Win::HDC dc = nullptr;
    Win::HBITMAP bitmap = nullptr;
    unsigned char* bits = nullptr;
    int stride = 0;

private:
    Win::HGDIOBJ m_previous = nullptr;
};

} // namespace WinTest
