/*
 * Shows message boxes in two ways. The three fixed-icon functions convert UTF-8 to UTF-16 and
 * return the system box's answer unchanged. ShowMessageBox instead packs its labels into one
 * newline-separated string for the custom box and turns the resulting button id back into a label
 * index.
 */
#include "gui/windows/MessageBoxes.h"

#include "core/text/WideCharConverter.h"
#include "gui/windows/CustomMessageBox.h"
#include "win/Dialogs.h"

#include <algorithm>
#include <string>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

int ShowSystemBox(Win::HWND owner, const char* text, const char* caption, Win::UINT icon) {
    // Each text has its own converter, and both live until MessageBoxW returns, so storage held by
    // either outlasts the modal call.
    System::CWideCharConverter textConverter;
    System::CWideCharConverter captionConverter;
    const char16_t* wideText = textConverter.ToWide(text != nullptr ? text : "");
    const char16_t* wideCaption = captionConverter.ToWide(caption != nullptr ? caption : "");
    return Win::MessageBoxW(owner, wideText, wideCaption, icon);
}

} // namespace

int ShowErrorMessage(Win::HWND owner, const char* text, const char* caption) {
    return ShowSystemBox(owner, text, caption, Win::MB_ICONHAND);
}

int ShowInformationMessage(Win::HWND owner, const char* text, const char* caption) {
    return ShowSystemBox(owner, text, caption, Win::MB_ICONASTERISK);
}

int ShowWarningMessage(Win::HWND owner, const char* text, const char* caption) {
    return ShowSystemBox(owner, text, caption, Win::MB_ICONEXCLAMATION);
}

int ShowMessageBox(const MessageBoxRequest& request) {
    unsigned flags = kMessageBoxBuiltInTexts;
    switch (request.icon) {
    case 1:
        flags |= Win::MB_ICONASTERISK;
        break;
    case 2:
        flags |= Win::MB_ICONHAND;
        break;
    case 3:
        flags |= Win::MB_ICONEXCLAMATION;
        break;
    default:
        break;
    }
    MessageBoxOptions options;
    // The labels array has four slots, so a count of 9 becomes 4 and a negative one 0.
    const int count = std::clamp(request.labelCount, 0, 4);
    for (int i = 0; i < count; ++i) {
        std::string label = request.labels[i] != nullptr ? request.labels[i] : "";
        // A newline separates labels, so one inside a label would split it in two. A null label
        // still adds an empty entry: "A", null, "C" becomes "A\n\nC".
        std::replace(label.begin(), label.end(), '\n', ' ');
        if (i > 0)
            options.customButtons += '\n';
        options.customButtons += label;
    }
    // Cutting after the join makes the limit cover labels and separators together.
    CutUtf8(options.customButtons, 259);
    if (request.autoCloseSeconds > 0)
        options.autoCloseSeconds = request.autoCloseSeconds;
    // Ids 23 to 26 map to label indexes 0 to 3, so 24 returns 1.
    switch (ShowCustomMessageBox(request.owner, request.text, request.caption, flags, &options)) {
    case Win::IDOK:
    case 23:
        return 0;
    case 24:
        return 1;
    case 25:
        return 2;
    case 26:
        return 3;
    default:
        return -1;
    }
}

} // namespace Tovik::GUI
