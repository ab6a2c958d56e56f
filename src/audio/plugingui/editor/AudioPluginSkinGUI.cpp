#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "audio/plugingui/export/ExportPluginObjects.h"

#include "core/ScopedLock.h"
#include "core/files/Path.h"
#include "core/files/SpecialFolders.h"
#include "core/threads/InvokeOwned.h"
#include "gui/GUIUtilities.h"
#include "gui/windows/WindowGeometry.h"
#include "serialization/history/HistoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Tovik::Audio::Plugin {

namespace {

// Past this a skin's window stores would take gigabytes; a larger product loads at it.
constexpr double kMaxSkinLoadScale = 8.0;

bool IsUsableScale(double scale) {
    return std::isfinite(scale) && scale > 0.0;
}

// The scale a skin is built at: the host's times the user's zoom, kept positive, finite and
// bounded whichever of the two holds a value out of range.
double SkinLoadScale(double hostScale, double zoom) {
    const double scale = hostScale * zoom;
    if (std::isnan(scale) || scale <= 0.0)
        return IsUsableScale(hostScale) ? std::min(hostScale, kMaxSkinLoadScale) : 1.0;
    return std::min(scale, kMaxSkinLoadScale);
}

// One side of a rectangle, never negative, within what a window holds.
int RectSide(long from, long to) {
    const std::int64_t side = static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from);
    return static_cast<int>(std::clamp<std::int64_t>(side, 0, GUI::kMaxWindowCoordinate));
}

} // namespace

// The reload posted to the window's thread. The widget's invoker also runs its pending jobs
// while the window is being destroyed (on Close, or when the host destroys its own window):
// the job then finds the invoker detached from the thread and drops the reload. A job that runs
// after the editor has gone finds the editor's token expired.
class CAudioPluginSkinGUI::CReloadJob : public Core::ICommand {
public:
    explicit CReloadJob(const std::shared_ptr<CAudioPluginSkinGUI*>& token)
        : m_token(token) {}
    void Execute() override {
        if (const std::shared_ptr<CAudioPluginSkinGUI*> editor = m_token.lock())
            (*editor)->RunScheduledReload();
    }

private:
    std::weak_ptr<CAudioPluginSkinGUI*> m_token;
};

CAudioPluginSkinGUI::CCommandScope::CCommandScope(CAudioPluginSkinGUI& editor)
    : m_editor(editor) {
    ++m_editor.m_commandsInProgress;
}

CAudioPluginSkinGUI::CCommandScope::~CCommandScope() {
    if (--m_editor.m_commandsInProgress == 0)
        m_editor.OnWidgetMessagesEnded();
}

CAudioPluginSkinGUI::CAudioPluginSkinGUI()
    : m_sizeChangedCommand(this, &CAudioPluginSkinGUI::OnSkinWidgetSizeChanged)
    , m_windowCreatedCommand(this, &CAudioPluginSkinGUI::OnWindowCreated)
    , m_windowDestroyedCommand(this, &CAudioPluginSkinGUI::OnWindowDestroyed)
    , m_parentChangedCommand(this, &CAudioPluginSkinGUI::OnParentChanged)
    , m_messagesEndedCommand(this, &CAudioPluginSkinGUI::OnWidgetMessagesEnded)
    , m_token(std::make_shared<CAudioPluginSkinGUI*>(this)) {
    char* folder = nullptr;
    System::GetModuleDataFolderPath(folder);
    m_dataFolder.Attach(folder);
}

CAudioPluginSkinGUI::~CAudioPluginSkinGUI() {
    m_token.reset();
    if (m_skinWidget) {
        m_skinWidget->GetCreatedEvent().RemoveListener(&m_windowCreatedCommand);
        m_skinWidget->GetDestroyedEvent().RemoveListener(&m_windowDestroyedCommand);
        m_skinWidget->GetParentChangedEvent().RemoveListener(&m_parentChangedCommand);
        m_skinWidget->GetMessagesEndedEvent().RemoveListener(&m_messagesEndedCommand);
        m_skinWidget->GetSizeChangedEvent().RemoveListener(&m_sizeChangedCommand);
    }
    SetGUIConnections(nullptr);
}

AppEngine::CGUISkinWidget& CAudioPluginSkinGUI::GetSkinWidget() {
    System::CScopedLock lock(m_lock);
    if (!m_skinWidget) {
        m_skinWidget = std::make_unique<AppEngine::CGUISkinWidget>();
        m_skinWidget->GetCreatedEvent().AddListener(&m_windowCreatedCommand);
        m_skinWidget->GetDestroyedEvent().AddListener(&m_windowDestroyedCommand);
        m_skinWidget->GetParentChangedEvent().AddListener(&m_parentChangedCommand);
        m_skinWidget->GetMessagesEndedEvent().AddListener(&m_messagesEndedCommand);
    }
    return *m_skinWidget;
}

