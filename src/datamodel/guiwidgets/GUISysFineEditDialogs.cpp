/*
 * Runs two pop-up text editors, one for a parameter and one for a string, whose window lasts as
 * long as one capture on the edited object. ShowFineEditDialog creates the window; OnCreate of the
 * derived dialog then begins the capture, calls PrepareCreate for the frame and BuildContent for
 * the box, and OnDestroy ends the capture. Between the two, the box's focus and Enter events lead
 * to Close, and the window's own focus event to CloseIfUnfocused. Each derived destructor must
 * call Shutdown itself, while its OnDestroy and its box can still be reached.
 */
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"

#include "core/runtime/NamedObjectsFactory.h"
#include "core/threads/InvokeOwned.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/info/ParamInfo.h"
#include "win/Styles.h"
#include "win/Window.h"

namespace Tovik::DataModel::GUIWidgets {

namespace Win = Platform::Win;

namespace {

// Destroys a window by its handle when it runs, so that it stays harmless whatever became of the
// dialog that queued it.
class CDestroyWindowCommand : public Core::ICommand {
public:
    explicit CDestroyWindowCommand(Win::HWND window)
        : m_window(window) {}
    void Execute() override {
        if (Win::IsWindow(m_window))
            Win::DestroyWindow(m_window);
    }

private:
    Win::HWND m_window;
};

} // namespace

// --- shared ---

CGUISysFineEditDialogBase::CGUISysFineEditDialogBase(GUI::Widgets::CTextEditBoxBase& box)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsHandler())
    , m_box(box)
    , m_closeIfUnfocusedCommand(this, &CGUISysFineEditDialogBase::CloseIfUnfocused)
    , m_closeCommand(this, &CGUISysFineEditDialogBase::Close) {}

// Leaves the window alone: by now the derived OnDestroy can no longer be called, and m_box refers
// to a member that is already destroyed.
CGUISysFineEditDialogBase::~CGUISysFineEditDialogBase() = default;

void CGUISysFineEditDialogBase::Shutdown() {
    DestroySystemObject();
    RemoveClosingListeners();
}

bool CGUISysFineEditDialogBase::CreateSystemWindow(Win::HWND owner) {
    return CreateFrameWindow(owner, Win::WS_EX_TOOLWINDOW);
}

void CGUISysFineEditDialogBase::Close() {
    DestroySystemObject();
}

// The destruction is queued, so it happens after the focus event that led here has been handled,
// whereas Close destroys within the call.
void CGUISysFineEditDialogBase::CloseIfUnfocused() {
    if (HasFocus() || GetHandle() == nullptr)
        return;
    System::InvokeAsyncOwned(GetThreadInvoker(),
                             std::make_unique<CDestroyWindowCommand>(GetHandle()));
}

// BuildContent sizes the content from the box, so a width set after that no longer reaches the
// window. The derived constructors call this, as the box does not exist yet in the base
// constructor.
void CGUISysFineEditDialogBase::SetBoxWidth(int width) {
    const Core::C2DSize size = m_box.GetSize();
    m_box.SetSize({width, size.height});
}

// Also runs when nothing was joined, on a first creation or for a dialog that was never opened.
void CGUISysFineEditDialogBase::RemoveClosingListeners() {
    m_box.GetFocusChangedEvent().RemoveListener(&m_closeCommand);
    GetFocusChangedEvent().RemoveListener(&m_closeIfUnfocusedCommand);
    m_box.GetEnterEvent().RemoveListener(&m_closeCommand);
}

bool CGUISysFineEditDialogBase::PrepareCreate(const GUI::IWindowCreateEvent& event) {
    SetCloseOnEscape(true);
    // The qualified call reaches the standard handler; a virtual one would come back to the
    // derived OnCreate. The result is kept until the listeners are gone, so a failed creation
    // drops them too.
    const bool created = GUI::CWidgetEventsTarget::OnCreate(event);
    // A window created again joins each event once.
    RemoveClosingListeners();
    return created;
}

