#pragma once

#include "win/Types.h"

#include <cstddef>
#include <vector>

// Cursors: the cursor object, the table of standard cursors and cursor files.
namespace Tovik::GUI {

// A mouse cursor the framework can show over its widgets.
class ICursor {
public:
    virtual Platform::Win::HCURSOR GetNativeCursor() const = 0;
    // A new cursor object for the same cursor; the caller owns it.
    virtual ICursor* Clone() const = 0;
    virtual ~ICursor() = default;
};

// A cursor handle shared between copies: copies made with Clone share one holder whose atomic
// reference count lets them go on any thread; the last one destroys the handle. Setting a new
// handle is not thread-safe against readers of the same object.
class CCursor : public ICursor {
public:
    explicit CCursor(Platform::Win::HCURSOR cursor = nullptr);
    ~CCursor() override;
    CCursor(const CCursor&) = delete;
    CCursor& operator=(const CCursor&) = delete;

    // The standard cursor of that kind (see GetStandardCursorHandle), or null. Standard cursors
    // are shared by the whole process: the object never destroys the handle.
    static CCursor* CreateStandard(int kind);

    Platform::Win::HCURSOR GetNativeCursor() const override;
    ICursor* Clone() const override;
    virtual void SetNativeCursor(Platform::Win::HCURSOR cursor);

    struct SHolder;

private:
    explicit CCursor(SHolder* shared);
    SHolder* m_holder = nullptr;
};

// Kinds 0 to 12 are system cursors, 13 the open hand (made once per process and kept until
// exit); null for any other kind.
inline constexpr int kStandardCursorCount = 14;
Platform::Win::HCURSOR GetStandardCursorHandle(int kind);
// The cursor file of the open hand: one 32 x 32 monochrome image, hot spot (15, 15).
std::vector<unsigned char> MakeOpenHandCursorFile();
// Null for a null path or a file that is not a cursor.
Platform::Win::HCURSOR LoadCursorFile(const char* path);
// Sets the cursor unless it is already the current one; the cursor shown before.
Platform::Win::HCURSOR SetMouseCursor(Platform::Win::HCURSOR cursor);

} // namespace Tovik::GUI
