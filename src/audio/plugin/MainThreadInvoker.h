#pragma once

#include "core/threads/ThreadInvoker.h"

namespace Tovik::Audio::Plugin {

// The invoker of the plug-in's main (editor) thread: built unbound, bound by the first editor
// tick (or, for hosts that ask for it, the first state restore) to the thread that runs it.
// Binding again, from another thread, moves it there: what was posted for the previous thread and
// has not run yet runs at once, on the binding thread. Before binding, InvokeAsync refuses
// commands.
//
// Any thread may invoke; AttachToCurrentThread and destruction run on the thread that owns the
// plug-in instance or its editor. Not for the audio thread.
class IMainThreadInvoker : public virtual System::IThreadInvoker {
public:
    virtual void AttachToCurrentThread() = 0;
};

// Makes the main-thread invoker of a new plug-in instance (owned by the caller). Until the
// windowing layer installs its own maker, the invoker runs posted commands on a message-loop
// thread of its own, started by the first AttachToCurrentThread, and counts both that thread and
// the last attaching thread as its own. The windowing layer's invoker runs them on the attached
// thread, when that thread retrieves its window messages.
IMainThreadInvoker* CreateMainThreadInvoker();

using MainThreadInvokerMaker = IMainThreadInvoker* (*)();
// Installed by a higher layer at library load; null restores the framework's own invoker.
void SetMainThreadInvokerMaker(MainThreadInvokerMaker maker);

} // namespace Tovik::Audio::Plugin
