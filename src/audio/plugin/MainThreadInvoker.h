#pragma once

#include "core/threads/ThreadInvoker.h"

namespace Tovik::Audio::Plugin {

// The invoker of the plug-in's main (editor) thread: built unbound, bound by the first editor
// tick to the thread that runs it. Binding again, from another thread, cancels what was posted
// for the previous one. Before binding, InvokeAsync refuses commands.
//
// Any thread may invoke; AttachToCurrentThread and destruction run on the thread that owns the
// plug-in instance or its editor. Not for the audio thread.
class IMainThreadInvoker : public virtual System::IThreadInvoker {
public:
    virtual void AttachToCurrentThread() = 0;
};

// Makes the main-thread invoker of a new plug-in instance (owned by the caller). Until the
// windowing layer installs its own maker, the invoker runs posted commands on a message-loop
// thread of its own, started by AttachToCurrentThread, and counts both that thread and the
// attaching thread as its own.
IMainThreadInvoker* CreateMainThreadInvoker();

using MainThreadInvokerMaker = IMainThreadInvoker* (*)();
// Installed by a higher layer at library load; null restores the framework's own invoker.
void SetMainThreadInvokerMaker(MainThreadInvokerMaker maker);

} // namespace Tovik::Audio::Plugin
