#pragma once

#include "core/CharString.h"
#include "core/EventProvider.h"
#include "gui/DefaultButtonManager.h"
#include "gui/controls/NativeControlFont.h"
#include "gui/widgets/Widget.h"

namespace Tovik::GUI {

// What a check box does when it is clicked; its subclass supplies one.
class IButtonEventsHandler {
public:
    virtual void OnClicked() = 0;
    virtual ~IButtonEventsHandler() = default;
};

} // namespace Tovik::GUI

namespace Tovik::GUI::Widgets {

// The native push button: a caption, a clicked event and the default-button look that the
// window's default button manager drives. Caption, font and default state set before the window
// exists are applied when it is created. The window's thread only.
class CButton : public CWidget, public virtual IButton {
public:
    CButton();
    ~CButton() override = default;

    bool CreateSystemObject(IWidget& parent) override;
    void ProcessNativeEvent(INativeEvent& event) override;
    bool IsTransparent() const override { return true; }

    // IButton
    void SetDefault(bool isDefault) override;
    void Click() override;
    bool IsDefault() const { return m_default; }

    Core::IEventProvider& GetClickedEvent() { return m_clickedEvent; }
    void SetText(const char* text);
    void SetFont(const Graphics::IFont& font);
    Graphics::IFont* GetFont();

    // Runs on every click, before the clicked event's listeners.
    virtual void OnClicked() {}

private:
    Core::CEventProvider m_clickedEvent;
    Core::CCharString m_caption;
    bool m_default = false;
    CNativeControlFont m_font;
};

// The base of native two-state check boxes: the checked state is the window's (false without
// window), a click goes to the subclass's handler and then to the clicked event's listeners.
// The window's thread only.
class CCheckBoxBase : public CWidget {
public:
    CCheckBoxBase();
    ~CCheckBoxBase() override = default;

    bool CreateSystemObject(IWidget& parent) override;
    void ProcessNativeEvent(INativeEvent& event) override;

    bool IsChecked() const;
    void SetChecked(bool checked);
    void SetPushLike(bool pushLike);
    bool IsPushLike() const { return m_pushLike; }
    // Stored; shown on the window once it exists (a window made later shows it too).
    void SetText(const char* text);
    void SetFont(const Graphics::IFont& font);
    Graphics::IFont* GetFont();
    Core::IEventProvider& GetClickedEvent() { return m_clickedEvent; }

    // Named apart from CWidget's own GetEventsHandler (the widget events target).
    virtual IButtonEventsHandler& GetButtonEventsHandler() = 0;

private:
    Core::CEventProvider m_clickedEvent;
    Core::CCharString m_caption;
    bool m_pushLike = false;
    CNativeControlFont m_font;
};

} // namespace Tovik::GUI::Widgets
