/*
 * Runs the system's folder browser and colour dialog and hands their results back as a new[] path
 * or as RGB bytes. Each dialog is helped by a callback: BrowseCallback selects the initial folder
 * once the browser is up, and ColorHook reports colours while the user is still choosing. The hook
 * reaches its receiver through file-level variables that CColorDialog::Show sets before the dialog
 * and clears after it, so one colour dialog can run at a time.
 */
#include "gui/dialogs/FolderColorDialogs.h"

#include "core/files/Path.h"
#include "gui/windows/DpiConversion.h"
#include "win/Clipboard.h"
#include "win/Dialogs.h"
#include "win/Dpi.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Ole.h"

#include <cstring>
#include <vector>

namespace Tovik::GUI::Dialogs {

namespace Win = Platform::Win;

namespace {

// Opens the browser on the initial folder, which arrives as the callback's data.
int BrowseCallback(Win::HWND browser, Win::UINT message, Win::LPARAM, Win::LPARAM data) {
    // The selection can be set only once the browser has initialised. The 1 says that the data is
    // a path string rather than an item list; data is 0 when no initial folder was set.
    if (message == Win::BFFM_INITIALIZED && data != 0)
        Win::SendMessageW(browser, Win::BFFM_SETSELECTIONA, 1, data);
    return 0;
}

// Restores the thread's DPI awareness when it leaves scope.
class CDpiAwarenessScope {
public:
    explicit CDpiAwarenessScope(Win::DPI_AWARENESS_CONTEXT context)
        : m_previous(SwapThreadDpiAwarenessContext(static_cast<DpiAwarenessContext>(context))) {}
    ~CDpiAwarenessScope() {
        if (m_previous != nullptr)
            SwapThreadDpiAwarenessContext(m_previous);
    }
    CDpiAwarenessScope(const CDpiAwarenessScope&) = delete;
    CDpiAwarenessScope& operator=(const CDpiAwarenessScope&) = delete;

private:
    DpiAwarenessContext m_previous;
};

// The running colour dialog's callback and the last colour reported to it.
IColorDialogCallback* g_runningCallback = nullptr;
// Starts as the initial colour, so the hook stays silent until the selection really differs.
Win::COLORREF g_lastReported = 0;

// Red is the lowest byte of a COLORREF: 0x00336699 is reported as 0x99, 0x66, 0x33. The array
// lives only for the call, so a receiver has to copy what it wants to keep.
void Report(IColorDialogCallback& callback, Win::COLORREF color) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(color & 0xFF),
                                  static_cast<unsigned char>((color >> 8) & 0xFF),
                                  static_cast<unsigned char>((color >> 16) & 0xFF)};
    callback.OnColorSelected(rgb);
}

// Notifications from the dialog's controls arrive as WM_COMMAND, many without a new colour, hence
// the comparison. Returning 0 leaves the message to the dialog's own handling.
std::uintptr_t ColorHook(Win::HWND dialog, Win::UINT message, Win::WPARAM, Win::LPARAM) {
    if (message == Win::WM_COMMAND && g_runningCallback != nullptr) {
        const Win::COLORREF current = Win::GetChooseColorSelection(dialog);
        if (current != g_lastReported) {
            g_lastReported = current;
            Report(*g_runningCallback, current);
        }
    }
    return 0;
}

} // namespace

void CFolderSelectDialog::SetInitialFolder(const char* path) {
    if (path == nullptr) {
        m_initialFolder = "";
        return;
    }
    System::CPath normalised(path);
    normalised.Normalize();
    m_initialFolder = normalised.GetString();
}

bool CFolderSelectDialog::Show(Win::HWND owner, char*& path) {
    path = nullptr;
    // The new dialog style needs COM initialised on this thread. No return lies between here and
    // CoUninitialize.
    Win::CoInitialize(nullptr);
    // Both buffers hold any path the system answers.
    std::vector<char> displayName(Win::kMaxPathUtf8, '\0');
    Win::BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pszDisplayName = displayName.data();
    if (m_titleSet)
        info.lpszTitle = m_title;
    info.ulFlags = Win::BIF_RETURNONLYFSDIRS | Win::BIF_NEWDIALOGSTYLE;
    info.lpfn = &BrowseCallback;
    if (!m_initialFolder.IsEmpty())
        info.lParam = reinterpret_cast<Win::LPARAM>(static_cast<const char*>(m_initialFolder));

    Win::PIDLIST_ABSOLUTE list = nullptr;
    {
        // The inner block restores the thread's awareness as soon as the browser closes, before
        // the result is converted.
        CDpiAwarenessScope unaware(Win::DPI_AWARENESS_CONTEXT_UNAWARE);
        list = Win::SHBrowseForFolderA(&info);
    }
    if (list != nullptr) {
        std::vector<char> folder(Win::kMaxPathUtf8, '\0');
        // An item without a file system path makes this fail; path then stays null and Show
        // answers false, as it does on cancel.
        const Win::BOOL found = Win::SHGetPathFromIDListA(list, folder.data());
        // The item list belongs to the caller, so it is freed whether or not a path was found.
        Win::CoTaskMemFree(list);
        if (found == 1) {
            const std::size_t length = std::strlen(folder.data());
            path = new char[length + 1];
            std::memcpy(path, folder.data(), length + 1);
        }
    }
    Win::CoUninitialize();
    return path != nullptr;
}

// Null switches the initial colour off; the old bytes stay but are no longer read.
void CColorDialog::SetInitialColor(const unsigned char* rgb) {
    m_initialColorSet = rgb != nullptr;
    if (rgb != nullptr)
        std::memcpy(m_initialColor, rgb, 3);
}

bool CColorDialog::Show(Win::HWND owner, IColorDialogCallback& callback) {
    // Packs the bytes the opposite way to Report: 0x99, 0x66, 0x33 becomes 0x00336699.
    const Win::COLORREF initial =
        m_initialColorSet
            ? static_cast<Win::COLORREF>(m_initialColor[0] | (m_initialColor[1] << 8) |
                                         (m_initialColor[2] << 16))
            : 0;
    // The dialog needs room for 16 custom colours. The array is local, so each Show starts with
    // all of them black and drops what the user defined.
    Win::COLORREF customColors[16] = {};
    Win::CHOOSECOLORA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.rgbResult = initial;
    request.lpCustColors = customColors;
    request.Flags = Win::CC_FULLOPEN | Win::CC_ENABLEHOOK | Win::CC_ANYCOLOR;
    if (m_initialColorSet)
        request.Flags |= Win::CC_RGBINIT;
    request.lpfnHook = &ColorHook;

    g_lastReported = initial;
    g_runningCallback = &callback;
    Win::BOOL confirmed = 0;
    {
        CDpiAwarenessScope perMonitor(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        confirmed = Win::ChooseColorA(&request);
    }
    // Cleared at once, so the hook can no longer reach a callback that may not outlive this call.
    g_runningCallback = nullptr;

    if (confirmed) {
        // Reported even if the hook has already sent the same colour, so a confirmed choice always
        // arrives last.
        Report(callback, request.rgbResult);
        return true;
    }
    // On cancel the initial colour is sent again, so that a receiver that followed the live
    // reports returns to it.
    if (m_initialColorSet)
        Report(callback, initial);
    return false;
}

} // namespace Tovik::GUI::Dialogs
