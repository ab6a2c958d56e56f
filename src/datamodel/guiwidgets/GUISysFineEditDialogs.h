#pragma once

#include "core/Command.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/windows/Window.h"

namespace Tovik::DataModel::Controls {
class IParamControl;
} // namespace Tovik::DataModel::Controls

namespace Tovik::DataModel::GUIWidgets {

// What both fine-edit dialogs share: a small tool window whose only content is one edit box,
// which closes itself on Enter, Escape, or when the box or the window loses the focus. The
// opener hides it, creates it owned by its host window, moves it to a screen point, makes it
// top-most and shows it; it owns the dialog and deletes it, the dialog only destroys its window.
// Window events other than creation and destruction go to the window's standard handler. The
// window's thread only.
class CGUISysFineEditDialogBase : public GUI::CWindow, public GUI::CWidgetEventsTarget {
public:
    // Destroys the window now; nothing when it is gone.
    void Close();
    // Queues the window's destruction on its thread when the window lost the focus.
    void CloseIfUnfocused();

    // CWindow: a frame window with the tool-window style, owned by the opener's window.
    bool CreateSystemWindow(Platform::Win::HWND owner) override;
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }

protected:
    // The box is the derived class's member: only referred to here once it exists.
    explicit CGUISysFineEditDialogBase(GUI::Widgets::CTextEditBoxBase& box);
    ~CGUISysFineEditDialogBase() override;

    // The start of OnCreate: Escape closes, the standard handler builds the content widget, and
    // the closing listeners of an earlier creation are removed.
    bool PrepareCreate(const GUI::IWindowCreateEvent& event);
    // The end of OnCreate: the box created in the content widget, selected and focused, the
    // content sized to it, and the closing listeners joined. False without content widget.
    bool BuildContent();
    // For the derived destructors, while their part still exists: a window still there goes
    // now (so that its destruction ends the gesture), and the closing listeners are removed.
    void Shutdown();

    static constexpr int kEditWidth = 110;
    void SetBoxWidth(int width);

private:
    void RemoveClosingListeners();

    GUI::Widgets::CTextEditBoxBase& m_box;
    Core::TCommand<CGUISysFineEditDialogBase> m_closeIfUnfocusedCommand;
    Core::TCommand<CGUISysFineEditDialogBase> m_closeCommand;
};

// Edits the parameter of a param control as text: the box starts with the parameter's text, all
// selected; the text is written on Enter or when the box loses the focus (also on Escape, whose
// closing takes the focus away), only when the user changed it. The open window is a gesture on
// the control and follows the parameter the control shows. The control must outlive the dialog.
class CGUISysParamFineEditDialog : public CGUISysFineEditDialogBase {
public:
    explicit CGUISysParamFineEditDialog(Controls::IParamControl& control);
    ~CGUISysParamFineEditDialog() override;

    // Connects the box to the control's parameter, or disconnects it without one.
    void OnParamChanged();

    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;

    CGUISysParamTextEditBox& GetEditBox() { return m_editBox; }

private:
    CGUISysParamTextEditBox m_editBox;
    Core::TCommand<CGUISysParamFineEditDialog> m_paramChangedCommand;
    Controls::IParamControl& m_control;
};

// Edits a string object: every change of the text is written at once; Enter, Escape and the loss
// of the focus only close the window. The open window is a gesture on the string, which must
// outlive the dialog.
class CGUISysStringFineEditDialog : public CGUISysFineEditDialogBase {
public:
    explicit CGUISysStringFineEditDialog(ICaptureString& string);
    ~CGUISysStringFineEditDialog() override;

    // The box's width; its height stays. Before the window is created.
    void SetEditWidth(int width) { SetBoxWidth(width); }

    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;

    CGUISysStringEditBox& GetEditBox() { return m_editBox; }

private:
    CGUISysStringEditBox m_editBox;
    ICaptureString& m_string;
};

// Shows a hidden, not yet created dialog as every opener does: created owned by the window, its
// top-left corner at the screen point, top-most. False when there is no window to own it (an
// unhosted widget) or the creation failed; nothing is shown then.
bool ShowFineEditDialog(CGUISysFineEditDialogBase& dialog, Platform::Win::HWND owner,
                        const Core::C2DPoint& screenPoint);

} // namespace Tovik::DataModel::GUIWidgets
