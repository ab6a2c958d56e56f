#include "audio/plugin/MainThreadInvoker.h"
#include "gui/windows/ThreadInvokers.h"

namespace TovikExt::AAXPlugin {

namespace {

// The windowing layer's main-thread invoker as the plug-in internals hold it: its jobs run on the
// attached thread when that thread retrieves its window messages.
class CPluginMainThreadInvoker final : public Tovik::Audio::Plugin::IMainThreadInvoker,
                                       public Tovik::GUI::CMainThreadInvoker {
public:
    void AttachToCurrentThread() override { CMainThreadInvoker::AttachToCurrentThread(); }
};

Tovik::Audio::Plugin::IMainThreadInvoker* MakeMainThreadInvoker() {
    return new CPluginMainThreadInvoker();
}

// Every plug-in instance of a library with the windowing layer gets the window-based invoker.
const bool g_registered =
    (Tovik::Audio::Plugin::SetMainThreadInvokerMaker(&MakeMainThreadInvoker), true);

} // namespace

} // namespace TovikExt::AAXPlugin