// Both failures return before a listener is joined, so a failed creation leaves none behind.
bool CGUISysFineEditDialogBase::BuildContent() {
    GUI::IWidget* content = GetContentWidget();
    if (content == nullptr)
        return false;
    if (!m_box.CreateSystemObject(*content))
        return false;
    m_box.SelectAll();
    // The box fills the client area exactly. The window's own content widget measures the
    // client area, so its size is set directly rather than through an automatic layout cell,
    // which would add the window's frame to it a second time.
    m_box.SetPosition({0, 0});
    content->SetSize(m_box.GetSize());

    // The focus is set before the listeners join: m_closeCommand closes on a focus change of the
    // box without asking its direction, so gaining the focus here could close the window during
    // its creation.
    m_box.SetFocus(true);
    m_box.GetFocusChangedEvent().AppendListener(&m_closeCommand);
    GetFocusChangedEvent().AppendListener(&m_closeIfUnfocusedCommand);
    m_box.GetEnterEvent().AppendListener(&m_closeCommand);
    return true;
}

// --- parameter ---

CGUISysParamFineEditDialog::CGUISysParamFineEditDialog(Controls::IParamControl& control)
    : CGUISysFineEditDialogBase(m_editBox)
    , m_paramChangedCommand(this, &CGUISysParamFineEditDialog::OnParamChanged)
    , m_control(control) {
    // Joined for the dialog's whole life and not just while the window is open, so a change made
    // while it is closed also reaches OnParamChanged.
    m_control.GetParamInfoChangedEvent().AppendListener(&m_paramChangedCommand);
    SetBoxWidth(kEditWidth);
}

CGUISysParamFineEditDialog::~CGUISysParamFineEditDialog() {
    // First, so that a window still open runs this class's OnDestroy, which needs both the box and
    // the control.
    Shutdown();
    m_control.GetParamInfoChangedEvent().RemoveListener(&m_paramChangedCommand);
}

void CGUISysParamFineEditDialog::OnParamChanged() {
    if (ICaptureParam* param = m_control.GetWritableParam())
        m_editBox.GetParamTextControl().Connect(param);
    else
        m_editBox.GetParamTextControl().Disconnect();
}

bool CGUISysParamFineEditDialog::OnCreate(const GUI::IWindowCreateEvent& event) {
    // The box is connected before BuildContent creates it, so that SelectAll finds the parameter's
    // text. Without a writable parameter the title is left as it was, but the window is still
    // built.
    ICaptureParam* param = m_control.GetWritableParam();
    if (param != nullptr)
        m_editBox.GetParamTextControl().Connect(param);
    const bool created = PrepareCreate(event);

    if (param != nullptr) {
        const Objects::IConstParamInfo& info = param->GetInfo();
        Core::CCharString displayName;
        SetTitle(ReadMetadataText(info.GetObjectsFactory(), "display_name", displayName)
                     ? static_cast<const char*>(displayName)
                     : info.GetName());
    }
    // A window that is not created still gets its destroy event, which ends this gesture.
    if (!created || !BuildContent()) {
        m_control.BeginCapture();
        m_editBox.GetParamTextControl().Disconnect();
        return false;
    }
    m_control.BeginCapture();
    return true;
}

// Ends the capture without asking whether the creation succeeded, which balances because both
// exits of OnCreate begin one.
void CGUISysParamFineEditDialog::OnDestroy(const GUI::IEvent&) {
    m_editBox.GetParamTextControl().Disconnect();
    m_control.EndCapture();
}

// --- string ---

CGUISysStringFineEditDialog::CGUISysStringFineEditDialog(ICaptureString& string)
    : CGUISysFineEditDialogBase(m_editBox)
    , m_editBox(&string)
    , m_string(string) {
    SetBoxWidth(kEditWidth);
}

CGUISysStringFineEditDialog::~CGUISysStringFineEditDialog() {
    Shutdown();
}

bool CGUISysStringFineEditDialog::OnCreate(const GUI::IWindowCreateEvent& event) {
    // Begun before anything can fail, so the EndCapture in OnDestroy has its match whether or not
    // the creation succeeds.
    m_string.BeginCapture();
    const bool created = PrepareCreate(event);
    SetTitle(m_editBox.GetStringControl().GetInfo().GetName());
    return created && BuildContent();
}

void CGUISysStringFineEditDialog::OnDestroy(const GUI::IEvent&) {
    m_string.EndCapture();
}

bool ShowFineEditDialog(CGUISysFineEditDialogBase& dialog, Platform::Win::HWND owner,
                        const Core::C2DPoint& screenPoint) {
    // Hidden until it is placed, so the window does not appear at its initial position and then
    // jump to the screen point.
    dialog.SetVisible(false);
    if (owner == nullptr || !dialog.Create(owner))
        return false;
    dialog.SetPosition(screenPoint);
    dialog.MakeTopMost();
    dialog.SetVisible(true);
    return true;
}

} // namespace Tovik::DataModel::GUIWidgets
