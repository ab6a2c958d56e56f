#pragma once

#include "graphics/drawing/SizeInterfaces.h"

namespace Tovik::Platform::Win {
struct HWND__;
} // namespace Tovik::Platform::Win

namespace Tovik::Audio::Plugin {

class ICustomPluginGUI;

// A plug-in's editor as the hosting code sees it, whichever kind of plug-in it belongs to: it
// opens inside a window of the host, closes, zooms, takes idle time and has a size that it
// announces when it changes (the size interface). Implemented over the framework's skinned
// editor (CPluginEditor) and by the hosted plug-in formats' own adapters.
//
// Threads: the thread that owns the parent window, for every operation.
class IPluginEditor : public virtual Graphics::IConst2DSize {
public:
    // Makes the editor a child of parent and shows it; true when it is open. The two further
    // arguments are passed through to the editor, which may ignore them (null when unused).
    virtual bool Open(Platform::Win::HWND__* parent, void* argument1, void* argument2) = 0;
    // Removes the editor from its parent.
    virtual void Close() = 0;
    // Scales the editor by factor; true when the editor took it.
    virtual bool SetZoom(double factor) = 0;
    // Idle time given regularly by the window that shows the editor.
    virtual int Idle() = 0;
    ~IPluginEditor() override = default;
};

// Presents a skinned editor as a plug-in editor, forwarding every operation to it.
//
// Ownership: borrows the GUI, which outlives the adapter. Threads: the GUI's.
class CPluginEditor : public virtual IPluginEditor, public virtual Graphics::IConst2DSize {
public:
    explicit CPluginEditor(ICustomPluginGUI* gui)
        : m_gui(gui) {}
    ~CPluginEditor() override = default;
    CPluginEditor(const CPluginEditor&) = delete;
    CPluginEditor& operator=(const CPluginEditor&) = delete;

    // Shown even when the GUI had been hidden before.
    bool Open(Platform::Win::HWND__* parent, void* argument1, void* argument2) override;
    void Close() override;
    // The GUI's scale factor; its answer.
    bool SetZoom(double factor) override;
    // The skinned editor does its work on its own timers.
    int Idle() override { return 0; }
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeChangedEvent() override;

private:
    ICustomPluginGUI* m_gui;
};

} // namespace Tovik::Audio::Plugin
