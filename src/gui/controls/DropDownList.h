#pragma once

#include "core/EventProvider.h"
#include "gui/controls/NativeControlFont.h"
#include "gui/widgets/Widget.h"

// What a drop-down list reports of the user's choices.
class IDropDownListEventsHandler {
public:
    // The user closed the list accepting a selection.
    virtual void OnSelectionAccepted() = 0;
    // The selection changed by the user; the index of the new selection, -1 for none.
    virtual void OnSelectionChanged(int index) = 0;
    // The user closed the list without accepting.
    virtual void OnSelectionCancelled() = 0;
    virtual ~IDropDownListEventsHandler() = default;
};

namespace Tovik::GUI::Widgets {

// A native drop-down list whose items cannot be typed into. Items and selection live in the
// window only: fill the list after creating it. Selection changes made by code notify nothing;
// the user's go to the subclass's handler. The window's thread only.
class CDropDownListWidgetBase : public CWidget {
public:
    CDropDownListWidgetBase();
    ~CDropDownListWidgetBase() override = default;

    bool CreateSystemObject(IWidget& parent) override;
    void ProcessNativeEvent(INativeEvent& event) override;
    bool IsTransparent() const override { return true; }
    // A hidden list stops repainting; shown again it repaints whole.
    void SetVisible(bool visible) override;

    // The new item's index, or the control's error code (0 without window).
    int AddItem(const char* text);
    int GetCount() const;
    int GetSelection() const;
    // -1 clears the selection.
    void SetSelection(int index);
    void Clear();
    // Reserves room before many items are added.
    void InitStorage(int itemCount, int stringBytes);
    void SetFont(const Graphics::IFont& font);
    Graphics::IFont* GetFont();

    // Named apart from CWidget's own GetEventsHandler (the widget events target).
    virtual IDropDownListEventsHandler& GetDropDownEventsHandler() = 0;

private:
    CNativeControlFont m_font;
};

// The ready-to-use drop-down list: a user's selection change notifies the selection-changed
// event (listeners read GetSelection).
class CDropDownList : public CDropDownListWidgetBase {
public:
    CDropDownList()
        : m_handler(*this) {}

    IDropDownListEventsHandler& GetDropDownEventsHandler() override { return m_handler; }
    Core::IEventProvider& GetSelectionChangedEvent() { return m_selectionChangedEvent; }

    class CDropDownListEventsHandler : public IDropDownListEventsHandler {
    public:
        explicit CDropDownListEventsHandler(CDropDownList& list)
            : m_list(&list) {}
        void OnSelectionAccepted() override {}
        void OnSelectionChanged(int) override { m_list->m_selectionChangedEvent.Notify(); }
        void OnSelectionCancelled() override {}

    private:
        CDropDownList* m_list;
    };

private:
    CDropDownListEventsHandler m_handler;
    Core::CEventProvider m_selectionChangedEvent;
};

} // namespace Tovik::GUI::Widgets
