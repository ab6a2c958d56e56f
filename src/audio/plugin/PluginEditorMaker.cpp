#include "audio/plugin/PluginEditorMaker.h"

#include <atomic>

namespace Tovik::Audio::Plugin {

namespace {

// Constant-initialised, so a maker installed during another unit's static initialisation holds.
std::atomic<PluginEditorMaker> s_editorMaker{nullptr};

} // namespace

IPluginGUI* CreatePluginEditor() {
    if (PluginEditorMaker maker = s_editorMaker.load())
        return maker();
    return nullptr;
}

void SetPluginEditorMaker(PluginEditorMaker maker) {
    s_editorMaker.store(maker);
}

} // namespace Tovik::Audio::Plugin
