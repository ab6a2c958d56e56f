/*
 * Shares native cursor handles between cursor objects through a counted holder, and supplies the
 * standard cursors, one of them drawn in code. For the open hand, InHand decides each pixel,
 * MakeOpenHandCursorFile packs the pixels into a cursor file in memory, and MakeOpenHandCursor
 * loads that through a temporary file. GetStandardCursorHandle then keeps the handle in a static
 * object, while CreateStandard wraps such handles in holders that do not own them.
 */
#include "gui/windows/Cursor.h"

#include "win/Files.h"
#include "win/Images.h"
#include "win/Input.h"

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace Tovik::GUI {

namespace Win = Platform::Win;

// The count starts at 1 for the object that creates the holder. With owned false, the last release
// frees the holder but leaves the handle alone.
struct CCursor::SHolder {
    Win::HCURSOR cursor = nullptr;
    bool owned = true;
    std::atomic<int> references{1};

    // Relaxed order is enough because the caller already holds a reference, so the holder cannot
    // vanish meanwhile.
    void AddRef() { references.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        // fetch_sub returns the count before the subtraction, so 1 means this was the last
        // reference. The acquire and release order makes the other threads' earlier use of the
        // holder complete before it is deleted.
        if (references.fetch_sub(1, std::memory_order_acq_rel) != 1)
            return;
        if (owned && cursor != nullptr)
            Win::DestroyCursor(cursor);
        delete this;
    }
};

// Takes ownership of the handle: it is destroyed with the last copy.
CCursor::CCursor(Win::HCURSOR cursor)
    : m_holder(new SHolder) {
    m_holder->cursor = cursor;
}

// Takes over a reference already counted for it, so Clone calls AddRef before constructing the
// copy.
CCursor::CCursor(SHolder* shared)
    : m_holder(shared) {}

CCursor::~CCursor() {
    if (m_holder != nullptr)
        m_holder->Release();
}

CCursor* CCursor::CreateStandard(int kind) {
    Win::HCURSOR handle = GetStandardCursorHandle(kind);
    if (handle == nullptr)
        return nullptr;
    auto* holder = new SHolder;
    holder->cursor = handle;
    holder->owned = false;
    return new CCursor(holder);
}

Win::HCURSOR CCursor::GetNativeCursor() const {
    return m_holder != nullptr ? m_holder->cursor : nullptr;
}

ICursor* CCursor::Clone() const {
    if (m_holder == nullptr)
        return new CCursor(static_cast<SHolder*>(nullptr));
    m_holder->AddRef();
    return new CCursor(m_holder);
}

// The object moves to a new holder instead of changing the shared one, so clones made earlier keep
// the old cursor. The new handle is owned from here on.
void CCursor::SetNativeCursor(Win::HCURSOR cursor) {
    if (m_holder != nullptr)
        m_holder->Release();
    m_holder = new SHolder;
    m_holder->cursor = cursor;
}

namespace {

// Writes the low byte first: 304, which is 0x130, in four bytes becomes 30 01 00 00.
void PutLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Whether the pixel (x, y from the top) belongs to the hand's outline and inside.
bool InHand(int x, int y, bool inside) {
    const int fingers[4][2] = {{8, 4}, {12, 2}, {16, 2}, {20, 4}}; // left edge, top
    // Shrinking by one pixel leaves a one-pixel outline: (8, 4) is outline only, (9, 5) is inside.
    // Edges where a finger or the thumb meets the palm are not shrunk, so no line is drawn across
    // the joint.
    const int shrink = inside ? 1 : 0;
    for (const auto& finger : fingers)
        if (x >= finger[0] + shrink && x < finger[0] + 4 - shrink && y >= finger[1] + shrink &&
            y < 16)
            return true;
    if (x >= 3 + shrink && x < 8 && y >= 12 + shrink && y < 20 - shrink) // the thumb
        return true;
    return x >= 7 + shrink && x < 24 - shrink && y >= 14 && y < 28 - shrink; // the palm
}

} // namespace

std::vector<unsigned char> MakeOpenHandCursorFile() {
    constexpr int kSize = 32;
    constexpr int kRowBytes = kSize / 8;
    constexpr int kMaskBytes = kRowBytes * kSize;
    // Header, two palette entries and two masks of 4 x 32 = 128 bytes make 304 bytes.
    constexpr int kImageBytes = 40 + 8 + 2 * kMaskBytes;
    std::vector<unsigned char> file;
    PutLE(file, 0, 2); // reserved
    PutLE(file, 2, 2); // a cursor
    PutLE(file, 1, 2); // one image
    file.push_back(kSize);
    file.push_back(kSize);
    file.push_back(0); // colour count
    file.push_back(0);
    PutLE(file, 15, 2); // hot spot
    PutLE(file, 15, 2);
    PutLE(file, kImageBytes, 4);
    // The image starts after the 6-byte file header and the 16-byte directory entry.
    PutLE(file, 22, 4);
    // BITMAPINFOHEADER: the height counts both masks.
    PutLE(file, 40, 4);
    PutLE(file, kSize, 4);
    PutLE(file, kSize * 2, 4);
    PutLE(file, 1, 2);
    PutLE(file, 1, 2);
    for (int i = 0; i < 6; ++i)
        PutLE(file, 0, 4);
    PutLE(file, 0x000000, 4); // black
    PutLE(file, 0xFFFFFF, 4); // white
    // Rows bottom-up: the colour mask (white inside), then the transparency mask (0 on the hand).
    for (int mask = 0; mask < 2; ++mask)
        for (int row = kSize - 1; row >= 0; --row)
            for (int byte = 0; byte < kRowBytes; ++byte) {
                unsigned char bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    // Outside the hand the colour bit is 0 and the mask bit 1, which leaves the
                    // screen as it is. The outline has 0 in both and shows black; the inside has
                    // colour 1 and mask 0 and shows white.
                    const bool set = mask == 0 ? InHand(x, row, true) : !InHand(x, row, false);
                    // The leftmost pixel goes into the highest bit. In row 5 the second colour
                    // byte has x = 9, 10, 13 and 14 set, which gives 0x66.
                    bits |= static_cast<unsigned char>((set ? 1 : 0) << (7 - bit));
                }
                file.push_back(bits);
            }
    return file;
}

