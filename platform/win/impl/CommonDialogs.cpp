// The file, folder and colour dialogs, answered by the user agent.
#include "win/Clipboard.h"
#include "win/Dialogs.h"
#include "win/Errors.h"
#include "win/Messages.h"
#include "win/Window.h"
#include "win/impl/DialogManager.h"
#include "win/impl/GlobalMemory.h"
#include "win/impl/UserAgentCall.h"

#include <cstring>

namespace Tovik::Platform::Win {

namespace {

using namespace Impl;

// Answers the file, folder and colour dialogs by packing the caller's structure into a request for
// the current user agent and writing its answer back. The folder and colour dialogs also create a
// hidden window, which gives the caller's callback something to talk to and holds the current
// selection. That callback may destroy the window, so it is tested again after each step that can
// run other code. This per-thread value carries the outcome of the last file or colour dialog to
// CommDlgExtendedError; the folder dialog leaves it alone.
thread_local DWORD t_dialogError = 0;

// Records the code and returns FALSE, so a check can leave in one statement. Code 0 means the
// dialog ended without a choice and without an error.
BOOL Fail(DWORD error) {
    t_dialogError = error;
    return FALSE;
}

// A filter block never reads past its memory block, when it lies in one, nor past this.
constexpr std::size_t kMaxFilterBytes = 64 * 1024;

// Reads strings up to the first empty one and pairs them: "Text", "*.txt" and the closing NUL give
// one filter. A label without a pattern is dropped, and so is a string cut off by the limit.
std::vector<SFileFilter> ParseFilters(const char* block) {
    std::vector<SFileFilter> filters;
    if (!block)
        return filters;
    std::vector<std::uint8_t> bounded;
    std::size_t limit = kMaxFilterBytes;
    // Only the size of this copy is used, to tighten the limit; the characters are still read from
    // the block.
    if (CopyGlobalBytesFrom(block, bounded))
        limit = std::min(limit, bounded.size());
    std::vector<std::string> strings;
    std::string current;
    for (std::size_t i = 0; i < limit; ++i) {
        const char c = block[i];
        if (c) {
            current += c;
            continue;
        }
        if (current.empty())
            break; // the double NUL
        strings.push_back(std::move(current));
        current.clear();
    }
    for (std::size_t i = 0; i + 1 < strings.size(); i += 2)
        filters.push_back({strings[i], strings[i + 1]});
    return filters;
}

// Null gives an empty string, and text with no terminator within maxBytes is cut there.
std::string BoundedString(const char* text, std::size_t maxBytes) {
    return text ? std::string(text, strnlen(text, maxBytes)) : std::string();
}

// Both kinds of slash count. "/tmp/a.txt" gives 5, a path without a slash gives 0, and one that
// ends in a slash gives its length, which means an empty name.
std::size_t NameOffset(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

// Copies text and its terminator; false (nothing written) when it does not fit size bytes.
bool CopyWhole(const std::string& text, char* buffer, std::size_t size) {
    if (text.size() + 1 > size)
        return false;
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

BOOL RunFileDialog(OPENFILENAMEA* request, bool save) {
    // The structure may come without its reserved fields, so nothing below may depend on them.
    if (!request || (request->lStructSize != sizeof(OPENFILENAMEA) &&
                     request->lStructSize != kOpenFileNameSizeWithoutReserved))
        return Fail(CDERR_STRUCTSIZE);
    if (request->hwndOwner && !IsWindow(request->hwndOwner))
        return Fail(CDERR_DIALOGFAILURE);
    // This buffer carries the suggested name in and the chosen path out, so the dialog cannot work
    // without it.
    if (!request->lpstrFile || request->nMaxFile == 0)
        return Fail(CDERR_INITIALIZATION);
    SFileRequest asked;
    asked.save = save;
    asked.owner = request->hwndOwner;
    asked.filters = ParseFilters(request->lpstrFilter);
    asked.filterIndex = request->nFilterIndex;
    asked.initialFolder = BoundedString(request->lpstrInitialDir, kMaxFilterBytes);
    asked.initialFile = BoundedString(request->lpstrFile, request->nMaxFile);
    asked.title = BoundedString(request->lpstrTitle, kMaxFilterBytes);
    asked.defaultExtension = BoundedString(request->lpstrDefExt, kMaxFilterBytes);
    asked.flags = request->Flags;

    SFileAnswer answer;
    {
        // The inner block ends the modal state as soon as the agent has answered, before the
        // result is checked or written.
        CModalOwner modal(request->hwndOwner);
        // If this returns false the answer keeps its defaults, and with no path the call fails
        // below.
        if (RunWhileRequestOpen(request->hwndOwner))
            answer = CurrentUserAgent().ChooseFile(asked);
    }
    if (!answer.path)
        return Fail(answer.error);
    std::string path = *answer.path;
    const std::size_t nameAt = NameOffset(path);
    // The search for a dot starts at the name, so one in a folder does not count: "/a.b/report"
    // with the extension "txt" becomes "/a.b/report.txt".
    if (save && !asked.defaultExtension.empty() && path.size() > nameAt &&
        path.find('.', nameAt) == std::string::npos)
        path += "." + asked.defaultExtension;
    const std::string name = path.substr(nameAt);
    const bool wantsTitle = request->lpstrFileTitle && request->nMaxFileTitle > 0;
    // Both sizes are tested before either buffer is written, so a failure leaves the caller's text
    // as it was. It also means the copies below cannot fail. The added extension is included in
    // the length.
    if (path.size() + 1 > request->nMaxFile ||
        (wantsTitle && name.size() + 1 > request->nMaxFileTitle))
        return Fail(FNERR_BUFFERTOOSMALL);
    CopyWhole(path, request->lpstrFile, request->nMaxFile);
    if (wantsTitle)
        CopyWhole(name, request->lpstrFileTitle, request->nMaxFileTitle);
    const std::size_t dot = path.find('.', nameAt);
    request->nFileOffset = static_cast<WORD>(std::min<std::size_t>(nameAt, 0xFFFF));
    // For "/tmp/a.txt" the name starts at 5 and the extension at 7. Without a dot this is the
    // position of the terminator. Both offsets are capped because the fields hold 16 bits.
    request->nFileExtension = static_cast<WORD>(
        std::min<std::size_t>(dot == std::string::npos ? path.size() : dot + 1, 0xFFFF));
    t_dialogError = 0;
    return TRUE;
}

// An item list made here: a marker, then the UTF-8 path and its terminator.
constexpr char kItemListMarker[4] = {'T', 'v', 'k', 'P'};

// Handles the one message a browse callback uses to set the selection. A nonzero wParam means
// lParam is a path; zero means it is an item list, which must start with the marker. The selection
// is stored on the window for SHBrowseForFolderA to read.
LONG_PTR BrowserProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != BFFM_SETSELECTIONA || !lParam)
        return 0;
    const char* path = reinterpret_cast<const char*>(lParam);
    if (!wParam) { // an item list
        const auto* bytes = reinterpret_cast<const char*>(lParam);
        if (std::memcmp(bytes, kItemListMarker, sizeof(kItemListMarker)) != 0)
            return 0;
        path = bytes + sizeof(kItemListMarker);
    }
    SetDialogSelection(hwnd, BoundedString(path, kMaxPathUtf8));
    return 1;
}

// Lets the agent report a colour while its chooser is still open, so that the caller's hook can
// follow the choice live.
class CColorPreview final : public IColorPreview {
public:
    CColorPreview(HWND dialog, LPCCHOOKPROC hook)
        : m_dialog(dialog)
        , m_hook(hook) {}
    void Select(COLORREF color) override {
        if (!IsWindow(m_dialog))
            return; // the hook closed the dialog
        // Stored before the hook runs, so that the hook finds the new colour on the dialog.
        SetDialogColor(m_dialog, color);
        if (m_hook)
            m_hook(m_dialog, WM_COMMAND, 0, 0);
    }

private:
    HWND m_dialog;
    LPCCHOOKPROC m_hook;
};

} // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* request) noexcept {
    return RunFileDialog(request, false);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* request) noexcept {
    return RunFileDialog(request, true);
}

