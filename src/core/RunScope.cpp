#include "core/RunScope.h"

#include <utility>
#include <vector>

namespace Tovik::Core {

namespace {

thread_local int t_scopes = 0;
thread_local std::vector<std::unique_ptr<ICommand>> t_waiting;

} // namespace

CRunScope::CRunScope() noexcept {
    ++t_scopes;
}

CRunScope::~CRunScope() {
    if (--t_scopes > 0)
        return;
    // A command may open scopes of its own (a window it destroys gets messages) and hand over
    // more: those run here too, after it.
    while (!t_waiting.empty()) {
        std::vector<std::unique_ptr<ICommand>> waiting;
        waiting.swap(t_waiting);
        for (std::unique_ptr<ICommand>& command : waiting)
            command->Execute();
    }
}

int CRunScope::OnThisThread() noexcept {
    return t_scopes;
}

void CRunScope::RunAfterOutermost(std::unique_ptr<ICommand> command) {
    if (!command)
        return;
    if (t_scopes > 0) {
        t_waiting.push_back(std::move(command));
        return;
    }
    command->Execute();
}

} // namespace Tovik::Core