namespace {

Win::HCURSOR MakeOpenHandCursor() {
    char folder[1024] = {};
    if (Win::GetTempPathA(sizeof folder, folder) == 0)
        return nullptr;
    char path[2048] = {};
    // With 0 as the number, the call also creates the file, so it is deleted below even when
    // writing or loading fails.
    if (Win::GetTempFileNameA(folder, "CUR", 0, path) == 0)
        return nullptr;
    const std::vector<unsigned char> bytes = MakeOpenHandCursorFile();
    bool written = false;
    if (std::FILE* file = std::fopen(path, "wb")) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Buffered bytes may fail to reach the disk only on closing, so fclose counts too. It
        // stands first in the condition so that the file is closed after a short write as well.
        written = std::fclose(file) == 0 && written;
    }
    Win::HCURSOR cursor = written ? Win::LoadCursorFromFileA(path) : nullptr;
    Win::DeleteFileA(path);
    return cursor;
}

// The index is the cursor kind, so the order is part of the interface.
const char* const kSystemCursors[13] = {
    Win::IDC_ARROW,   Win::IDC_HAND,        Win::IDC_CROSS,  Win::IDC_WAIT,     Win::IDC_UPARROW,
    Win::IDC_SIZEALL, Win::IDC_SIZEWE,      Win::IDC_SIZENS, Win::IDC_SIZENWSE, Win::IDC_SIZENESW,
    Win::IDC_NO,      Win::IDC_APPSTARTING, Win::IDC_IBEAM,
};

} // namespace

// The static is initialized once even with several threads calling. If making the hand fails, the
// null is kept and later calls do not try again.
Win::HCURSOR GetStandardCursorHandle(int kind) {
    if (kind < 0 || kind >= kStandardCursorCount)
        return nullptr;
    if (kind < 13)
        return Win::LoadCursorA(nullptr, kSystemCursors[kind]);
    // Made once and released with the process's last reference at exit.
    static const CCursor openHand(MakeOpenHandCursor());
    return openHand.GetNativeCursor();
}

// The handle is loaded for the caller alone, not shared, so the caller must destroy it or give it
// to a CCursor.
Win::HCURSOR LoadCursorFile(const char* path) {
    if (path == nullptr)
        return nullptr;
    return static_cast<Win::HCURSOR>(Win::LoadImageA(nullptr, path, Win::IMAGE_CURSOR, 0, 0,
                                                     Win::LR_DEFAULTSIZE | Win::LR_LOADFROMFILE));
}

Win::HCURSOR SetMouseCursor(Win::HCURSOR cursor) {
    return Win::GetCursor() != cursor ? Win::SetCursor(cursor) : cursor;
}

} // namespace Tovik::GUI
