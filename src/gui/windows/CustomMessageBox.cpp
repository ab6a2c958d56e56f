/*
 * Shows a modal message box with custom button labels, colours and an automatic close.
 * ShowCustomMessageBox picks the owner and the look; the CXDialogTemplate constructor then
 * measures the text and lays out the items in pixels, which AddItem turns into dialog units.
 * Display writes the items into a template in memory, creates the dialog from it and runs its own
 * message loop with the owner disabled. The dialog finds its object through the window's user
 * data, and OnMessage ends the loop by setting m_result and m_ended. The object must therefore
 * outlive the dialog, which Display destroys before it returns.
 */
#include "gui/windows/CustomMessageBox.h"

#include "core/text/WideCharConverter.h"
#include "gui/windows/WindowGeometry.h"
#include "win/Clipboard.h"
#include "win/Dialogs.h"
#include "win/Dpi.h"
#include "win/Fonts.h"
#include "win/Gdi.h"
#include "win/Images.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <algorithm>
#include <cstring>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// The text limits count bytes of UTF-8, not characters, because CutUtf8 applies them to the narrow
// strings.
constexpr std::size_t kMaxText = 65535;
constexpr std::size_t kMaxCaption = 1023;
constexpr std::size_t kMaxLabels = 259;
constexpr std::size_t kMaxCopiedText = 8192;
constexpr int kMaxButtons = 4;
constexpr Win::DWORD kChildVisible = 0x50000000;
constexpr Win::DWORD kButtonStyle = 0x50010000;
constexpr Win::WORD kButtonAtom = 0x80;
constexpr Win::WORD kStaticAtom = 0x82;
constexpr Win::UINT kMeasureFormat =
    0xC50; // DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX
const char* const kSeparator = "---------------------------\r\n";

// Only bits 4 to 7 choose the icon: 0x24 gives the question mark because the 4 is masked off. No
// bits set means no icon, and any combination not listed gets the exclamation mark.
const char* IconOfFlags(unsigned flags) {
    switch (flags & 0xF0) {
    case 0:
        return nullptr;
    case 0x10:
        return Win::MakeIntResourceA(32513); // the hand
    case 0x20:
        return Win::MakeIntResourceA(32514); // the question mark
    case 0x40:
        return Win::MakeIntResourceA(32516); // the asterisk
    default:
        return Win::MakeIntResourceA(32515); // the exclamation mark
    }
}

// Dialog units are a quarter of the base width and an eighth of the base height. With a base width
// of 8, 100 pixels make 100 * 4 / 8 = 50 units; fractions are dropped.
short ToUnits(int pixels, int units, int base) {
    return static_cast<short>(pixels * units / base);
}

// Rounds up to a multiple of four: 34 becomes 36, and 36 stays 36.
std::size_t Aligned4(std::size_t offset) {
    return (offset + 3) & ~static_cast<std::size_t>(3);
}

// Each text as UTF-16 with its NUL.
std::u16string ToWideText(const std::string& text) {
    System::CWideCharConverter converter;
    const char16_t* wide = converter.ToWide(text.c_str());
    return wide != nullptr ? std::u16string(wide) : std::u16string();
}

void AppendWindowText(std::string& out, Win::HWND window, int maxChars) {
    // Room for four bytes per character and the NUL. The buffer starts zeroed, so a window without
    // text adds nothing.
    std::vector<char> buffer(static_cast<std::size_t>(maxChars) * 4 + 1, '\0');
    Win::GetWindowTextA(window, buffer.data(), static_cast<int>(buffer.size()));
    out += buffer.data();
}

// The clipboard must already be open. Once SetClipboardData succeeds the system owns the block, so
// it is freed here only on failure. The clipboard takes only movable memory.
bool PutOnClipboard(Win::UINT format, const void* data, std::size_t bytes) {
    Win::HGLOBAL block = Win::GlobalAlloc(Win::GMEM_MOVEABLE, bytes);
    if (block == nullptr)
        return false;
    void* memory = Win::GlobalLock(block);
    if (memory == nullptr) {
        Win::GlobalFree(block);
        return false;
    }
    std::memcpy(memory, data, bytes);
    Win::GlobalUnlock(block);
    if (Win::SetClipboardData(format, block) == nullptr) {
        Win::GlobalFree(block);
        return false;
    }
    return true;
}

