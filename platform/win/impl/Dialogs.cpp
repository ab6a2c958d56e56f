// The dialog manager: the "#32770" class, dialogs made from templates, keyboard navigation.
#include "win/Dialogs.h"

#include "win/Dpi.h"
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/DialogManager.h"
#include "win/impl/DialogTemplate.h"
#include "win/impl/Font.h"
#include "win/impl/GlobalMemory.h"
#include "win/impl/Internal.h"
#include "win/impl/Text.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace Tovik::Platform::Win {

namespace {

using namespace Impl;

// Builds dialog windows from templates and runs them: DialogClassProc offers messages to the
// dialog's own procedure and supplies the defaults, while IsDialogMessageA turns Tab, Enter and
// Escape into focus moves and commands. What a dialog needs beyond its window is kept in a table
// by window handle, guarded by its own mutex and reached mostly through WithState. Creation goes
// in a fixed order: the window, its state, the controls, the default button, WM_INITDIALOG, then
// focus and showing. WM_NCDESTROY removes the state and deletes the template's font.
struct SDialogState {
    DLGPROC proc = nullptr;
    // The font in use, which WM_SETFONT may replace. It is kept apart from ownedFont so that a
    // font handed in by the program is never deleted here.
    HFONT font = nullptr;
    HFONT ownedFont = nullptr; // made from the template: deleted with the dialog
    int defaultId = 0;         // the default push button's id when it was made (0: none)
    COLORREF color = 0;
    std::string selection;
};

// Dialog state by window; an entry goes at WM_NCDESTROY.
class CDialogs {
public:
    // Guards states. Hold it for short table work only, not while calling a dialog procedure or
    // sending a message, as either may come back here.
    std::mutex mutex;
    std::unordered_map<HWND, SDialogState> states;
};

CDialogs& Dialogs() {
    static CDialogs* const dialogs = new CDialogs; // dialogs may outlive static destruction
    return *dialogs;
}

// Runs use on the dialog's state under the lock and returns its result, or nullopt when the window
// has no entry. The callback must not send messages or call WithState again, since the mutex isn't
// recursive. It must also return a value, which is why some callbacks end with return 0.
template <typename F>
auto WithState(HWND dialog, F&& use)
    -> std::optional<decltype(use(std::declval<SDialogState&>()))> {
    CDialogs& dialogs = Dialogs();
    std::lock_guard lock(dialogs.mutex);
    auto it = dialogs.states.find(dialog);
    if (it == dialogs.states.end())
        return std::nullopt;
    return use(it->second);
}

// The direct children of a dialog in tab order (the order they were made in).
std::vector<HWND> ChildrenInTabOrder(HWND dialog) {
    std::vector<HWND> children;
    // Starts at the bottom of the z-order and walks up. The handles are collected first, so
    // callers can send messages to the children without walking a list that changes under them.
    HWND child = GetWindow(GetWindow(dialog, GW_CHILD), GW_HWNDLAST);
    for (; child; child = GetWindow(child, GW_HWNDPREV))
        children.push_back(child);
    return children;
}

// Looks at the window's own style bits only, so a control in a dialog that is still hidden already
// counts.
bool IsTabStop(HWND hwnd) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Asks each child by message, so any control that answers as a default push button is found. The
// first in tab order wins.
HWND DefaultButton(HWND dialog) {
    for (HWND child : ChildrenInTabOrder(dialog)) {
        if (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
            return child;
    }
    return nullptr;
}

LRESULT DialogClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure is copied out and called without the lock, as it may well call back into this
    // code. Messages sent while the window is being created find no entry yet, so the procedure
    // doesn't see them.
    const DLGPROC proc =
        WithState(hwnd, [](SDialogState& state) { return state.proc; }).value_or(nullptr);
    if (proc && message != WM_NCDESTROY) {
        // A nonzero answer ends the message and becomes its result. Zero passes it on to the
        // defaults below.
        if (const LONG_PTR handled = proc(hwnd, message, wParam, lParam))
            return handled;
    }
    switch (message) {
    case WM_CLOSE:
        // Closing doesn't destroy the dialog. It is posted as a Cancel command, and the dialog's
        // procedure decides what happens.
        PostMessageW(hwnd, WM_COMMAND, MakeWParam(IDCANCEL, 0),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_ERASEBKGND: {
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        // Tells the sender that the background is done, so BeginPaint needn't report an erase.
        return 1;
    }
    case DM_GETDEFID: {
        // The id remembered at creation comes first, because the default look wanders with the
        // focus and a search by look could find another button. The search serves dialogs with no
        // remembered id.
        int id = WithState(hwnd, [](SDialogState& state) { return state.defaultId; }).value_or(0);
        if (!id) {
            if (HWND button = DefaultButton(hwnd))
                id = GetDlgCtrlID(button);
        }
        // The id goes in the low word and DC_HASDEFID in the high word. Callers test the high
        // word, since 0 means there is no default button.
        return id ? static_cast<LRESULT>(MakeWParam(static_cast<WORD>(id), DC_HASDEFID)) : 0;
    }
    case WM_SETFONT:
        WithState(hwnd, [&](SDialogState& state) {
            state.font = reinterpret_cast<HFONT>(wParam);
            return 0;
        });
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(
            WithState(hwnd, [](SDialogState& state) { return state.font; }).value_or(nullptr));
    case WM_NCDESTROY: {
        // Called here and not above, so a nonzero answer can't skip the cleanup. The state is
        // still in the table during this call and can be read by the procedure.
        if (proc)
            proc(hwnd, message, wParam, lParam);
        HFONT owned = nullptr;
        {
            CDialogs& dialogs = Dialogs();
            std::lock_guard lock(dialogs.mutex);
            auto it = dialogs.states.find(hwnd);
            if (it != dialogs.states.end()) {
                // The font is only noted under the lock and deleted after it, which keeps the
                // dialog mutex from being held during a GDI call.
                owned = it->second.ownedFont;
                dialogs.states.erase(it);
            }
        }
        if (owned)
            DeleteObject(owned);
        break;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Adds the class straight to the desktop's list, once per process. It must run before a window of
// this class is created.
void EnsureDialogClass() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        auto record = std::make_shared<CClassRecord>();
        record->name = kDialogClassName;
        record->atom = AddAtomLocked(kDialogClassName);
        record->style = CS_DBLCLKS;
        record->proc = &DialogClassProc;
        record->system = true;
        desktop.classes.push_back(std::move(record));
    });
}

// The ordinals under which templates name the standard controls. Null for others, which makes
// MakeControls fail.
const char16_t* ClassOfOrdinal(WORD ordinal) {
    switch (ordinal) {
    case 0x80:
        return u"Button";
    case 0x81:
        return u"Edit";
    case 0x82:
        return u"Static";
    case 0x83:
        return u"ListBox";
    case 0x84:
        return u"ScrollBar";
    case 0x85:
        return u"ComboBox";
    default:
        return nullptr;
    }
}

void AddState(HWND dialog, SDialogState state) {
    CDialogs& dialogs = Dialogs();
    std::lock_guard lock(dialogs.mutex);
    dialogs.states[dialog] = std::move(state);
}

HFONT MakeTemplateFont(const SDialogTemplate& dialog) {
    LOGFONTW font{};
    // Points to pixels at 96 per inch: 8 points give 10.67, rounded to 11. The minus sign asks for
    // a character height of 11 rather than a cell height.
    font.lfHeight = -MulDiv(dialog.pointSize, 96, 72);
    font.lfWeight = FW_NORMAL;
    CopyToBuffer(dialog.fontName, font.lfFaceName, LF_FACESIZE);
    return CreateFontIndirectW(&font);
}

// Makes the controls; false when one cannot be made.
bool MakeControls(HWND dialog, const SDialogTemplate& parsed, HINSTANCE instance, LONG baseUnits,
                  HFONT font) {
    // The low word is the average character width and the high word the height. Templates measure
    // in quarters of the one and eighths of the other: with units 6 and 13, a 50 x 14 control
    // becomes 75 x 23 pixels.
    const int baseX = LoWord(static_cast<DWORD>(baseUnits));
    const int baseY = HiWord(static_cast<DWORD>(baseUnits));
    for (const SDialogItemTemplate& item : parsed.items) {
        const char16_t* className = item.windowClass.ordinal
                                        ? ClassOfOrdinal(item.windowClass.ordinal)
                                        : item.windowClass.name.c_str();
        // Covers an ordinal without a known class as well as an item that names no class at all.
        if (!className || !*className) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return false;
        }
        // Points into the parsed template, size word included, so a control must copy what it
        // wants to keep beyond its creation.
        void* creationData = item.creationData.empty()
                                 ? nullptr
                                 : const_cast<std::uint8_t*>(item.creationData.data());
        HWND control = CreateWindowExW(
            item.exStyle, className, item.text.ordinal ? u"" : item.text.name.c_str(),
            item.style | WS_CHILD, MulDiv(item.x, baseX, 4), MulDiv(item.y, baseY, 8),
            MulDiv(item.cx, baseX, 4), MulDiv(item.cy, baseY, 8), dialog,
            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(item.id)), instance, creationData);
        // Controls already made are left in place; the caller destroys the dialog and they go with
        // it.
        if (!control)
            return false;
        // The controls only use the font. It belongs to the dialog's state and is deleted when the
        // dialog goes.
        if (font)
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    return true;
}

// As the focus moves, a focused push button looks like the default one; once the focus leaves the
// push buttons, the dialog's default button looks so again.
void MoveDefaultLook(HWND dialog, HWND focus) {
    const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, 0, 0);
    HWND wanted = nullptr;
    // Either code means a push button has the focus, so that button itself should look like the
    // default.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        wanted = focus;
    } else {
        const auto answer = static_cast<DWORD>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
        if (HiWord(answer) == DC_HASDEFID)
            wanted = GetDlgItem(dialog, LoWord(answer));
    }
    // The look is taken from other buttons before it is given out below, so two buttons don't end
    // up with it.
    for (HWND child : ChildrenInTabOrder(dialog)) {
        const LRESULT childCode = SendMessageW(child, WM_GETDLGCODE, 0, 0);
        if ((childCode & DLGC_DEFPUSHBUTTON) && child != wanted)
            SendMessageW(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    // Asked anew, so a button that already has the look isn't restyled and a control that isn't a
    // push button is left alone.
    if (wanted && (SendMessageW(wanted, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
        SendMessageW(wanted, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

// Moves the focus to the next (or previous) tab stop of the dialog after the focus control.
void MoveTabFocus(HWND dialog, HWND from, bool backwards) {
    std::vector<HWND> stops;
    for (HWND child : ChildrenInTabOrder(dialog)) {
        if (IsTabStop(child))
            stops.push_back(child);
    }
    if (stops.empty())
        return;
    HWND control = from;
    // The focus may be in a window inside a control, such as an edit field within a combo box.
    // Climb to the direct child, because only those are in the list.
    while (control && GetParent(control) != dialog)
        control = GetParent(control);
    auto at = std::find(stops.begin(), stops.end(), control);
    std::size_t next = 0;
    // When the focus is on no tab stop, going forwards starts at the first and going backwards at
    // the last.
    if (at == stops.end())
        next = backwards ? stops.size() - 1 : 0;
    else if (backwards)
        next = (static_cast<std::size_t>(at - stops.begin()) + stops.size() - 1) % stops.size();
    else
        next = (static_cast<std::size_t>(at - stops.begin()) + 1) % stops.size();
    SetFocus(stops[next]);
    MoveDefaultLook(dialog, stops[next]);
}

// Sends the command as if the control had been clicked. It goes out even when the dialog has no
// control with this id; the handle is then null.
void SendCommand(HWND dialog, int id) {
    SendMessageW(dialog, WM_COMMAND, MakeWParam(static_cast<WORD>(id), 0),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

} // namespace

namespace Impl {

HWND CreateHiddenDialog(HWND owner, DLGPROC proc) {
    EnsureDialogClass();
    HWND dialog =
        CreateWindowExW(0, u"#32770", u"", WS_POPUP, 0, 0, 0, 0, owner, nullptr, nullptr, nullptr);
    if (dialog) {
        SDialogState state;
        state.proc = proc;
        // The state is added once the window exists, so the procedure starts with messages after
        // creation. No WM_INITDIALOG is sent on this path.
        AddState(dialog, std::move(state));
    }
    return dialog;
}

void SetDialogColor(HWND dialog, COLORREF color) {
    WithState(dialog, [&](SDialogState& state) { return state.color = color; });
}

void SetDialogSelection(HWND dialog, std::string selection) {
    WithState(dialog, [&](SDialogState& state) {
        state.selection = std::move(selection);
        return 0;
    });
}

std::string DialogSelection(HWND dialog) {
    return WithState(dialog, [](SDialogState& state) { return state.selection; }).value_or("");
}

} // namespace Impl

// Gives 0 for a window without dialog state, which can't be told from black.
COLORREF GetChooseColorSelection(HWND dialog) noexcept {
    return WithState(dialog, [](SDialogState& state) { return state.color; }).value_or(0);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM param) noexcept {
    std::vector<std::uint8_t> bytes;
    // Parsing runs on a copy whose length is known, and that length is the bound for each read.
    if (!dialogTemplate || !CopyGlobalBytesFrom(dialogTemplate, bytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The original address is passed along because the padding between items was laid out for it;
    // the copy may lie at a different alignment.
    const std::optional<SDialogTemplate> parsed = ParseDialogTemplate(
        bytes.data(), bytes.size(), reinterpret_cast<std::uintptr_t>(dialogTemplate));
    if (!parsed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    EnsureDialogClass();
    HFONT font = parsed->hasFont ? MakeTemplateFont(*parsed) : nullptr;
    // The template's units follow its own font, so that the controls fit its text. Without a font
    // the system's units apply.
    const LONG baseUnits = font ? DialogBaseUnitsOf(font) : GetDialogBaseUnits();
    const int baseX = LoWord(static_cast<DWORD>(baseUnits));
    const int baseY = HiWord(static_cast<DWORD>(baseUnits));

    DWORD exStyle = parsed->exStyle;
    if (parsed->style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    // The dialog is made hidden even if the template says visible, so it appears only when its
    // controls exist and WM_INITDIALOG has run.
    const DWORD style = parsed->style & ~WS_VISIBLE;
    RECT rect{0, 0, MulDiv(parsed->cx, baseX, 4), MulDiv(parsed->cy, baseY, 8)};
    // The template gives the size of the client area. This grows the rectangle by the frame, which
    // usually makes left and top negative.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    POINT origin{MulDiv(parsed->x, baseX, 4), MulDiv(parsed->y, baseY, 8)};
    if (owner && !(style & WS_CHILD))
        ClientToScreen(owner, &origin); // a popup's position counts from its owner's client area
    if (parsed->style & DS_CENTER) {
        origin.x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
        origin.y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    } else {
        // Shifts the window so that its client corner, not its frame, lands on the template's
        // position. With origin (100, 50) and a frame reaching to (-3, -26), the window goes to
        // (97, 24).
        origin.x += rect.left;
        origin.y += rect.top;
    }
    const char16_t* className = u"#32770";
    if (parsed->windowClass.ordinal) {
        className = MakeIntAtomW(parsed->windowClass.ordinal);
    } else if (!parsed->windowClass.name.empty()) {
        className = parsed->windowClass.name.c_str();
    }
    HWND dialog = CreateWindowExW(exStyle, className, parsed->caption.c_str(), style, origin.x,
                                  origin.y, rect.right - rect.left, rect.bottom - rect.top, owner,
                                  nullptr, instance, nullptr);
    // No state owns the font yet, so it has to be deleted here. Once AddState has run, that is
    // left to WM_NCDESTROY.
    if (!dialog) {
        if (font)
            DeleteObject(font);
        return nullptr;
    }
    SDialogState state;
    state.proc = dialogProc;
    state.font = font;
    state.ownedFont = font;
    AddState(dialog, std::move(state));
    if (font)
        SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!MakeControls(dialog, *parsed, instance, baseUnits, font)) {
        // Destroying the window may change the last error, so the reason for the failure is saved
        // and put back.
        const DWORD error = GetLastError();
        DestroyWindow(dialog);
        SetLastError(error);
        return nullptr;
    }
    // Remembered before any focus change can restyle the buttons; DM_GETDEFID answers with it from
    // then on.
    if (HWND button = DefaultButton(dialog)) {
        const int id = GetDlgCtrlID(button);
        WithState(dialog, [id](SDialogState& kept) { return kept.defaultId = id; });
    }
    HWND first = nullptr;
    for (HWND child : ChildrenInTabOrder(dialog)) {
        if (IsTabStop(child)) {
            first = child;
            break;
        }
    }
    // The procedure gets the first tab stop in wParam. A nonzero answer lets the focus go there,
    // and zero means it has set the focus itself.
    const LRESULT setFocus =
        SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    if (!IsWindow(dialog))
        return nullptr; // its procedure destroyed it
    if (setFocus && first)
        SetFocus(first);
    // Reads the template's style, since the bit was taken out of the one used for creation.
    if (parsed->style & WS_VISIBLE)
        ShowWindow(dialog, SW_SHOWNORMAL);
    return dialog;
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner,
                                DLGPROC dialogProc, LPARAM param) noexcept {
    // Template strings are UTF-16 in both forms, so there is nothing to convert.
    return CreateDialogIndirectParamW(instance, dialogTemplate, owner, dialogProc, param);
}

BOOL IsDialogMessageA(HWND dialog, MSG* msg) noexcept {
    // FALSE leaves the message to the caller. After TRUE it has been dealt with, and the caller
    // must not dispatch it a second time.
    if (!msg || !IsWindow(dialog) || !msg->hwnd ||
        (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)))
        return FALSE;
    const bool key = msg->message == WM_KEYDOWN || msg->message == WM_CHAR;
    // The control is shown the very key in question, so its answer can differ from one key to the
    // next.
    const LRESULT code =
        key ? SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg))
            : 0;
    if (key && !(code & DLGC_WANTALLKEYS)) {
        const bool wantsTab = code & DLGC_WANTTAB;
        if (msg->message == WM_KEYDOWN) {
            switch (msg->wParam) {
            case VK_TAB:
                // Leaves the switch, so the Tab key reaches the control by way of the normal
                // dispatch below.
                if (wantsTab)
                    break;
                // A negative state means Shift is held down, which reverses the direction.
                MoveTabFocus(dialog, msg->hwnd, GetKeyState(VK_SHIFT) < 0);
                return TRUE;
            case VK_RETURN: {
                // A focused push button is the default one; else the dialog's default, else IDOK.
                if (code & DLGC_DEFPUSHBUTTON) {
                    SendCommand(dialog, GetDlgCtrlID(msg->hwnd));
                    return TRUE;
                }
                const auto answer = static_cast<DWORD>(SendMessageW(dialog, DM_GETDEFID, 0, 0));
                // Enter sends a command even in a dialog without a default button, with IDOK as
                // its id.
                SendCommand(dialog, HiWord(answer) == DC_HASDEFID ? LoWord(answer) : IDOK);
                return TRUE;
            }
            case VK_ESCAPE:
                SendCommand(dialog, IDCANCEL);
                return TRUE;
            default:
                break;
            }
        } else if ((msg->wParam == '\t' && !wantsTab) || msg->wParam == '\r' ||
                   msg->wParam == 0x1B) {
            return TRUE; // the character of a key the dialog took
        }
    }
    // Reached by keys the dialog doesn't use and by all other messages for the dialog or its
    // children.
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) noexcept {
    if (!IsWindow(dialog))
        return nullptr;
    // Searches direct children only, from the top of the z-order. If an id occurs twice, the
    // topmost child is returned.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowLongPtrW(child, GWLP_ID) == id)
            return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) noexcept {
    return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID));
}

} // namespace Tovik::Platform::Win
