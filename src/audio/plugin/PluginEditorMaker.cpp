#include "audio/plugin/PluginEditorMaker.h"

#include <atomic>

namespace Tovik::Audio::Plugin {

namespace {

// Constant-initialised, so a maker installed during another unit's static initialisation holds.
std::atomic<PluginEditorMaker> s_maker{nullptr};

} // namespace

IPluginGUI* CreatePluginEditor() {
    if (PluginEditorMaker maker = s_maker.load())
        return maker();
    return nullptr;
}

void SetPluginEditorMaker(PluginEditorMaker maker) {
    s_maker.store(maker);
}

} // namespace Tovik::Audio::Plugin
