#pragma once

#include "core/CharString.h"
#include "win/Types.h"

namespace Tovik::GUI::Dialogs {

// The shell's folder browser. A value: set the initial folder, show it any number of times.
// Texts are UTF-8. GUI thread only; not for the audio thread.
class CFolderSelectDialog {
public:
    // Null empties; otherwise stored normalised (native separators, no trailing separator).
    void SetInitialFolder(const char* path);
    // path receives a new[] copy of the chosen folder (the caller deletes it) and true, or null
    // and false when the browser was cancelled or answered no file-system folder.
    bool Show(Platform::Win::HWND owner, char*& path);

private:
    Core::CCharString m_initialFolder;
    // The browser's title text; nothing sets it, so the browser shows none.
    Core::CCharString m_title;
    bool m_titleSet = false;
};

// Told of the colour under selection while a colour dialog is open, so that the caller can
// preview it, and of the final colour.
class IColorDialogCallback {
public:
    // The bytes R, G, B in this order.
    virtual void OnColorSelected(const unsigned char rgb[3]) = 0;
    virtual ~IColorDialogCallback() = default;
};

// The system colour dialog. While it is open every new colour under selection is reported once;
// a confirmed colour is reported at the end, and a cancel reports the initial colour again (when
// one was given) so that a previewing caller returns to where it started. The running dialog's
// callback is process-wide: one colour dialog at a time. GUI thread only.
class CColorDialog {
public:
    // Null forgets the initial colour.
    void SetInitialColor(const unsigned char* rgb);
    // True when the user confirmed a colour.
    bool Show(Platform::Win::HWND owner, IColorDialogCallback& callback);

private:
    unsigned char m_initialColor[3] = {0, 0, 0};
    bool m_initialColorSet = false;
};

} // namespace Tovik::GUI::Dialogs
