// Message boxes and beeps through the user agent, MulDiv and the system version.
#include "win/Dialogs.h"
#include "win/Errors.h"
#include "win/Window.h"
#include "win/impl/Text.h"
#include "win/impl/UserAgentCall.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace Tovik::Platform::Win {

int MessageBoxW(HWND owner, const char16_t* text, const char16_t* caption, UINT type) noexcept {
    if (owner && !IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    SMessageBoxRequest request;
    request.owner = owner;
    request.text = Impl::Utf16ToUtf8(Impl::ViewOf(text));
    request.caption = Impl::Utf16ToUtf8(Impl::ViewOf(caption));
    request.type = type;
    Impl::CModalOwner modal(owner);
    if (!Impl::RunWhileRequestOpen(owner))
        return IDCANCEL; // the owner went while the box was open
    return Impl::CurrentUserAgent().AnswerMessageBox(request);
}

BOOL MessageBeep(UINT type) noexcept {
    Impl::CurrentUserAgent().Beep(type);
    return TRUE;
}

int MulDiv(int number, int numerator, int denominator) noexcept {
    if (denominator == 0)
        return -1;
    long long product = static_cast<long long>(number) * numerator;
    const long long half = std::llabs(static_cast<long long>(denominator)) / 2;
    product += product < 0 ? -half : half; // away from zero once divided
    const long long result = product / denominator;
    if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(result);
}

DWORD GetVersion() noexcept {
    return 10; // major 10 in the low byte, minor 0 in the next
}

BOOL GetVersionExA(OSVERSIONINFOA* info) noexcept {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->dwMajorVersion = 10;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 19045;
    info->dwPlatformId = 2; // the NT family
    std::memset(info->szCSDVersion, 0, sizeof(info->szCSDVersion));
    return TRUE;
}

} // namespace Tovik::Platform::Win
