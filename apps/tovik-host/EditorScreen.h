#pragma once

#include <string>
#include <vector>

class AAX_IEffectGUI;

namespace Tovik::Host {

// The editor command's screen: the headless window system that the plug-in library carries, as
// a host's desktop. It lives in a module of its own that links the plug-in library (loaded
// already, so the module binds to that copy); tovik-host itself never links it, so the other
// commands stay cheap. The screen's clock runs by hand: settling takes no wall time, and a scene
// shows the same pixels on every run.
//
// Main thread only. Made before the effect's objects (whose timers then run on the screen's
// clock), destroyed after the effect GUI is uninitialised.
class IEditorScreen {
public:
    virtual ~IEditorScreen() = default;

    // The skin file that the editor's settings choose when no such file exists (the editor then
    // shows its default skin); empty when they choose the default skin or a file that exists.
    // Asked before Open.
    virtual std::string MissingSkin(AAX_IEffectGUI& gui) = 0;
    // Gives the effect GUI a native view in a host window and opens the editor there; false when
    // the plug-in does not open one.
    virtual bool Open(AAX_IEffectGUI& gui) = 0;
    // Shows the current preset as modified, as an edit in the editor does.
    virtual void MarkModified(AAX_IEffectGUI& gui) = 0;
    // Runs the screen's time until the editor's ticks and the meters' falls come to rest.
    virtual void Settle() = 0;
    // The editor at this zoom, in percent; false when the editor has no zoom of its own.
    virtual bool Zoom(AAX_IEffectGUI& gui, int percent) = 0;
    // What the editor's window shows, as the bytes of an opaque RGB PNG picture; none when there
    // is no picture.
    virtual std::vector<unsigned char> Picture(AAX_IEffectGUI& gui) = 0;
    // The message boxes the plug-in showed since the last call, as "caption: text".
    virtual std::vector<std::string> TakeMessages() = 0;
    // Closes the view, as a host does before it uninitialises the effect GUI.
    virtual void Close(AAX_IEffectGUI& gui) = 0;
};

// The module's one entry point, which makes the screen (null when it cannot).
using CreateEditorScreenProc = IEditorScreen* (*)();
inline constexpr const char* kCreateEditorScreenSymbol = "TovikHostCreateEditorScreen";
// The module's file name: beside tovik-host in the build tree, beside the installed plug-in
// library otherwise.
inline constexpr const char* kEditorScreenModuleName = "tovik-host-screen.so";

} // namespace Tovik::Host
