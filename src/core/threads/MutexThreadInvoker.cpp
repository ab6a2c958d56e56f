/*
 * Runs commands inline under one lock; the asynchronous form simply forwards to the synchronous
 * one.
 */
#include "core/threads/MutexThreadInvoker.h"

#include "core/Command.h"
#include "core/ScopedLock.h"

namespace Tovik::System {

bool CMutexThreadInvoker::InvokeSync(Tovik::Core::ICommand* command, bool deleteAfter) {
    if (!command)
        return false;
    {
        CScopedLock lock(m_lock);
        command->Execute();
    }
    // Outside this call's lock scope, so the command's destructor does not prolong it.
    if (deleteAfter)
        delete command;
    return true;
}

bool CMutexThreadInvoker::InvokeAsync(Tovik::Core::ICommand* command, bool deleteAfter) {
    return InvokeSync(command, deleteAfter);
}

} // namespace Tovik::System
