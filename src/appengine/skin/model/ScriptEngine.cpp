/*
 * Holds the process-wide hooks through which a script engine serves the skin model, and the
 * per-thread count of script runs that decides when kept commands go out. The hooks are atomic
 * pointers, null until set. A CScriptRunCount raises the count for its lifetime;
 * RunWhenNoScriptRuns keeps commands while the count is above zero, and the end of the thread's
 * last run posts them in the order they were kept.
 */
#include "appengine/skin/model/ScriptEngine.h"

#include "core/Command.h"
#include "core/threads/InvokeOwned.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

namespace {
std::atomic<IAppScriptEngineFactory*> g_defaultFactory{nullptr};
std::atomic<RunningScriptLocator> g_locator{nullptr};

struct SKeptCommand {
    std::unique_ptr<Core::ICommand> command;
    System::IThreadInvoker* invoker;
};

thread_local int t_scriptRuns = 0;
thread_local std::vector<SKeptCommand> t_keptCommands;
} // namespace

IAppScriptEngineFactory* GetDefaultAppScriptEngineFactory() {
    return g_defaultFactory.load(std::memory_order_acquire);
}

void SetDefaultAppScriptEngineFactory(IAppScriptEngineFactory* factory) {
    g_defaultFactory.store(factory, std::memory_order_release);
}

std::string LocateRunningScript() {
    // One load serves both the test and the call, so a locator replaced meanwhile cannot turn null
    // between them.
    const RunningScriptLocator locator = g_locator.load(std::memory_order_acquire);
    return locator ? locator() : std::string();
}

void SetRunningScriptLocator(RunningScriptLocator locator) {
    g_locator.store(locator, std::memory_order_release);
}

namespace {
std::atomic<RunningScriptTimeLeft> g_timeLeft{nullptr};
} // namespace

long long GetRunningScriptTimeLeftMs() {
    const RunningScriptTimeLeft timeLeft = g_timeLeft.load(std::memory_order_acquire);
    return timeLeft ? timeLeft() : -1;
}

RunningScriptTimeLeft SetRunningScriptTimeLeft(RunningScriptTimeLeft timeLeft) {
    return g_timeLeft.exchange(timeLeft, std::memory_order_acq_rel);
}

namespace {
std::atomic<ScriptLoadHook> g_scriptLoadBegin{nullptr};
std::atomic<ScriptLoadHook> g_scriptLoadEnd{nullptr};
} // namespace

CScriptLoadScope::CScriptLoadScope() noexcept {
    const ScriptLoadHook begin = g_scriptLoadBegin.load(std::memory_order_acquire);
    const ScriptLoadHook end = g_scriptLoadEnd.load(std::memory_order_acquire);
    // m_end stays null unless begin ran, so the destructor does not end a load that was never
    // begun.
    if (begin && end) {
        begin();
        m_end = end;
    }
}

CScriptLoadScope::~CScriptLoadScope() {
    if (m_end)
        m_end();
}

void SetScriptLoadHooks(ScriptLoadHook begin, ScriptLoadHook end) {
    // End is stored first and a scope reads begin first: one that sees the new begin also sees the
    // end stored before it, or a later one.
    g_scriptLoadEnd.store(end, std::memory_order_release);
    g_scriptLoadBegin.store(begin, std::memory_order_release);
}

} // namespace Tovik::AppEngine

namespace Tovik::AppEngine {

CScriptRunCount::CScriptRunCount() noexcept {
    ++t_scriptRuns;
}

CScriptRunCount::~CScriptRunCount() {
    // A nested run takes the count from 2 to 1 and returns here; the outer one reaches 0 and
    // posts.
    if (--t_scriptRuns > 0 || t_keptCommands.empty())
        return;
    // The list is emptied before posting, so a command kept meanwhile goes into a fresh list and
    // does not disturb the loop.
    std::vector<SKeptCommand> kept;
    kept.swap(t_keptCommands);
    for (SKeptCommand& entry : kept)
        System::InvokeAsyncOwned(*entry.invoker, std::move(entry.command));
}

int CScriptRunCount::OnThisThread() noexcept {
    return t_scriptRuns;
}

void RunWhenNoScriptRuns(std::unique_ptr<Core::ICommand> command, System::IThreadInvoker& invoker) {
    if (!command)
        return;
    if (t_scriptRuns == 0) {
        command->Execute();
        return;
    }
    t_keptCommands.push_back({std::move(command), &invoker});
}

void ForgetScriptRunCommands(System::IThreadInvoker& invoker) {
    std::erase_if(t_keptCommands,
                  [&](const SKeptCommand& entry) { return entry.invoker == &invoker; });
}

} // namespace Tovik::AppEngine
