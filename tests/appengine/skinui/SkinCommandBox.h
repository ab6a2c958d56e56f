#pragma once

// A command of a skin that holds a modal box open, as an action that asks the user does: for
// the tests of what may happen to the skin meanwhile.

#include "appengine/skinui/widget/GUISkinWidget.h"

#include "../../gui/widgets/ChildWidgetSupport.h"
#include "core/Command.h"
#include "gui/windows/MessageBoxes.h"
#include "win/Dialogs.h"
#include "win/Driver.h"
#include "win/Input.h"
#include "win/Messaging.h"

namespace SkinUITest {

// A box with one button, "Close"; the button's index (0) once the user has clicked it.
inline int ShowCloseBox() {
    const char* labels[1] = {"Close"};
    Tovik::GUI::MessageBoxRequest request;
    request.text = "Busy";
    request.labels[0] = labels[0];
    request.labelCount = 1;
    return Tovik::GUI::ShowMessageBox(request);
}

// From an idle step of the driver inside the box's modal loop: the user clicks its button.
inline void CloseActiveBox(Tovik::Platform::Win::CTestDriver& driver) {
    namespace Win = Tovik::Platform::Win;
    Win::HWND box = Win::GetActiveWindow();
    driver.Click(Win::GetDlgItem(box, 23), {4, 4});
    Win::PostMessageW(box, Win::WM_NULL, 0, 0);
}

// The user right-clicks the skin, whose command is the given one: its content takes the mouse
// everywhere (a background that does, in a skin content that does).
inline void RightClickRunning(Tovik::Platform::Win::CTestDriver& driver,
                              Tovik::AppEngine::CGUISkinWidget& widget,
                              Tovik::Core::ICommand& command) {
    widget.SetRightClickAction(&command, false);
    auto* background = new WidgetTest::CFillGraphics;
    background->SetSize(widget.GetSize());
    widget.SetContentGraphics(background);
    widget.GetLightWidget()->SetMouseSensitive(true);
    driver.Click(widget.GetHandle(), {20, 20}, Tovik::Platform::Win::CTestDriver::EButton::Right);
}

} // namespace SkinUITest
