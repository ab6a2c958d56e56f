#pragma once

#include "win/Types.h"

#include <cstddef>
#include <string>
#include <vector>

// The windowing layer's own message box: up to four buttons with free labels, an optional
// time-out and Control+C to copy its content. It is laid out in pixels with the system's message
// font, written as an in-memory dialog template, created modelessly and run in a modal loop of its
// own on the calling thread, which keeps dispatching that thread's other messages meanwhile.
namespace Tovik::GUI {

// Every field zero by default except the two colours (-1: the system's colour).
struct MessageBoxOptions {
    int autoCloseSeconds = 0;
    // UTF-8 labels separated by "\n", at most 259 bytes; empty: a single OK button.
    std::string customButtons;
    Platform::Win::COLORREF textColor = static_cast<Platform::Win::COLORREF>(-1);
    Platform::Win::COLORREF backgroundColor = static_cast<Platform::Win::COLORREF>(-1);
};

// The flag that selects the built-in button texts; the windowing layer always passes it.
inline constexpr unsigned kMessageBoxBuiltInTexts = 0x20000000;

// Shows the box and answers the id of the button that ended it (1 OK, 23 to 26 the custom
// buttons in label order), -1 when it closed otherwise (time-out, Escape on a box with labels,
// WM_QUIT), 2 when its template could not be allocated. Text and caption are UTF-8; a null
// caption becomes "Error". The icon comes from flags & 0xF0.
int ShowCustomMessageBox(Platform::Win::HWND owner, const char* text, const char* caption,
                         unsigned flags, const MessageBoxOptions* options);

// Cuts the UTF-8 text to at most maxBytes without splitting a character.
void CutUtf8(std::string& text, std::size_t maxBytes);

// One control of the box, in dialog units.
struct CXDialogItem {
    Platform::Win::DWORD style = 0;
    Platform::Win::DWORD extendedStyle = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    Platform::Win::WORD id = 0;
    Platform::Win::WORD classAtom = 0; // 0x80 button, 0x82 static
    std::string text;
};

// The layout of one box, built once per call on the calling thread. Owns the icon, the message
// font and the background brush it makes.
class CXDialogTemplate {
public:
    static constexpr int kMaxItems = 20;
    static constexpr Platform::Win::WORD kIconId = 1000;
    static constexpr Platform::Win::WORD kMessageId = 1001;
    static constexpr Platform::Win::WORD kFirstCustomButtonId = 23;
    static constexpr Platform::Win::DWORD kStyle = 0x90C80880;
    static constexpr unsigned kAutoCloseTimer = 3;

    CXDialogTemplate(Platform::Win::HWND owner, const char* text, const char* caption,
                     unsigned flags, const MessageBoxOptions& options, bool newLook);
    ~CXDialogTemplate();
    CXDialogTemplate(const CXDialogTemplate&) = delete;
    CXDialogTemplate& operator=(const CXDialogTemplate&) = delete;

    // Adds a button at (x, y) pixels; answers its width + 6, the advance to the next one.
    int AddButton(const char* label, Platform::Win::WORD id, int x, int y);
    // Runs the box; answers the result.
    int Display();

    // The template in a moveable, zero-initialised local memory block; null when it cannot be
    // allocated. The caller frees it.
    Platform::Win::HLOCAL CreateTemplateBlock() const;

    const std::vector<CXDialogItem>& GetItems() const noexcept { return m_items; }
    short GetWidth() const noexcept { return m_cx; }
    short GetHeight() const noexcept { return m_cy; }
    const Platform::Win::RECT& GetMessageRect() const noexcept { return m_messageRect; }
    const std::string& GetCaption() const noexcept { return m_caption; }

private:
    static Platform::Win::LONG_PTR DialogProc(Platform::Win::HWND dialog,
                                              Platform::Win::UINT message,
                                              Platform::Win::WPARAM wParam,
                                              Platform::Win::LPARAM lParam);
    Platform::Win::LONG_PTR OnMessage(Platform::Win::HWND dialog, Platform::Win::UINT message,
                                      Platform::Win::WPARAM wParam, Platform::Win::LPARAM lParam);
    void AddItem(Platform::Win::DWORD style, Platform::Win::WORD id, Platform::Win::WORD atom,
                 const Platform::Win::RECT& pixels, const char* text);
    int TextWidth(const char* text) const;

    std::vector<CXDialogItem> m_items;
    std::string m_text;
    std::string m_caption;
    std::vector<std::string> m_labels;
    int m_minButtonWidth = 0;
    int m_buttonHeight = 0;
    Platform::Win::WORD m_defaultButtonId = 1;
    Platform::Win::RECT m_messageRect{};
    Platform::Win::HICON m_icon = nullptr;
    Platform::Win::HFONT m_font = nullptr;
    Platform::Win::HBRUSH m_brush = nullptr;
    Platform::Win::HDC m_measureDc = nullptr;
    Platform::Win::COLORREF m_textColor;
    Platform::Win::COLORREF m_backgroundColor;
    int m_result = -1;
    bool m_ended = false;
    Platform::Win::HWND m_owner;
    int m_autoCloseSeconds;
    int m_baseX = 8;
    int m_baseY = 16;
    short m_cx = 0;
    short m_cy = 0;
};

// Answers true (taken) for Control+C, after putting the box's framed title, message and button
// texts on the clipboard.
bool MessageBoxOnKeyDown(Platform::Win::HWND dialog, Platform::Win::WPARAM key);

} // namespace Tovik::GUI