void CAudioPluginSkinGUI::SetGUIConnections(const IPluginGUIConnections* connections) {
    System::CScopedLock lock(m_lock);
    if (m_skinWidget)
        m_skinWidget->UnloadSkin();
    m_connections.Assign(connections);
    m_pluginConnected = connections != nullptr;
}

bool CAudioPluginSkinGUI::Open(Platform::Win::HWND__* parent) {
    System::CScopedLock lock(m_lock);
    m_parentWindow = parent;
    if (parent != nullptr && !GetSkinWidget().IsCreated()) {
        GetSkinWidget().SetPosition({0, 0});
        // A window the host destroyed left the command attached.
        GetSkinWidget().GetSizeChangedEvent().RemoveListener(&m_sizeChangedCommand);
        GetSkinWidget().GetSizeChangedEvent().AddListener(&m_sizeChangedCommand);
        GetSkinWidget().SetVisible(true);
        LoadSkin();
        GetSkinWidget().BringToFront();
        if (Serialization::IHistoryManager* history = m_connections.GetTable().historyManager)
            history->UpdateCurrentState();
        return true;
    }
    if (m_parentWindow == nullptr)
        return false;
    GUI::SetParentWindow(GetSkinWidget().GetHandle(), m_parentWindow);
    return true;
}

void CAudioPluginSkinGUI::Close() {
    {
        System::CScopedLock lock(m_lock);
        if (m_skinWidget)
            m_skinWidget->GetSizeChangedEvent().RemoveListener(&m_sizeChangedCommand);
        m_parentWindow = nullptr;
        m_sizeChangePending = false;
        m_skinReloadPending = false;
        m_reloadWaiting = false;
    }
    // Outside the lock: the window's invoker runs its pending jobs as the window goes, holding
    // its own lock, and a job of ours takes the editor's lock after it. Only the window thread
    // closes, so nothing can come between.
    if (m_skinWidget)
        m_skinWidget->DestroySystemObject();
}

bool CAudioPluginSkinGUI::SetScaleFactor(double factor) {
    System::CScopedLock lock(m_lock);
    if (!IsUsableScale(factor) || factor == m_hostScaleFactor)
        return true;
    m_hostScaleFactor = factor;
    ScheduleSkinReload();
    return true;
}

void CAudioPluginSkinGUI::SetVisible(bool visible) {
    if (GetSkinWidget().IsVisible() != visible)
        GetSkinWidget().SetVisible(visible);
}

void CAudioPluginSkinGUI::SetRect(const Platform::Win::RECT& rect) {
    GetSkinWidget().SetPosition({static_cast<int>(rect.left), static_cast<int>(rect.top)});
    GetSkinWidget().SetSize({RectSide(rect.left, rect.right), RectSide(rect.top, rect.bottom)});
}

Core::C2DSize& CAudioPluginSkinGUI::GetSize(Core::C2DSize& size) {
    size = GUI::GetWindowSize(GetWindowHandle());
    return size;
}

double CAudioPluginSkinGUI::GetOpacity() const {
    // Reading the opacity asks the parent window; nothing of the widget changes.
    return m_skinWidget ? m_skinWidget->GetOpacity() : 1.0;
}

bool CAudioPluginSkinGUI::AddCustomActionFactory(const char* name,
                                                 AppEngine::ICustomActionFactory* factory,
                                                 bool owned) {
    return GetSkinWidget().GetCustomAppModel().AddCustomActionFactory(name, factory, owned);
}

void CAudioPluginSkinGUI::SetVariable(const char* name, const char* value) {
    GetSkinWidget().GetCustomAppModel().SetVariable(name, value);
}

bool CAudioPluginSkinGUI::AddCustomWidgetFactory(const char* tag,
                                                 const AppEngine::ICustomWidgetFactory* factory,
                                                 bool owned) {
    return GetSkinWidget().AddCustomWidgetFactory(tag, factory, owned);
}

