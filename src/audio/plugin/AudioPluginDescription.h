#pragma once

#include "serialization/Serialize.h"

namespace Tovik::Core {
class IEventProvider;
struct C2DSize;
} // namespace Tovik::Core

namespace Tovik::Platform::Win {
struct HWND__;
struct RECT;
} // namespace Tovik::Platform::Win

namespace Tovik::AppEngine {
class CSkinModelFactory;
} // namespace Tovik::AppEngine

namespace Tovik::Audio::DSP {
class IFilter;
class IConstFilterProductInfo;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::Plugin {

class IAudioEngineControl;
class IPackageInfo;
class IPluginGUIConnections;

// The plug-in editor: connected to one plug-in instance through the instance's table of members,
// shown by the host adapter inside a native window of the host, and writing and reading its own
// settings as the "GUI" entry of the plug-in state. Built by the product, owned by the instance
// (deleted through this interface), driven on the thread that owns its window.
class IPluginGUI : public virtual Serialization::ISerialize,
                   public virtual Serialization::IDeSerialize {
public:
    // Copies the instance's connections (null disconnects); an editor already connected lets
    // go of its old connections first. The connections need not outlive the call.
    virtual void SetGUIConnections(const IPluginGUIConnections* connections) = 0;
    // Shows the editor inside the parent window; false when the parent is null and the editor has
    // no window yet.
    virtual bool Open(Platform::Win::HWND__* parent) = 0;
    // Destroys the editor's window; the editor keeps its settings and may open again.
    virtual void Close() = 0;
    // The host's display scale; true when taken.
    virtual bool SetScaleFactor(double factor) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Places the editor's window at (left, top), sized right - left by bottom - top.
    virtual void SetRect(const Platform::Win::RECT& rect) = 0;
    // Free for an editor's own use; callers may run it at any time.
    virtual void CustomCommand() = 0;
    // Fills size with the editor window's size in pixels and returns it.
    virtual Core::C2DSize& GetSize(Core::C2DSize& size) = 0;
    // Free for an editor's own use; never null.
    virtual const char* GetCustomText() const = 0;
    // The editor's own window; null while it is not open.
    virtual Platform::Win::HWND__* GetWindowHandle() const = 0;
    // Notified, on the editor's thread, after the editor's size has changed.
    virtual Core::IEventProvider* GetSizeChangedEvent() = 0;
    // Notified when the editor's settings or what it shows of the plug-in changed: the plug-in
    // state then differs from the last one saved.
    virtual Core::IEventProvider* GetStateChangedEvent() = 0;
    // The window's opacity, 0 to 1.
    virtual double GetOpacity() const = 0;
    virtual Core::IEventProvider* GetOpacityChangedEvent() = 0;
    // Bracket every load of a stored plug-in state, the editor's own settings included.
    virtual void BeginStateLoad() = 0;
    virtual void EndStateLoad() = 0;
    ~IPluginGUI() override = default;
};

// Told by the editor whether it is connected.
class IConnectNotify {
public:
    virtual void SetConnected(bool connected) = 0;
    virtual ~IConnectNotify() = default;
};

// The instance's CPU meter, read by the editor.
class ICpuMeter {
public:
    virtual double GetCPULoad() const = 0;
    virtual double GetMaxCPULoad() const = 0;
    virtual ~ICpuMeter() = default;
};

// Lets the product add its own objects to the factory that builds a plug-in model document.
using PluginModelSetup = void (*)(AppEngine::CSkinModelFactory& factory, const char* path);

// Plug-in options, copied by each instance and whole into the editor's connections. The
// unnamed switches only reach the editor.
struct AudioPluginOptions {
    // The state is saved with presets and the host's session; the editor may offer Save.
    bool stateEnabled = true;
    int undoHistorySize = 128;
    // The product offers skin selection.
    bool editorOption1 = true;
    // How the factory presets stand and are shown. The core reads 1 as "the factory preset
    // "Default" (filed under "Factory") is the default preset", 0 as "none is"; the editor's
    // presets menu shows the factory presets at its top level for 1 and in a sub-menu for 0.
    // 2 lets the instance decide at construction from where a factory preset "Default" lies, and
    // it stores 0 or 1.
    int defaultPresetMode = 2;
    // The editor's connections carry a CPU meter only when set.
    bool hasCpuMeter = false;
    bool editorOption2 = true;
    bool editorOption3 = true;
    bool editorOption4 = true;
    bool editorOption5 = false;
    bool editorOption6 = false;
    bool customPropertiesOnMainThread = false;
    bool programRequestsOnMainThread = false;
    // The selected I/O configuration is a state value the editor may set; absent otherwise.
    bool ioConfigurationSelectable = false;
    // The identifier under which the instance presents itself as a built-in plug-in: a
    // zero-terminated class-GUID text that the class registry creates the plug-in from. Null
    // gives an empty identifier (the instance cannot be created again, only kept).
    void* builtInPlugin = nullptr;
};

// What the product and the host adapter give a new instance; kept on the caller's stack. The
// instance takes ownership of filter and editor and copies the rest.
struct AudioPluginDescription {
    DSP::IFilter* filter = nullptr;
    IPluginGUI* editor = nullptr;
    // The host's engine and transport, when the host adapter offers them; not owned.
    IAudioEngineControl* processingStatus = nullptr;
    double defaultOutputRefreshRate = 50.0;
    const DSP::IConstFilterProductInfo* productInfo = nullptr;
    const IPackageInfo* packageInfo = nullptr;
    AudioPluginOptions options;
    PluginModelSetup modelSetup = nullptr;
};

} // namespace Tovik::Audio::Plugin
