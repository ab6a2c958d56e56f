#pragma once

namespace Tovik::Audio::Plugin {

// What a hosted plug-in's parameters ask of the one who runs the plug-in: whether the calling
// thread may call the plug-in's edit controller at once, and, when it may not, to have the
// pending values sent soon from a thread that may.
class IThreadUpdateNotifier {
public:
    virtual bool IsUpdateThread() = 0;
    virtual void RequestUpdate() = 0;
    // The calling thread becomes the update thread: the editor's, which takes the plug-in up
    // however it was loaded (a host's restore builds it on the host's thread, which may end).
    virtual void BindUpdateThread() = 0;
    virtual ~IThreadUpdateNotifier() = default;
};

} // namespace Tovik::Audio::Plugin
