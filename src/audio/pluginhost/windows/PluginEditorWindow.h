#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/windows/FrameWindow.h"

namespace Tovik::DataModel {
class IConstObjectInfo;
} // namespace Tovik::DataModel

namespace Tovik::Audio::Plugin {
class IPluginEditor;
} // namespace Tovik::Audio::Plugin

namespace Tovik::Audio::PluginHost {

// The top-level window in which a hosted plug-in shows its own editor. The editor opens inside
// the window's content widget each time the native window is created and closes when it is
// destroyed; meanwhile the window keeps its client area at the editor's size (when the editor
// resizes itself, when the window moves and across monitor DPI changes), gives the editor idle
// time every 50 ms, is titled after the plug-in, and passes key strokes on to the widget of the
// program's own editor so that its shortcuts keep working while the hosted editor has the focus.
// One window serves the editors of the plug-ins loaded one after the other: SetEditor closes the
// previous editor (its native window goes) before the next one opens in a new native window.
//
// Ownership: the editor, the name source and the key target are borrowed; the editor is never
// deleted here and must outlive its time in the window (SetEditor with another editor or null,
// or the window's destruction). Threads: the window's (the GUI thread), for every operation; the
// idle timer and the editor's size notifications run there.
class CPluginEditorWindow : public GUI::CFrameWindow {
public:
    // keyTarget receives the key strokes of the window (null: the window's default handling).
    explicit CPluginEditorWindow(GUI::IWidget* keyTarget);
    // Closes the editor when one is set (its native window goes first) and stops the idle timer.
    ~CPluginEditorWindow() override;
    CPluginEditorWindow(const CPluginEditorWindow&) = delete;
    CPluginEditorWindow& operator=(const CPluginEditorWindow&) = delete;

    // Closes the previous editor, then, for an editor, recreates the native window owned by owner
    // (a framed top-level window with close and minimise boxes, not resizable) with the editor
    // open inside, keeping the window's visibility. nameSource gives the plug-in's name for the
    // title (null: "Plug-In"). unaware creates the window DPI-unaware so that the system scales
    // an editor that knows nothing of DPI. False for a null editor, or when the native window
    // could not be created: the editor then stays set and closes with the window object.
    bool SetEditor(Plugin::IPluginEditor* editor, const DataModel::IConstObjectInfo* nameSource,
                   Platform::Win::HWND owner, bool unaware);
    // The same, owned by the window that owner names as its top-level window (GetParentHandle:
    // for a widget, the window holding it); when there is none, the previous editor is closed and
    // no editor is set (false).
    bool SetEditor(Plugin::IPluginEditor* editor, const DataModel::IConstObjectInfo* nameSource,
                   GUI::IObject& owner, bool unaware);
    Plugin::IPluginEditor* GetEditor() const { return m_editor; }

    // The text placed before the plug-in's name in the title; the same text again changes
    // nothing (a title set meanwhile by someone else stays).
    void SetTitlePrefix(const char* prefix);
    // Sizes the content widget's native window to the editor's size, when they differ; nothing
    // while the editor is not open in the window (an editor that failed to open leaves the
    // window at its own size, also when it moves).
    void FitToEditor();

    // CWindow
    bool CreateSystemWindow(Platform::Win::HWND owner) override;
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return m_windowEvents; }
    GUI::IKeyboardTarget& GetKeyboardTarget() override { return m_keyEvents; }
    // The DPI change and the move are handled here before (the DPI change: instead of) the
    // frame window's own handling.
    void ProcessNativeEvent(GUI::INativeEvent& event) override;

private:
    // The editor opens with the native window and closes with it; the idle timer lives as long.
    class CWindowEvents : public GUI::CWidgetEventsTarget {
    public:
        explicit CWindowEvents(CPluginEditorWindow& window);
        bool OnCreate(const GUI::IWindowCreateEvent& event) override;
        void OnDestroy(const GUI::IEvent& event) override;
        void StopIdleTimer();

    private:
        void OnIdleTimer();

        CPluginEditorWindow& m_window;
        Core::ICommand* m_idleCommand = nullptr;
    };

    // Forwards the window's key messages, as they came, to the key target. A target that sends a
    // key back to this window gets it again at most twice per direction; deeper echoes are
    // dropped, so that two windows passing keys to each other cannot recurse without end.
    class CWindowKeyEvents : public GUI::CKeyboardTarget {
    public:
        CWindowKeyEvents(GUI::IKeyboardTarget& defaultTarget, GUI::IWidget* keyTarget);
        void OnKeyDown(const GUI::IKeyEvent& event) override;
        void OnKeyUp(const GUI::IKeyEvent& event) override;
        bool WantsKey(const GUI::IKeyEvent& event) override;

    private:
        void Forward(const GUI::IKeyEvent& event, int& depth);

        GUI::IWidget* m_keyTarget;
        int m_pressedDepth = 0;
        int m_releasedDepth = 0;
    };

    // Closes the current editor (through the native window's destruction when it exists) and
    // forgets it.
    void ReleaseEditor();
    // Closes the editor when it is open in the native window.
    void CloseOpenEditor();
    void OnEditorSizeChanged();
    void OnDpiChanged(Platform::Win::LPARAM suggested);
    void ApplyTitle();

    int m_resizeGuard = 0;
    Plugin::IPluginEditor* m_editor = nullptr;
    // The editor's Open succeeded in the current native window.
    bool m_editorOpen = false;
    Core::TCommand<CPluginEditorWindow> m_sizeChangedCommand;
    CWindowEvents m_windowEvents;
    CWindowKeyEvents m_keyEvents;
    Core::CCharString m_titlePrefix;
    Core::CCharString m_titleName;
};

} // namespace Tovik::Audio::PluginHost