DWORD CommDlgExtendedError() noexcept {
    return t_dialogError;
}

PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* info) noexcept {
    if (!info || (info->hwndOwner && !IsWindow(info->hwndOwner)))
        return nullptr;
    SFolderAnswer answer;
    {
        CModalOwner modal(info->hwndOwner);
        HWND browser = CreateHiddenDialog(info->hwndOwner, &BrowserProc);
        if (!browser)
            return nullptr;
        // Runs before the request is built, so a selection that the callback sets through
        // BrowserProc becomes the initial selection.
        if (info->lpfn)
            info->lpfn(browser, BFFM_INITIALIZED, 0, info->lParam);
        // The window is tested twice because the callback may have destroyed it, and it may also
        // go away during RunWhileRequestOpen.
        if (IsWindow(browser) && RunWhileRequestOpen(info->hwndOwner) && IsWindow(browser)) {
            SFolderRequest asked;
            asked.owner = info->hwndOwner;
            asked.title = BoundedString(info->lpszTitle, kMaxFilterBytes);
            asked.flags = info->ulFlags;
            asked.initialSelection = DialogSelection(browser);
            answer = CurrentUserAgent().ChooseFolder(asked);
        }
        if (IsWindow(browser))
            DestroyWindow(browser);
    }
    // The terminator is counted here, which matches the longest path SHGetPathFromIDListA will
    // accept back.
    if (!answer.path || answer.path->size() + 1 > kMaxPathUtf8)
        return nullptr;
    const std::string& path = *answer.path;
    if (info->pszDisplayName)
        CopyWhole(path.substr(NameOffset(path)), info->pszDisplayName, kMaxPathUtf8);
    // For "/tmp" this is 4 marker bytes, 4 characters and the terminator, 9 in all.
    const std::size_t bytes = sizeof(kItemListMarker) + path.size() + 1;
    // Reallocating from null allocates a new block, which the caller owns and releases with
    // CoTaskMemFree.
    auto* list = static_cast<char*>(CoTaskMemRealloc(nullptr, bytes));
    if (!list)
        return nullptr;
    std::memcpy(list, kItemListMarker, sizeof(kItemListMarker));
    CopyWhole(path, list + sizeof(kItemListMarker), path.size() + 1);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(list);
}

