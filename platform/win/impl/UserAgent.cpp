// The user agent in force, the default agent, and what surrounds every request.
#include "win/UserAgent.h"

#include "win/Input.h"
#include "win/Messages.h"
#include "win/Window.h"
#include "win/impl/DriverState.h"
#include "win/impl/Focus.h"
#include "win/impl/Internal.h"
#include "win/impl/Tree.h"
#include "win/impl/UserAgentCall.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace Tovik::Platform::Win {

namespace {

// No person: menus are dismissed, dialogs cancelled, message boxes answered IDOK.
class CDefaultAgent final : public IUserAgent {
public:
    // Decides who answers menus, dialogs and message boxes, and runs what must happen while such a
    // request is open. An installed agent is used if there is one, else a default that answers at
    // once without a person. RunWhileRequestOpen works on the calling thread with the desktop
    // mutex released around sends and driver steps. CModalOwner brackets a dialog, disabling the
    // owner's top-level window and restoring it at the end.
    std::vector<int> ChooseMenuItem(const CMenuView&, POINT, HWND) override { return {}; }
    SFileAnswer ChooseFile(const SFileRequest&) override { return {}; }
    SFolderAnswer ChooseFolder(const SFolderRequest&) override { return {}; }
    SColorAnswer ChooseColor(const SColorRequest&, IColorPreview&) override { return {}; }
    int AnswerMessageBox(const SMessageBoxRequest&) override { return 1; } // IDOK
};

// Not owned: the installer keeps the agent alive while requests may use it. Null selects the
// default.
std::atomic<IUserAgent*> g_agent{nullptr};

std::string LabelOf(const std::string& text) {
    std::string label;
    for (std::size_t i = 0; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&') {
            // The character after "&" is taken literally, so "&Open\tCtrl+O" gives "Open" and "A
            // && B" gives "A & B". A trailing "&" is dropped.
            if (++i >= text.size() || text[i] == '\t')
                break;
        }
        label += text[i];
    }
    return label;
}

// Depth-first search; path holds one index per level. If the second item's submenu has the label
// first, path is {1, 0}. An item wins over its own submenu, the first duplicate wins, and a failed
// search leaves path as it was.
bool FindPath(const std::vector<SMenuItemView>& items, std::string_view label,
              std::vector<int>& path) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        path.push_back(static_cast<int>(i));
        if ((!items[i].separator && items[i].label == label) ||
            FindPath(items[i].subMenu, label, path))
            return true;
        path.pop_back();
    }
    return false;
}

} // namespace

std::vector<int> CMenuView::PathOf(std::string_view label) const {
    std::vector<int> path;
    FindPath(m_items, label, path);
    return path;
}

void SetUserAgent(IUserAgent* agent) noexcept {
    g_agent.store(agent, std::memory_order_release);
}

namespace Impl {

std::string MenuLabelOf(const std::string& text) {
    return LabelOf(text);
}

IUserAgent& CurrentUserAgent() noexcept {
    static CDefaultAgent* const fallback = new CDefaultAgent; // outlives every request
    IUserAgent* agent = g_agent.load(std::memory_order_acquire);
    return agent ? *agent : *fallback;
}

bool RunWhileRequestOpen(HWND owner) {
    const std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    // A thread without a queue has no sends to serve or steps to run, so only the owner is
    // checked.
    if (!queue)
        return !owner || IsWindow(owner);
    // Copies the reference under the mutex, so the driver outlives its use even if a step replaces
    // it.
    const auto currentDriver = [] {
        std::lock_guard lock(Desktop().mutex);
        return Desktop().driver;
    };
    std::vector<std::function<void()>> due;
    if (const std::shared_ptr<CDriverState> driver = currentDriver())
        due = driver->OpenRequest(queue->id);
    for (std::function<void()>& step : due) {
        ServeIncomingSends(*queue);
        step();
    }
    for (;;) {
        ServeIncomingSends(*queue);
        if (owner && !IsWindow(owner))
            return false;
        // Fetched anew each round, since a step may have changed the driver. The request goes on
        // to the agent once no idle step is left.
        const std::shared_ptr<CDriverState> driver = currentDriver();
        if (!driver || !driver->RunIdleStep(queue->id))
            return true;
    }
}

CModalOwner::CModalOwner(HWND owner) {
    if (!owner)
        return;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        CWindowRecord* window = FindWindowLocked(owner);
        if (!window)
            return;
        CWindowRecord* top = TopLevelOf(*window);
        if (!top || !top->handle)
            return;
        m_top = top->handle;
        // Must be read before the window is disabled, because disabling it can move activation
        // elsewhere.
        m_activateAfter = top->thread && top->thread->active == m_top;
    }
    // Outside the locked block, as EnableWindow takes the mutex itself and sends messages.
    m_enableAfter = IsWindowEnabled(m_top);
    if (m_enableAfter)
        EnableWindow(m_top, FALSE);
}

CModalOwner::~CModalOwner() {
    if (!IsWindow(m_top))
        return;
    // Enabled before it is activated, and left disabled if it was so beforehand.
    if (m_enableAfter)
        EnableWindow(m_top, TRUE);
    // Disabling the owner gave activation to another window; the dialog's end gives it back,
    // as the system does when a modal dialog closes, so the next click lands where it did.
    if (m_activateAfter && GetActiveWindow() != m_top)
        ActivateWindow(m_top, WA_ACTIVE);
}

} // namespace Impl

} // namespace Tovik::Platform::Win