bool CAudioPluginSkinGUI::LoadSkin() {
    System::CScopedLock lock(m_lock);
    const double scale = SkinLoadScale(m_hostScaleFactor, m_skinZoom);
    const bool hasFile = m_skinFile != "";
    const bool shown =
        hasFile && !m_forceFullReload && GetSkinWidget().IsSkinLoaded(m_skinFile, scale);
    m_forceFullReload = false;
    // A skin about to be replaced does not open with the new window first.
    if (!shown)
        GetSkinWidget().UnloadSkin();
    // The window's creation and the load each resize the widget: the host hears of it once.
    m_sizeNotificationAllowed = false;
    bool loaded = false;
    if (GetSkinWidget().IsCreated() ||
        (m_parentWindow != nullptr &&
         GetSkinWidget().CreateChildWindow(m_parentWindow, true, true, 0)))
        loaded = shown || (hasFile && ExportConnectedPlugin() &&
                           GetSkinWidget().LoadSkinFile(m_skinFile, scale));
    m_sizeNotificationAllowed = true;
    if (m_sizeChangePending && GetSkinWidget().IsCreated())
        NotifySizeChanged();
    return loaded;
}

void CAudioPluginSkinGUI::ScheduleSkinReload() {
    System::CScopedLock lock(m_lock);
    if (!m_skinReloadPending)
        PostSkinReload();
}

void CAudioPluginSkinGUI::ChangeSkinFile(const char* path) {
    System::CScopedLock lock(m_lock);
    System::CPath normalized(path);
    normalized.Normalize();
    if (m_skinFile == normalized.GetString())
        return;
    m_skinFile = normalized.GetString();
    m_useGlobalSkin = false;
    if (Serialization::IHistoryManager* history = m_connections.GetTable().historyManager)
        history->RecordState();
}

void CAudioPluginSkinGUI::SetValuePolling(bool polling) {
    System::CScopedLock lock(m_lock);
    m_valuePolling = polling;
}

// The connected plug-in's objects that the skin refers to join the skin's model before the skin
// is read; the model deletes them when the skin unloads. False when the skin cannot be read.
bool CAudioPluginSkinGUI::ExportConnectedPlugin() {
    if (!m_pluginConnected)
        return true;
    AppEngine::ISkinModelExposure* used = m_skinWidget->PreParseSkinFile(m_skinFile);
    if (used == nullptr)
        return false;
    ExportPluginObjects(m_connections, m_skinWidget->GetSkinData().GetModel(), used, nullptr,
                        nullptr, nullptr, nullptr, m_valuePolling);
    return true;
}

void CAudioPluginSkinGUI::PostSkinReload() {
    // Without a widget there is no window to reload into.
    m_skinReloadPending =
        m_skinWidget && System::InvokeAsyncOwned(m_skinWidget->GetThreadInvoker(),
                                                 std::make_unique<CReloadJob>(m_token));
}

void CAudioPluginSkinGUI::RunScheduledReload() {
    System::CScopedLock lock(m_lock);
    if (!m_skinReloadPending)
        return;
    if (!m_skinWidget->GetThreadInvoker().IsInvokerThread()) {
        // Run by the window's destruction: nothing to reload into.
        m_skinReloadPending = false;
        return;
    }
    if (IsCommandInProgress()) {
        // Still pending, so that further changes post nothing: posting again at once would spin
        // inside the command's modal loop.
        m_reloadWaiting = true;
        return;
    }
    m_skinReloadPending = false;
    // Loaded here and now: a load the widget deferred would end after this build had gone on
    // (and told the host its size) against the skin still loaded.
    m_skinWidget->RunAsOwnJob([this] { LoadSkin(); });
}

bool CAudioPluginSkinGUI::IsCommandInProgress() const {
    // The job's own message is one of the widget's messages in progress.
    return m_skinWidget->GetMessagesInProgress() > 1 || m_commandsInProgress > 0;
}

void CAudioPluginSkinGUI::OnWidgetMessagesEnded() {
    System::CScopedLock lock(m_lock);
    if (!m_reloadWaiting || m_commandsInProgress > 0 || m_skinWidget->GetMessagesInProgress() > 0)
        return;
    m_reloadWaiting = false;
    PostSkinReload();
}

void CAudioPluginSkinGUI::OnSkinWidgetSizeChanged() {
    m_sizeChangePending = true;
    if (m_skinWidget->IsCreated() && m_sizeNotificationAllowed)
        NotifySizeChanged();
}

void CAudioPluginSkinGUI::NotifySizeChanged() {
    m_sizeChangePending = false;
    m_sizeChanged.Notify();
}

void CAudioPluginSkinGUI::OnWindowCreated() {
    if (IConnectNotify* notify = GetConnectNotify())
        notify->SetConnected(true);
}

void CAudioPluginSkinGUI::OnWindowDestroyed() {
    if (IConnectNotify* notify = GetConnectNotify())
        notify->SetConnected(false);
}

void CAudioPluginSkinGUI::OnParentChanged() {
    Platform::Win::HWND__* handle = m_skinWidget->GetHandle();
    m_parentWindow = handle != nullptr ? GUI::GetParentWindowIfChild(handle) : nullptr;
}

} // namespace Tovik::Audio::Plugin