BOOL SHGetPathFromIDListA(const ITEMIDLIST* list, char* path) noexcept {
    if (!list || !path)
        return FALSE;
    const auto* bytes = reinterpret_cast<const char*>(list);
    if (std::memcmp(bytes, kItemListMarker, sizeof(kItemListMarker)) != 0)
        return FALSE;
    const char* stored = bytes + sizeof(kItemListMarker);
    const std::size_t length = strnlen(stored, kMaxPathUtf8);
    // strnlen returns the maximum when it finds no terminator, so this refuses unterminated and
    // overlong paths alike. The caller's buffer must have room for up to kMaxPathUtf8 bytes.
    if (length >= kMaxPathUtf8)
        return FALSE;
    std::memcpy(path, stored, length + 1);
    return TRUE;
}

BOOL ChooseColorA(CHOOSECOLORA* request) noexcept {
    if (!request || request->lStructSize != sizeof(CHOOSECOLORA))
        return Fail(CDERR_STRUCTSIZE);
    if (request->hwndOwner && !IsWindow(request->hwndOwner))
        return Fail(CDERR_DIALOGFAILURE);
    // A hook pointer without the flag is ignored, since callers may leave that field unset.
    const LPCCHOOKPROC hook = (request->Flags & CC_ENABLEHOOK) ? request->lpfnHook : nullptr;
    SColorAnswer answer;
    bool closedByHook = false;
    {
        CModalOwner modal(request->hwndOwner);
        HWND dialog = CreateHiddenDialog(request->hwndOwner, nullptr);
        if (!dialog)
            return Fail(CDERR_DIALOGFAILURE);
        SColorRequest asked;
        asked.owner = request->hwndOwner;
        // Without CC_RGBINIT the choice starts from black. The value is taken before the hook
        // runs, so a change the hook makes to rgbResult does not reach the request.
        asked.initial = (request->Flags & CC_RGBINIT) ? request->rgbResult : 0;
        asked.flags = request->Flags;
        SetDialogColor(dialog, asked.initial);
        if (hook)
            hook(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(request));
        if (IsWindow(dialog) && RunWhileRequestOpen(request->hwndOwner) && IsWindow(dialog)) {
            CColorPreview preview(dialog, hook);
            answer = CurrentUserAgent().ChooseColor(asked, preview);
        }
        // Noted before the window is destroyed here, since afterwards the two cases would look the
        // same.
        closedByHook = !IsWindow(dialog);
        if (!closedByHook)
            DestroyWindow(dialog);
    }
    // A dialog closed by the hook counts as cancelled even if the agent returned a colour, and the
    // caller's rgbResult is not written.
    if (closedByHook || !answer.color)
        return Fail(0);
    request->rgbResult = *answer.color;
    t_dialogError = 0;
    return TRUE;
}

} // namespace Tovik::Platform::Win