// Replaces the static control's own procedure entirely: it paints the icon kept in the user data
// and answers everything else with 0. BeginPaint and EndPaint run even without an icon, since
// otherwise the area would stay invalid and WM_PAINT would keep coming.
Win::LRESULT IconWindowProc(Win::HWND window, Win::UINT message, Win::WPARAM, Win::LPARAM) {
    if (message == Win::WM_PAINT) {
        Win::PAINTSTRUCT paint{};
        Win::HDC dc = Win::BeginPaint(window, &paint);
        auto icon =
            reinterpret_cast<Win::HICON>(Win::GetWindowLongPtrW(window, Win::GWLP_USERDATA));
        if (dc != nullptr && icon != nullptr)
            Win::DrawIcon(dc, 0, 0, icon);
        Win::EndPaint(window, &paint);
    }
    return 0;
}

} // namespace

// Cuts to at most maxBytes without splitting a character. For "aé", bytes 61 C3 A9, and a limit of
// 2, the byte at index 2 is a continuation, so the end moves back to 1 and "a" remains.
void CutUtf8(std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return;
    std::size_t end = maxBytes;
    // Back off continuation bytes so that the cut falls before a lead byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

CXDialogTemplate::CXDialogTemplate(Win::HWND owner, const char* text, const char* caption,
                                   unsigned flags, const MessageBoxOptions& options, bool newLook)
    : m_text(text != nullptr ? text : "")
    , m_caption(caption != nullptr ? caption : "Error")
    , m_textColor(options.textColor)
    , m_backgroundColor(options.backgroundColor)
    , m_owner(owner)
    , m_autoCloseSeconds(options.autoCloseSeconds) {
    CutUtf8(m_text, kMaxText);
    CutUtf8(m_caption, kMaxCaption);
    std::string labels = options.customButtons;
    CutUtf8(labels, kMaxLabels);
    if (!labels.empty()) {
        std::size_t start = 0;
        // One button for each line, four at most, the rest ignored. "Yes\nNo" gives two labels; a
        // newline at the end adds one with no text.
        while (m_labels.size() < kMaxButtons) {
            const std::size_t end = labels.find('\n', start);
            m_labels.push_back(labels.substr(start, end == std::string::npos ? end : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    const Win::LONG base = Win::GetDialogBaseUnits();
    // The low word is the average character width of the system font and the high word its height.
    // At least 1 is kept because ToUnits divides by them.
    m_baseX = std::max(1, static_cast<int>(base & 0xFFFF));
    m_baseY = std::max(1, static_cast<int>((base >> 16) & 0xFFFF));
    // With base units of 8 x 16 the smallest button is 76 x 24 pixels, and 88 x 26 in the new
    // look.
    m_minButtonWidth = Win::MulDiv(38, m_baseX, 4);
    m_buttonHeight = Win::MulDiv(12, m_baseY, 8);
    if (newLook) {
        m_minButtonWidth += Win::MulDiv(6, m_baseX, 4);
        m_buttonHeight += Win::MulDiv(1, m_baseY, 8);
        // -1 means that no colour was given. So without a colour the old look gets no brush, and
        // the painting code takes a missing brush as a sign to keep the default colours.
        if (m_backgroundColor == static_cast<Win::COLORREF>(-1))
            m_backgroundColor = Win::GetSysColor(Win::COLOR_WINDOW);
    }
    if (m_backgroundColor != static_cast<Win::COLORREF>(-1))
        m_brush = Win::CreateSolidBrush(m_backgroundColor);

    Win::NONCLIENTMETRICSA metrics{};
    metrics.cbSize = 340;
    if (Win::SystemParametersInfoA(Win::SPI_GETNONCLIENTMETRICS, 340, &metrics, 0))
        m_font = Win::CreateFontIndirectA(&metrics.lfMessageFont);
    m_measureDc = Win::CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    Win::HGDIOBJ oldFont = nullptr;
    // The text must be measured in the font the controls will get in WM_INITDIALOG, or it would
    // wrap differently on screen.
    if (m_measureDc != nullptr && m_font != nullptr)
        oldFont = Win::SelectObject(m_measureDc, m_font);

    const char* iconName = IconOfFlags(flags);
    const int iconWidth = Win::GetSystemMetrics(Win::SM_CXICON);
    const int iconHeight = Win::GetSystemMetrics(Win::SM_CYICON);
    const int screenWidth = Win::GetSystemMetrics(Win::SM_CXSCREEN);
    // On a screen 1920 pixels wide the text may take 950 pixels in the new look and 1040 in the
    // old one. An icon 32 pixels wide takes off another 48.
    int maxWidth = newLook ? screenWidth / 2 - 10 : screenWidth / 2 + 80;
    if (iconName != nullptr)
        maxWidth -= iconWidth + 16;

    Win::RECT measured{0, 0, maxWidth, maxWidth};
    Win::SIZE lineSize{};
    if (m_measureDc != nullptr) {
        // Only measures: the rectangle is set to the size of the wrapped text and nothing is
        // drawn.
        Win::DrawTextA(m_measureDc, m_text.c_str(), -1, &measured, kMeasureFormat);
        Win::GetTextExtentPoint32A(m_measureDc, "My", 2, &lineSize);
    }
    const int textHeight = measured.bottom - measured.top;

    m_messageRect.left = 16;
    // The control is 12 pixels wider than the measured text: 200 pixels of text give 16 to 228.
    m_messageRect.right = measured.right - measured.left + 28;
    m_messageRect.top = newLook ? 32 : 16;
    m_messageRect.bottom = measured.bottom + (newLook ? 61 : 29);
    int boxWidth = m_messageRect.right - m_messageRect.left + 16 + (newLook ? 16 : 0);

    Win::RECT iconRect{};
    if (iconName != nullptr) {
        m_icon = Win::LoadIconA(nullptr, iconName);
        const int margin = newLook ? 24 : 8;
        // The text moves right to make room for the icon. In the new look with a 32-pixel icon, 16
        // to 228 becomes 72 to 284, and the box is 284 + 8 + 16 = 308 wide.
        m_messageRect.left += iconWidth + margin;
        m_messageRect.right += iconWidth + margin;
        boxWidth = m_messageRect.right + 8 + (newLook ? 16 : 0);
        iconRect = {margin, margin, margin + iconWidth + 2, margin + iconHeight + 2};
        // Text of more than one line starts level with the icon. The bottom is moved first, since
        // the shift is worked out from the old top.
        if (newLook && textHeight > lineSize.cy) {
            m_messageRect.bottom -= m_messageRect.top - iconRect.top;
            m_messageRect.top = iconRect.top;
        }
        AddItem(kChildVisible, kIconId, kStaticAtom, iconRect, "");
    }
    AddItem(kChildVisible, kMessageId, kStaticAtom, m_messageRect, m_text.c_str());

    std::vector<std::string> texts = m_labels;
    if (texts.empty())
        texts.emplace_back("OK");
    int rowWidth = 0;
    std::vector<int> widths;
    for (const std::string& label : texts) {
        // The width formula must stay the same as in AddButton, or the row would not end where it
        // was planned.
        widths.push_back(std::max(m_minButtonWidth, TextWidth(label.c_str()) + 20));
        rowWidth += widths.back();
    }
    rowWidth += 6 * (static_cast<int>(texts.size()) - 1);

    // The buttons go below the text or the icon, whichever reaches lower.
    int rowTop = std::max(m_messageRect.bottom, iconName != nullptr ? iconRect.bottom : 0);
    rowTop += (iconName != nullptr || m_brush != nullptr) ? 14 : 5;
    boxWidth = std::max(boxWidth, rowWidth + 32);
    const int boxHeight = rowTop + m_buttonHeight + 12;

    // The new look aligns the row to the right. In a box 308 wide, buttons of 88 and 100 make a
    // row of 194, so x starts at 98 and the last button ends at 292, leaving 16 pixels.
    int x = newLook ? boxWidth - rowWidth - 16 : (boxWidth - rowWidth) / 2;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The ids become the results of Display: IDOK for the single default button, otherwise
        // kFirstCustomButtonId plus the label's index.
        const auto id =
            static_cast<Win::WORD>(m_labels.empty() ? Win::IDOK : kFirstCustomButtonId + i);
        x += AddButton(texts[i].c_str(), id, x, rowTop);
    }

    m_cx = ToUnits(boxWidth, 4, m_baseX);
    m_cy = ToUnits(boxHeight, 8, m_baseY);

    // The font is taken out of the device context again, because a selected font must not be
    // deleted.
    if (oldFont != nullptr)
        Win::SelectObject(m_measureDc, oldFont);
}

CXDialogTemplate::~CXDialogTemplate() {
    if (m_measureDc != nullptr)
        Win::DeleteDC(m_measureDc);
    if (m_icon != nullptr)
        Win::DestroyIcon(m_icon);
    if (m_font != nullptr)
        Win::DeleteObject(m_font);
    if (m_brush != nullptr)
        Win::DeleteObject(m_brush);
}

// Measures the label as written, so an '&' counts towards the width. Without a device context the
// width is 0, and buttons fall back to the smallest size.
int CXDialogTemplate::TextWidth(const char* text) const {
    Win::SIZE size{};
    if (m_measureDc != nullptr)
        Win::GetTextExtentPoint32A(m_measureDc, text, static_cast<int>(std::strlen(text)), &size);
    return size.cx;
}

// Items beyond kMaxItems are dropped without notice.
void CXDialogTemplate::AddItem(Win::DWORD style, Win::WORD id, Win::WORD atom,
                               const Win::RECT& pixels, const char* text) {
    if (m_items.size() >= kMaxItems)
        return;
    CXDialogItem item;
    item.style = style;
    item.x = ToUnits(pixels.left, 4, m_baseX);
    item.y = ToUnits(pixels.top, 8, m_baseY);
    item.cx = ToUnits(pixels.right - pixels.left, 4, m_baseX);
    item.cy = ToUnits(pixels.bottom - pixels.top, 8, m_baseY);
    item.id = id;
    item.classAtom = atom;
    item.text = text;
    m_items.push_back(std::move(item));
}

int CXDialogTemplate::AddButton(const char* label, Win::WORD id, int x, int y) {
    const int width = std::max(m_minButtonWidth, TextWidth(label) + 20);
    // Looks at the class rather than at an empty list, because the icon and the message are added
    // earlier. The first button becomes the default one and gets the focus when the dialog opens.
    const bool first = std::none_of(m_items.begin(), m_items.end(), [](const CXDialogItem& item) {
        return item.classAtom == kButtonAtom;
    });
    Win::DWORD style = kButtonStyle;
    if (first) {
        style |= Win::BS_DEFPUSHBUTTON;
        m_defaultButtonId = id;
    }
    AddItem(style, id, kButtonAtom, Win::RECT{x, y, x + width, y + m_buttonHeight}, label);
    // The distance to the next button's left edge, gap included.
    return width + 6;
}

// Works in two passes: the first adds up the size, the second writes. Both must align and count in
// the same way, or the writes would run past the block. The caller gets the block unlocked and
// must free it.
Win::HLOCAL CXDialogTemplate::CreateTemplateBlock() const {
    const std::u16string caption = ToWideText(m_caption);
    std::vector<std::u16string> texts;
    // Two words for menu and class follow the header, then the caption with its NUL. For "Error"
    // that is 18 + 4 + 12 = 34 bytes, so the first item starts at 36.
    std::size_t size = sizeof(Win::DLGTEMPLATE) + 2 * 2 + (caption.size() + 1) * 2;
    for (const CXDialogItem& item : m_items) {
        texts.push_back(ToWideText(item.text));
        size = Aligned4(size) + sizeof(Win::DLGITEMTEMPLATE) + 2 * 2 +
               (texts.back().size() + 1) * 2 + 2;
    }
    Win::HLOCAL block = Win::LocalAlloc(Win::LMEM_MOVEABLE | Win::LMEM_ZEROINIT, size);
    if (block == nullptr)
        return nullptr;
    auto* base = static_cast<unsigned char*>(Win::LocalLock(block));
    if (base == nullptr) {
        Win::LocalFree(block);
        return nullptr;
    }
    std::size_t at = 0;
    const auto put = [&](const void* data, std::size_t bytes) {
        std::memcpy(base + at, data, bytes);
        at += bytes;
    };
    const auto putWord = [&](Win::WORD word) {
        put(&word, sizeof word);
    };
    const auto putText = [&](const std::u16string& text) {
        put(text.c_str(), (text.size() + 1) * 2);
    };

    const Win::DLGTEMPLATE header{kStyle, 0,   static_cast<Win::WORD>(m_items.size()), 0, 0,
                                  m_cx,   m_cy};
    put(&header, sizeof header);
    putWord(0); // no menu
    putWord(0); // the dialog class
    putText(caption);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const CXDialogItem& item = m_items[i];
        // Each item record has to start on a four-byte boundary. The skipped bytes are already
        // zero because the block was allocated zeroed.
        at = Aligned4(at);
        const Win::DLGITEMTEMPLATE record{
            item.style, item.extendedStyle, item.x, item.y, item.cx, item.cy, item.id};
        put(&record, sizeof record);
        // Says that the next word is a predefined class atom and not the first character of a
        // class name.
        putWord(0xFFFF);
        putWord(item.classAtom);
        putText(texts[i]);
        putWord(0); // no creation data
    }
    Win::LocalUnlock(block);
    return block;
}

// Returns the id of the chosen button, -1 when the box closes unanswered, or 2 when the template
// cannot be built or locked. The template block stays locked until the dialog is gone.
int CXDialogTemplate::Display() {
    Win::HLOCAL block = CreateTemplateBlock();
    if (block == nullptr)
        return 2;
    const auto* dialogTemplate = static_cast<const Win::DLGTEMPLATE*>(Win::LocalLock(block));
    if (dialogTemplate == nullptr) {
        Win::LocalFree(block);
        return 2;
    }
    // Passes this object to WM_INITDIALOG, which arrives before the call returns. The owner is
    // disabled only afterwards, so a failed creation leaves it untouched.
    Win::HWND dialog = Win::CreateDialogIndirectParamW(
        nullptr, dialogTemplate, m_owner, &DialogProc, reinterpret_cast<Win::LPARAM>(this));
    if (dialog == nullptr) {
        Win::LocalUnlock(block);
        Win::LocalFree(block);
        return m_result;
    }
    if (m_owner != nullptr)
        Win::EnableWindow(m_owner, Win::FALSE);
    while (!m_ended) {
        // The owner destroyed (an editor closed by its host while the box is up) takes the box
        // with it: the loop ends unanswered rather than waiting for a box that is gone.
        if ((m_owner != nullptr && !Win::IsWindow(m_owner)) || !Win::IsWindow(dialog)) {
            m_result = -1;
            break;
        }
        Win::MSG msg{};
        // Peeking instead of blocking in a get call lets each pass check m_ended and both windows
        // again. WaitMessage keeps the loop from spinning while the queue is empty.
        if (!Win::PeekMessageW(&msg, nullptr, 0, 0, Win::PM_REMOVE)) {
            Win::WaitMessage();
            continue;
        }
        if (msg.message == Win::WM_QUIT) {
            // The quit belongs to the loop outside the box: pass it on and end at once.
            Win::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // Ctrl+C is tried before IsDialogMessageA, which would otherwise take the key for the
        // dialog.
        if (msg.message == Win::WM_KEYDOWN && MessageBoxOnKeyDown(dialog, msg.wParam))
            continue;
        if (Win::IsDialogMessageA(dialog, &msg))
            continue;
        Win::TranslateMessage(&msg);
        Win::DispatchMessageW(&msg);
    }
    // The owner is enabled before the box is destroyed so that it can become active again; while
    // it is disabled, Windows would activate some other window.
    if (m_owner != nullptr && Win::IsWindow(m_owner))
        Win::EnableWindow(m_owner, Win::TRUE);
    // After a button or the timer, m_ended is set and the answer stands. After WM_QUIT it is not,
    // so the WM_DESTROY sent by this call sets the result to -1.
    if (Win::IsWindow(dialog))
        Win::DestroyWindow(dialog);
    Win::LocalUnlock(block);
    Win::LocalFree(block);
    return m_result;
}

// Messages that come before WM_INITDIALOG find no object yet and get 0, which leaves them to the
// default handling.
Win::LONG_PTR CXDialogTemplate::DialogProc(Win::HWND dialog, Win::UINT message, Win::WPARAM wParam,
                                           Win::LPARAM lParam) {
    if (message == Win::WM_INITDIALOG)
        Win::SetWindowLongPtrW(dialog, Win::GWLP_USERDATA, lParam);
    auto* self =
        reinterpret_cast<CXDialogTemplate*>(Win::GetWindowLongPtrW(dialog, Win::GWLP_USERDATA));
    return self != nullptr ? self->OnMessage(dialog, message, wParam, lParam) : 0;
}

Win::LONG_PTR CXDialogTemplate::OnMessage(Win::HWND dialog, Win::UINT message, Win::WPARAM wParam,
                                          Win::LPARAM lParam) {
    switch (message) {
    case Win::WM_INITDIALOG: {
        const auto font = reinterpret_cast<Win::WPARAM>(m_font);
        if (Win::HWND text = Win::GetDlgItem(dialog, kMessageId))
            Win::SendMessageW(text, Win::WM_SETFONT, font, 0);
        // The range covers IDOK and every custom button; ids without a control are skipped.
        for (int id = 1; id <= kFirstCustomButtonId + kMaxButtons - 1; ++id)
            if (Win::HWND control = Win::GetDlgItem(dialog, id))
                Win::SendMessageW(control, Win::WM_SETFONT, font, 0);
        if (Win::HWND button = Win::GetDlgItem(dialog, m_defaultButtonId))
            Win::SetFocus(button);
        if (Win::HWND icon = Win::GetDlgItem(dialog, kIconId)) {
            // The icon is stored before the procedure is replaced, so that the new procedure finds
            // it at its first paint.
            Win::SetWindowLongPtrW(icon, Win::GWLP_USERDATA,
                                   reinterpret_cast<Win::LONG_PTR>(m_icon));
            Win::SetWindowLongPtrW(icon, Win::GWLP_WNDPROC,
                                   reinterpret_cast<Win::LONG_PTR>(&IconWindowProc));
        }
        if (m_owner != nullptr) {
            Win::RECT ownerRect{};
            Win::RECT box{};
            Win::GetWindowRect(m_owner, &ownerRect);
            Win::GetWindowRect(dialog, &box);
            const int width = box.right - box.left;
            const int height = box.bottom - box.top;
            // Centres the box over the owner: an owner from 100 to 900 and a box 300 wide give a
            // left edge of 500 - 150 = 350. Without an owner the box stays where it was created.
            Win::MoveWindow(dialog, (ownerRect.left + ownerRect.right) / 2 - width / 2,
                            (ownerRect.top + ownerRect.bottom) / 2 - height / 2, width, height,
                            Win::TRUE);
        }
        // Zero or a negative number of seconds means that the box waits for an answer.
        if (m_autoCloseSeconds > 0)
            Win::SetTimer(dialog, kAutoCloseTimer,
                          static_cast<Win::UINT>(m_autoCloseSeconds) * 1000, nullptr);
        Win::SetForegroundWindow(dialog);
        // Returning 0 keeps the focus set above; a nonzero value would let the system choose the
        // control.
        return 0;
    }
    case Win::WM_COMMAND: {
        const int id = static_cast<int>(wParam & 0xFFFF);
        // Esc and the close button arrive as IDCANCEL. With only the OK button they count as OK;
        // with custom labels they count as no choice, -1.
        if (id == Win::IDCANCEL)
            m_result = m_labels.empty() ? Win::IDOK : -1;
        else
            m_result = id;
        m_ended = true;
        return 1;
    }
    case Win::WM_DESTROY:
        // Destroyed with its owner: the answer is none.
        if (!m_ended) {
            m_result = -1;
            m_ended = true;
        }
        return 0;
    case Win::WM_TIMER:
        // A timer with another id is left to the default handling.
        if (wParam != kAutoCloseTimer)
            return 0;
        Win::KillTimer(dialog, kAutoCloseTimer);
        m_result = -1;
        m_ended = true;
        return 1;
    case Win::WM_ERASEBKGND: {
        if (m_brush == nullptr)
            return 0;
        auto dc = reinterpret_cast<Win::HDC>(wParam);
        Win::RECT client{};
        Win::GetClientRect(dialog, &client);
        // The whole client area is first filled with the button colour, then the part down to the
        // end of the message with the background colour, so the button row stays a separate strip.
        Win::FillRect(dc, &client, Win::GetSysColorBrush(Win::COLOR_BTNFACE));
        client.bottom = m_messageRect.bottom;
        Win::FillRect(dc, &client, m_brush);
        return 1;
    }
    case Win::WM_CTLCOLORSTATIC: {
        // Without a brush the controls keep their default colours, and m_textColor is not used
        // either.
        if (m_brush == nullptr)
            return 0;
        auto dc = reinterpret_cast<Win::HDC>(wParam);
        Win::SetBkColor(dc, m_backgroundColor);
        Win::SetTextColor(dc, m_textColor != static_cast<Win::COLORREF>(-1)
                                  ? m_textColor
                                  : Win::GetSysColor(Win::COLOR_WINDOWTEXT));
        // Only the message gets the brush; 0 leaves the background of other statics to the system.
        if (reinterpret_cast<Win::HWND>(lParam) == Win::GetDlgItem(dialog, kMessageId))
            return reinterpret_cast<Win::LONG_PTR>(m_brush);
        return 0;
    }
    default:
        return 0;
    }
}

// Copies the box as text: caption, message and button labels, with separator lines between them.
// It returns true for Ctrl+C even if the clipboard cannot be opened, so the key goes no further.
bool MessageBoxOnKeyDown(Win::HWND dialog, Win::WPARAM key) {
    // Letter keys have the code of their capital, with or without Shift. The high bit of the key
    // state means that Ctrl is down at this moment.
    if (key != 'C' || (Win::GetAsyncKeyState(Win::VK_CONTROL) & 0x8000) == 0)
        return false;
    std::string text = kSeparator;
    AppendWindowText(text, dialog, 1000);
    text += "\r\n";
    text += kSeparator;
    if (Win::HWND message = Win::GetDlgItem(dialog, CXDialogTemplate::kMessageId)) {
        AppendWindowText(text, message, 4000);
        text += "\r\n";
        text += kSeparator;
    }
    // The buttons in the order they show, left to right: their ids follow the labels.
    std::vector<Win::HWND> buttons;
    for (Win::HWND child = Win::GetWindow(dialog, Win::GW_CHILD); child != nullptr;
         child = Win::GetWindow(child, Win::GW_HWNDNEXT)) {
        char className[256] = {};
        Win::GetClassNameA(child, className, sizeof className);
        if (std::strcmp(className, "Button") == 0)
            buttons.push_back(child);
    }
    std::stable_sort(buttons.begin(), buttons.end(), [](Win::HWND a, Win::HWND b) {
        return Win::GetDlgCtrlID(a) < Win::GetDlgCtrlID(b);
    });
    for (Win::HWND child : buttons) {
        std::string label;
        AppendWindowText(label, child, 199);
        // Removes the marks for access keys: "&Yes" is copied as "Yes".
        label.erase(std::remove(label.begin(), label.end(), '&'), label.end());
        text += label;
        text += "   ";
    }
    text += "\r\n";
    text += kSeparator;
    // Leaves one byte for the NUL, so the narrow copy takes at most 8192 bytes.
    CutUtf8(text, kMaxCopiedText - 1);

    if (Win::OpenClipboard(dialog)) {
        // Emptying also makes the dialog the clipboard's owner, which has to come before data is
        // set.
        Win::EmptyClipboard();
        PutOnClipboard(Win::CF_TEXT, text.c_str(), text.size() + 1);
        // Readers that ask for wide text get the same content.
        const std::u16string wide = ToWideText(text);
        PutOnClipboard(Win::CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * 2);
        Win::CloseClipboard();
    }
    return true;
}

// Returns what Display returns. The flags choose only the icon and the sound; the buttons come
// from the options.
int ShowCustomMessageBox(Win::HWND owner, const char* text, const char* caption, unsigned flags,
                         const MessageBoxOptions* options) {
    // The box is scaled by the system as a bitmap on high-DPI screens.
    CDpiUnawareScope unaware;
    if (owner == nullptr) {
        // Uses the calling thread's active window, or the popup last active over it, so that the
        // box also blocks a dialog already open. With no active window the box has no owner.
        if (Win::HWND active = Win::GetActiveWindow())
            owner = Win::GetLastActivePopup(active);
    }
    const MessageBoxOptions copied = options != nullptr ? *options : MessageBoxOptions{};
    Win::OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // Windows versions with a major number of 6 or more get the new look; if the query fails, the
    // old one is used.
    const bool newLook = Win::GetVersionExA(&version) && version.dwMajorVersion > 5;
    int result = -1;
    {
        CXDialogTemplate box(owner, text, caption, flags, copied, newLook);
        // The same bits choose the sound and the icon. The beep comes first because Display
        // returns only when the box is closed.
        Win::MessageBeep(flags & 0xF0);
        result = box.Display();
    }
    return result;
}

} // namespace Tovik::GUI
