/*
 * Builds bitmap headers for the tests and ties a DIB section to a memory DC for the length of a
 * scope.
 */
#include "BitmapTestSupport.h"

namespace WinTest {

SBitmapInfo MakeInfo(int width, int height, int bitCount,
                     std::initializer_list<Win::COLORREF> palette) {
    SBitmapInfo info;
    info.header.biSize = sizeof(Win::BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<Win::WORD>(bitCount);
    info.header.biCompression = Win::BI_RGB;
    info.header.biClrUsed = static_cast<Win::DWORD>(palette.size());
    int i = 0;
    for (const Win::COLORREF colour : palette) {
        // A COLORREF keeps blue in its third byte, while RGBQUAD starts with blue: 0x0000FF
        // becomes {0, 0, 255, 0}.
        info.colours[i++] =
            Win::RGBQUAD{static_cast<Win::BYTE>(colour >> 16), static_cast<Win::BYTE>(colour >> 8),
                         static_cast<Win::BYTE>(colour), 0};
    }
    return info;
}

CSectionDc::CSectionDc(const SBitmapInfo& info) {
    void* memory = nullptr;
    bitmap = Win::CreateDIBSection(nullptr, info.Info(), Win::DIB_RGB_COLORS, &memory, nullptr, 0);
    bits = static_cast<unsigned char*>(memory);
    const int width = info.header.biWidth;
    // Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, giving 4 units or
    // 16 bytes.
    stride = (width * info.header.biBitCount + 31) / 32 * 4;
    dc = Win::CreateCompatibleDC(nullptr);
    m_previous = Win::SelectObject(dc, bitmap);
}

CSectionDc::CSectionDc(int width, int height, int bitCount)
    : CSectionDc(MakeInfo(width, height, bitCount)) {}

CSectionDc::~CSectionDc() {
    // The order matters: a bitmap still selected into a DC cannot be deleted.
    Win::SelectObject(dc, m_previous);
    Win::DeleteDC(dc);
    Win::DeleteObject(bitmap);
}

} // namespace WinTest
