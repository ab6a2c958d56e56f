#pragma once

namespace Tovik::Core {
class ICommand;
class IEventProvider;
} // namespace Tovik::Core

namespace Tovik::Graphics {
class I2DGraphics;
} // namespace Tovik::Graphics

namespace Tovik::GUI {
class ICreatableWidget;
class ILightWidget;
} // namespace Tovik::GUI

namespace Tovik::AppEngine {

class ISkinUI;

// The host through which the skin UI loader and the model configure the widget a skin loads
// into: the skin widget (a native child widget) or a sub-skin light widget. The root element
// applies its settings through it; the loader hands what it builds to its skin UI.
//
// Ownership: content graphics handed over become the widget's; a right-click action is owned
// only when said so. Threads: the skin's GUI thread only.
class ISkinWidget {
public:
    // The native widget the skin draws in (null for a light-widget host).
    virtual GUI::ICreatableWidget* GetWidget() = 0;
    virtual GUI::ILightWidget* GetLightWidget() = 0;
    virtual void SetAuthor(const char* text) = 0;
    virtual void SetComment(const char* text) = 0;
    virtual void SetName(const char* text) = 0;
    virtual void SetLanguageVersion(const char* text) = 0;
    virtual void SetEngineVersion(const char* text) = 0;
    virtual void SetShowInfo(bool show) = 0;
    virtual void SetShowWarnings(bool show) = 0;
    virtual void SetShowMessages(bool show) = 0;
    virtual void SetLogFilePath(const char* path) = 0;
    virtual const ISkinUI* GetSkinUI() const = 0;
    virtual ISkinUI* GetSkinUI() = 0;
    // 0: the window's timer; 1 ("normal") and 2 ("high"): a timer thread.
    virtual void SetRefreshPriority(int priority) = 0;
    virtual bool IsAlive() = 0;
    virtual Core::IEventProvider& GetAliveChangedEvent() = 0;
    virtual void SetContentGraphics(Graphics::I2DGraphics* graphics) = 0;
    virtual void SetOpacity(double opacity) = 0;
    virtual double GetOpacity() = 0;
    virtual void SetRightClickAction(Core::ICommand* action, bool owned) = 0;
    // Not owned: an action that belongs to the model.
    virtual void SetRightClickAction(Core::ICommand* action) = 0;
    virtual Core::ICommand* GetRightClickAction() = 0;

    virtual ~ISkinWidget() = default;
};

} // namespace Tovik::AppEngine
