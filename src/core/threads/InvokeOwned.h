#pragma once

#include "core/threads/ThreadInvoker.h"

#include <memory>

namespace Tovik::System {

// Hands a new command over to an invoker's InvokeAsync. A refused command stays the caller's
// (IThreadInvoker's rule), so it is deleted here; false when refused.
template <class TCommand>
bool InvokeAsyncOwned(IThreadInvoker& invoker, std::unique_ptr<TCommand> command) {
    if (!invoker.InvokeAsync(command.get(), true))
        return false;
    command.release(); // the invoker's now
    return true;
}

} // namespace Tovik::System
