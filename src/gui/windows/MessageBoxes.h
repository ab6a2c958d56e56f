#pragma once

#include "win/Types.h"

// The framework's message boxes. Texts are UTF-8. They run modally on the calling thread, which
// keeps dispatching its other windows' messages meanwhile.
namespace Tovik::GUI {

// The system message box with an error, information or warning icon; its answer.
int ShowErrorMessage(Platform::Win::HWND owner, const char* text, const char* caption);
int ShowInformationMessage(Platform::Win::HWND owner, const char* text, const char* caption);
int ShowWarningMessage(Platform::Win::HWND owner, const char* text, const char* caption);

struct MessageBoxRequest {
    Platform::Win::HWND owner = nullptr;
    const char* text = nullptr;
    const char* caption = nullptr;
    const char* labels[4] = {};
    int labelCount = 0;       // only the first 4 are used
    int autoCloseSeconds = 0; // used when above 0
    int icon = 0;             // 1 information, 2 error, 3 warning, other none
};

// The framework's own box (labelled buttons, time-out): the index of the chosen label (0 also
// for OK), -1 when the box closed otherwise.
int ShowMessageBox(const MessageBoxRequest& request);

} // namespace Tovik::GUI
