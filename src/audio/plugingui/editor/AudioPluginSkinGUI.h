#pragma once

#include "appengine/skin/loader/CustomActionFactories.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "audio/plugin/GUIConnections.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/EventProvider.h"

#include <memory>

namespace Tovik::AppEngine {
class ICustomWidgetFactory;
} // namespace Tovik::AppEngine

namespace Tovik::Audio::Plugin {

// The plug-in editor as the product offers it to embedding code: the plug-in core's editor that
// also takes the embedding code's action types, skin variables and widget types for the skins it
// loads.
class ICustomPluginGUI : public virtual IPluginGUI, public virtual AppEngine::ICustomAppModel {
public:
    // Widgets of the tag in the skins loaded from now on (owned: deleted with the editor);
    // always true.
    virtual bool AddCustomWidgetFactory(const char* tag,
                                        const AppEngine::ICustomWidgetFactory* factory,
                                        bool owned) = 0;
    ~ICustomPluginGUI() override = default;
};

// The wah's editor: a skin widget that shows the editor's skin file inside the host's window,
// loaded at the host's scale times the user's zoom, and the plug-in's connections the skin needs.
//
// Threads: the public operations take the editor's recursive lock and may come from any thread;
// the skin widget's window belongs to the thread that opened it, and skin reloads run there,
// posted through the widget's invoker. A reload never runs inside one of the skin's commands or
// the editor's own: it waits until both have ended (see ScheduleSkinReload).
//
// Ownership: owns the skin widget and its copy of the connections; the connections' objects are
// the plug-in instance's, valid while it is connected.
class CAudioPluginSkinGUI : public virtual ICustomPluginGUI {
public:
    CAudioPluginSkinGUI();
    ~CAudioPluginSkinGUI() override;
    CAudioPluginSkinGUI(const CAudioPluginSkinGUI&) = delete;
    CAudioPluginSkinGUI& operator=(const CAudioPluginSkinGUI&) = delete;

    // IPluginGUI
    void SetGUIConnections(const IPluginGUIConnections* connections) override;
    bool Open(Platform::Win::HWND__* parent) override;
    void Close() override;
    // A NaN, infinite, zero or negative factor is refused (true, nothing changes).
    bool SetScaleFactor(double factor) override;
    void SetVisible(bool visible) override;
    // An inverted side gives a size of 0 on that side.
    void SetRect(const Platform::Win::RECT& rect) override;
    void CustomCommand() override {}
    Core::C2DSize& GetSize(Core::C2DSize& size) override;
    const char* GetCustomText() const override { return ""; }
    Platform::Win::HWND__* GetWindowHandle() const override {
        return m_skinWidget ? m_skinWidget->GetHandle() : nullptr;
    }
    Core::IEventProvider* GetSizeChangedEvent() override { return &m_sizeChanged; }
    Core::IEventProvider* GetStateChangedEvent() override { return &m_stateChanged; }
    double GetOpacity() const override;
    Core::IEventProvider* GetOpacityChangedEvent() override {
        return &GetSkinWidget().GetOpacityChangedEvent();
    }
    // The editor keeps no stored settings of its own yet: nothing to bracket, write or read.
    void BeginStateLoad() override {}
    void EndStateLoad() override {}
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }

    // ICustomAppModel: passed on to the skin widget's model loader.
    bool AddCustomActionFactory(const char* name, AppEngine::ICustomActionFactory* factory,
                                bool owned) override;
    void SetVariable(const char* name, const char* value) override;
    // ICustomPluginGUI
    bool AddCustomWidgetFactory(const char* tag, const AppEngine::ICustomWidgetFactory* factory,
                                bool owned) override;

    // Loads the skin file at the host scale times the zoom into the skin widget, unless it shows
    // that file at that scale already, creating the widget's window inside the parent window
    // when there is none; true when the skin is loaded. The host hears of the size once, at the
    // end, when it changed.
    bool LoadSkin();
    // Posts one skin reload to the window's thread unless one is pending already; several
    // changes before that thread runs give one reload. The reload waits while a command of the
    // skin or of the editor runs, and is posted again once they have all ended.
    void ScheduleSkinReload();
    // Imposes a skin file on the editor (a derived editor's own skin): the normalised path
    // replaces the skin file and the editor stops following the global skin. The next load
    // shows it.
    void ChangeSkinFile(const char* path);
    // Whether the plug-in values published to the skin are read at every tick of their timers
    // (for a plug-in whose values change without telling), instead of when their source has
    // announced a change. Taken by the next skin load.
    void SetValuePolling(bool polling);
    bool IsValuePolling() const { return m_valuePolling; }

    // Made when first needed: an instance whose editor never opens never builds a skin widget
    // (whose construction resolves the system's default font).
    AppEngine::CGUISkinWidget& GetSkinWidget();
    const CGUIConnections& GetGUIConnections() const { return m_connections; }

protected:
    // Brackets a command of the editor that a skin reload must not interrupt (its actions and
    // setup commands, which reach the window's thread as jobs the skin widget cannot tell from
    // others). Window thread.
    class CCommandScope {
    public:
        explicit CCommandScope(CAudioPluginSkinGUI& editor);
        ~CCommandScope();
        CCommandScope(const CCommandScope&) = delete;
        CCommandScope& operator=(const CCommandScope&) = delete;

    private:
        CAudioPluginSkinGUI& m_editor;
    };

private:
    class CReloadJob;

    void OnSkinWidgetSizeChanged();
    void NotifySizeChanged();
    void OnWindowCreated();
    void OnWindowDestroyed();
    void OnParentChanged();
    void OnWidgetMessagesEnded();
    void PostSkinReload();
    void RunScheduledReload();
    bool IsCommandInProgress() const;
    bool ExportConnectedPlugin();
    IConnectNotify* GetConnectNotify() const { return m_connections.GetTable().connectNotify; }

    bool m_useGlobalSkin = true;
    Core::CCharString m_skinFile;
    double m_skinZoom = 1.0;
    double m_hostScaleFactor = 1.0;
    Core::CCharString m_dataFolder;
    Core::TCommand<CAudioPluginSkinGUI> m_sizeChangedCommand;
    Core::CEventProvider m_sizeChanged;
    Core::CEventProvider m_stateChanged;
    Core::TCommand<CAudioPluginSkinGUI> m_windowCreatedCommand;
    Core::TCommand<CAudioPluginSkinGUI> m_windowDestroyedCommand;
    Core::TCommand<CAudioPluginSkinGUI> m_parentChangedCommand;
    bool m_sizeChangePending = false;
    bool m_sizeNotificationAllowed = true;
    bool m_skinReloadPending = false;
    Platform::Win::HWND__* m_parentWindow = nullptr;
    std::unique_ptr<AppEngine::CGUISkinWidget> m_skinWidget;
    CGUIConnections m_connections;
    bool m_pluginConnected = false;
    bool m_valuePolling = false;
    System::CCriticalSection m_lock;
    bool m_forceFullReload = false;
    // The pending reload found a command running and waits for the last one to end.
    bool m_reloadWaiting = false;
    int m_commandsInProgress = 0;
    Core::TCommand<CAudioPluginSkinGUI> m_messagesEndedCommand;
    // Reset first by the destructor: a posted reload that runs later finds it gone.
    std::shared_ptr<CAudioPluginSkinGUI*> m_token;
};

} // namespace Tovik::Audio::Plugin
