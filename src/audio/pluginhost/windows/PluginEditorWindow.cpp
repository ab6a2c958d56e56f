#include "audio/pluginhost/windows/PluginEditorWindow.h"

#include "audio/plugingui/editor/PluginEditor.h"
#include "datamodel/info/ObjectInfo.h"
#include "gui/TimerCommand.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowGeometry.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <optional>
#include <utility>

namespace Tovik::Audio::PluginHost {

namespace Win = Platform::Win;

namespace {

constexpr int kEditorIdlePeriodMs = 50;
// A target echoing a key back reaches the window again; this many forwards may be nested.
constexpr int kMaxNestedKeyForwards = 2;

} // namespace

CPluginEditorWindow::CPluginEditorWindow(GUI::IWidget* keyTarget)
    : m_sizeChangedCommand(this, &CPluginEditorWindow::OnEditorSizeChanged)
    , m_windowEvents(*this)
    , m_keyEvents(GUI::CWindow::GetKeyboardTarget(), keyTarget) {}

CPluginEditorWindow::~CPluginEditorWindow() {
    ReleaseEditor();
    // Destroyed here, while the window events still exist to stop the idle timer.
    DestroySystemObject();
    m_windowEvents.StopIdleTimer();
}

bool CPluginEditorWindow::SetEditor(Plugin::IPluginEditor* editor,
                                    const DataModel::IConstObjectInfo* nameSource, Win::HWND owner,
                                    bool unaware) {
    ReleaseEditor();
    m_editor = editor;
    if (editor == nullptr)
        return false;
    // A window made DPI-unaware is scaled by the system, and so is the editor inside it.
    std::optional<GUI::CDpiUnawareScope> unawareScope;
    if (unaware)
        unawareScope.emplace();
    const bool wasVisible = IsVisible();
    SetVisible(false);
    editor->GetSizeChangedEvent().AddListener(&m_sizeChangedCommand);
    SetTitle("Loading...");
    const bool created = Create(owner);
    m_titleName = nameSource != nullptr ? nameSource->GetName() : "Plug-In";
    ApplyTitle();
    SetVisible(wasVisible);
    return created;
}

bool CPluginEditorWindow::SetEditor(Plugin::IPluginEditor* editor,
                                    const DataModel::IConstObjectInfo* nameSource,
                                    GUI::IObject& owner, bool unaware) {
    Win::HWND handle = owner.GetParentHandle();
    if (handle == nullptr) {
        ReleaseEditor();
        return false;
    }
    return SetEditor(editor, nameSource, handle, unaware);
}

void CPluginEditorWindow::SetTitlePrefix(const char* prefix) {
    if (m_titlePrefix == prefix)
        return;
    m_titlePrefix = prefix;
    ApplyTitle();
}

void CPluginEditorWindow::FitToEditor() {
    GUI::IWidget* content = GetContentWidget();
    if (content == nullptr || m_editor == nullptr || !m_editorOpen)
        return;
    const Core::C2DSize size = m_editor->GetSize();
    if (!(GUI::GetWindowSize(content->GetHandle()) == size))
        GUI::SetWindowPhysicalSize(content->GetHandle(), size);
}

bool CPluginEditorWindow::CreateSystemWindow(Win::HWND owner) {
    // The editor decides the size: no sizing border, no maximise box.
    return CreateGenericWindow(owner, kFlagClose | kFlagMinimize | kFlagTitleBar);
}

void CPluginEditorWindow::ProcessNativeEvent(GUI::INativeEvent& event) {
    switch (event.GetMessage()) {
    case Win::WM_DPICHANGED:
        // The base would keep the window's logical size; the editor's size is what counts here.
        CallDefaultWindowProc(event);
        if (m_resizeGuard == 0) {
            ++m_resizeGuard;
            OnDpiChanged(event.GetLParam());
            --m_resizeGuard;
        }
        return;
    case Win::WM_MOVE:
        if (m_resizeGuard == 0)
            FitToEditor();
        break;
    case Win::WM_CLOSE:
        // The close box destroys the window; the editor closes first, while its parent still
        // stands, so that the plug-in can remove its own windows and let go of their class.
        CloseOpenEditor();
        break;
    default:
        break;
    }
    GUI::CFrameWindow::ProcessNativeEvent(event);
}

void CPluginEditorWindow::ReleaseEditor() {
    if (m_editor == nullptr)
        return;
    m_editor->GetSizeChangedEvent().RemoveListener(&m_sizeChangedCommand);
    // Closed while its parent window still stands: a plug-in destroys its own windows (and lets
    // go of their class) then, which it cannot once the window system is destroying the parent.
    std::exchange(m_editor, nullptr)->Close();
    m_editorOpen = false;
    if (IsCreated())
        DestroySystemObject();
}

void CPluginEditorWindow::CloseOpenEditor() {
    if (m_editor != nullptr && m_editorOpen)
        m_editor->Close();
    m_editorOpen = false;
}

void CPluginEditorWindow::OnEditorSizeChanged() {
    // The editor's size is in the terms of the window's DPI awareness, whatever the thread's.
    const GUI::DpiAwarenessContext previous = GUI::SetThreadDpiAwarenessFromWindow(GetHandle());
    FitToEditor();
    GUI::SwapThreadDpiAwarenessContext(previous);
}

void CPluginEditorWindow::OnDpiChanged(Win::LPARAM suggested) {
    if (suggested != 0) {
        const auto* rect = reinterpret_cast<const Win::RECT*>(suggested);
        Win::SetWindowPos(GetHandle(), nullptr, rect->left, rect->top, 0, 0,
                          Win::SWP_NOSIZE | Win::SWP_NOZORDER | Win::SWP_NOACTIVATE);
    }
    GUI::IWidget* content = GetContentWidget();
    if (content != nullptr && m_editor != nullptr && m_editorOpen)
        GUI::SetWindowPhysicalSize(content->GetHandle(), m_editor->GetSize());
}

void CPluginEditorWindow::ApplyTitle() {
    Core::CCharString title(m_titlePrefix);
    title.Append(m_titleName);
    SetTitle(title);
}

CPluginEditorWindow::CWindowEvents::CWindowEvents(CPluginEditorWindow& window)
    : GUI::CWidgetEventsTarget(window.GUI::CWindow::GetEventsHandler())
    , m_window(window) {}

bool CPluginEditorWindow::CWindowEvents::OnCreate(const GUI::IWindowCreateEvent& event) {
    if (!GUI::CWidgetEventsTarget::OnCreate(event))
        return false;
    GUI::IWidget* content = m_window.GetContentWidget();
    Plugin::IPluginEditor* editor = m_window.m_editor;
    // An editor that does not open leaves the window at its own size; its idle time still runs.
    m_window.m_editorOpen = editor != nullptr && content != nullptr &&
                            editor->Open(content->GetHandle(), nullptr, nullptr);
    m_window.FitToEditor();
    m_idleCommand = GUI::AddTimerCommand(&m_window.GetTimerProvider(), kEditorIdlePeriodMs, this,
                                         &CWindowEvents::OnIdleTimer);
    return true;
}

void CPluginEditorWindow::CWindowEvents::OnDestroy(const GUI::IEvent& event) {
    m_window.CloseOpenEditor();
    StopIdleTimer();
    GUI::CWidgetEventsTarget::OnDestroy(event);
}

void CPluginEditorWindow::CWindowEvents::StopIdleTimer() {
    if (m_idleCommand == nullptr)
        return;
    m_window.GetTimerProvider().RemoveTimer(m_idleCommand, true);
    m_idleCommand = nullptr;
}

void CPluginEditorWindow::CWindowEvents::OnIdleTimer() {
    if (m_window.m_editor != nullptr)
        m_window.m_editor->Idle();
}

CPluginEditorWindow::CWindowKeyEvents::CWindowKeyEvents(GUI::IKeyboardTarget& defaultTarget,
                                                        GUI::IWidget* keyTarget)
    : GUI::CKeyboardTarget(&defaultTarget)
    , m_keyTarget(keyTarget) {}

void CPluginEditorWindow::CWindowKeyEvents::OnKeyDown(const GUI::IKeyEvent& event) {
    if (m_keyTarget != nullptr)
        Forward(event, m_pressedDepth);
    else
        GUI::CKeyboardTarget::OnKeyDown(event);
}

void CPluginEditorWindow::CWindowKeyEvents::OnKeyUp(const GUI::IKeyEvent& event) {
    if (m_keyTarget != nullptr)
        Forward(event, m_releasedDepth);
    else
        GUI::CKeyboardTarget::OnKeyUp(event);
}

bool CPluginEditorWindow::CWindowKeyEvents::WantsKey(const GUI::IKeyEvent& event) {
    return m_keyTarget != nullptr || GUI::CKeyboardTarget::WantsKey(event);
}

void CPluginEditorWindow::CWindowKeyEvents::Forward(const GUI::IKeyEvent& event, int& depth) {
    const GUI::INativeEvent* native = event.GetNativeEvent();
    if (native == nullptr || depth >= kMaxNestedKeyForwards)
        return;
    ++depth;
    GUI::CWin32NativeEvent message(*native);
    m_keyTarget->SendNativeEvent(message);
    --depth;
}

} // namespace Tovik::Audio::PluginHost
