#pragma once

#include "core/Command.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/controls/ParamTextViewer.h"
#include "gui/controls/DropDownList.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's SYSTEM_PARAM_DROPDOWN_LIST: a native drop-down list with one item per
// position of the control's configuration, each the text the viewer's converter gives the value
// there; the selection follows the position, and a choice writes its position in one gesture
// (opened when the choice is confirmed, closed when the selection changes or the list is
// dismissed). A continuous parameter, or one with more positions than a list can sensibly hold,
// gets no items. Owns its control and viewer; borrows the parameter, which must outlive both
// connections. The window's thread only, never audio.
class CGUISysParamDropDownList : public GUI::Widgets::CDropDownListWidgetBase {
public:
    // Lists with more positions are left unfilled, as for a continuous parameter.
    static constexpr int kMaxItems = 1000;

    explicit CGUISysParamDropDownList(ICaptureParam* param = nullptr, bool autoFill = true);
    ~CGUISysParamDropDownList() override;

    // Binds the parameter to the viewer, then to the control (whose change refills the list
    // from the viewer); null unbinds.
    void Connect(ICaptureParam* param);

    // The base's creation, then the items.
    bool CreateSystemObject(GUI::IWidget& parent) override;
    // Selects the item of the current position, then redraws.
    void InvalidateAll() override;
    IDropDownListEventsHandler& GetDropDownEventsHandler() override { return m_eventsHandler; }

    // Refills the items from the positions (with automatic fill on, once the list exists).
    void FillItems();

    Controls::CParamControl& GetParamControl() { return m_control; }
    Controls::CParamTextViewer& GetTextViewer() { return m_textViewer; }

    class CGUISysParamDropDownListEventsHandler : public IDropDownListEventsHandler {
    public:
        explicit CGUISysParamDropDownListEventsHandler(CGUISysParamDropDownList& list)
            : m_list(list) {}
        void OnSelectionAccepted() override;
        void OnSelectionChanged(int index) override;
        void OnSelectionCancelled() override;

        // Cleared while the list changes its own items and selection.
        bool m_enabled = true;

    private:
        CGUISysParamDropDownList& m_list;
    };

private:
    Controls::CParamControl m_control;
    Controls::CParamTextViewer m_textViewer;
    Core::TCommand<CGUISysParamDropDownList> m_fillCommand;
    CGUISysParamDropDownListEventsHandler m_eventsHandler;
    Core::TCommand<CGUISysParamDropDownList> m_updateCommand;
    bool m_autoFill;
};

} // namespace Tovik::DataModel::GUIWidgets
