#pragma once

namespace Tovik::Core {
class IEventProvider;
struct C2DSize;
} // namespace Tovik::Core

namespace Tovik::Platform::Win {
struct HWND__;
} // namespace Tovik::Platform::Win

namespace Tovik::Serialization {
class ISerializable;
} // namespace Tovik::Serialization

namespace Tovik::AppEngine {
class CSkinModelFactory;
} // namespace Tovik::AppEngine

namespace Tovik::Audio::DSP {
class IFilter;
class IConstFilterProductInfo;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::Plugin {

class IPackageInfo;
class IPluginGUIConnections;

// The plug-in editor as a host adapter drives it: shown inside a native window of the host, sized
// by its content, telling when that size changes. Built by the product, owned by the plug-in
// instance, used on the thread that owns its window.
class IPluginGUI {
public:
    // Shows the editor inside the parent window; false when the parent is null and the editor has
    // no window yet.
    virtual bool Open(Platform::Win::HWND__* parent) = 0;
    // Destroys the editor's window; the editor keeps its settings and may open again.
    virtual void Close() = 0;
    virtual void SetVisible(bool visible) = 0;
    // Fills size with the editor window's size in pixels and returns it.
    virtual Core::C2DSize& GetSize(Core::C2DSize& size) = 0;
    // The editor's own window; null while it is not open.
    virtual Platform::Win::HWND__* GetWindowHandle() const = 0;
    // Notified, on the editor's thread, after the editor's size has changed.
    virtual Core::IEventProvider* GetSizeChangedEvent() = 0;
    virtual ~IPluginGUI() = default;
};

// The plug-in editor as the plug-in core sees it: it is connected to the instance's table of
// members (null disconnects), tells the instance when its own settings change, and writes and
// reads those settings inside the plug-in state. Built by the product, owned by the instance,
// used on the editor's thread.
class ICustomPluginGUI : public IPluginGUI {
public:
    virtual void Connect(const IPluginGUIConnections* connections) = 0;
    virtual Core::IEventProvider& GetChangedEvent() = 0;
    virtual Serialization::ISerializable& GetSettings() = 0;
    virtual void BeginStateLoad() = 0;
    virtual void EndStateLoad() = 0;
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

// Plug-in options, copied by each instance. The unnamed switches only reach the editor.
struct AudioPluginOptions {
    bool stateEnabled = true;
    int undoHistorySize = 128;
    bool editorOption1 = true;
    // 0 no default preset, 1 the factory preset "Default", 2 decided at construction.
    int defaultPresetMode = 2;
    bool hasCpuMeter = false;
    bool editorOption2 = true;
    bool editorOption3 = true;
    bool editorOption4 = true;
    bool editorOption5 = false;
    bool editorOption6 = false;
    bool customPropertiesOnMainThread = false;
    bool programRequestsOnMainThread = false;
    bool ioConfigurationSelectable = false;
    void* builtInPlugin = nullptr;
};

// What the product and the host adapter give a new instance; kept on the caller's stack. The
// instance takes ownership of filter and editor and copies the rest.
struct AudioPluginDescription {
    DSP::IFilter* filter = nullptr;
    ICustomPluginGUI* editor = nullptr;
    void* processingStatus = nullptr;
    double defaultOutputRefreshRate = 50.0;
    const DSP::IConstFilterProductInfo* productInfo = nullptr;
    const IPackageInfo* packageInfo = nullptr;
    AudioPluginOptions options;
    PluginModelSetup modelSetup = nullptr;
};

} // namespace Tovik::Audio::Plugin
