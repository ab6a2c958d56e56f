#pragma once

#include "datamodel/controls/StringViewer.h"
#include "graphics/drawing/TextDrawer.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/lightwidgets/LightWidget.h"

#include <memory>

namespace Tovik::DataModel::GUIWidgets {

class CGUISysStringFineEditDialog;

// The widget of a skin's TEXT bound to a string ("string_id"): the string's current text,
// redrawn (and resized when auto-sized) whenever it changes; no text while unconnected. It never
// edits the string. Owns its viewer and drawer; borrows the string, which must outlive the
// viewer's connection. GUI thread of its window only, never audio.
class CGUIStringViewer : public GUI::CLightWidget {
public:
    explicit CGUIStringViewer(IConstCaptureString* string = nullptr,
                              bool transparentBackground = true, bool autoSize = false);
    ~CGUIStringViewer() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_drawer; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_drawer; }

    Controls::CStringViewer& GetViewer() { return m_viewer; }
    Graphics::CTextDrawer& GetDrawer() { return m_drawer; }

private:
    Controls::CStringViewer m_viewer;
    Graphics::CTextDrawer m_drawer;
};

// The widget of a skin's TEXT_FIELD: looks like the string viewer; a left click opens the
// string's fine-edit dialog at the click (replacing the dialog of an earlier click), where each
// change of the text is written at once, and a right press puts the string back to its default.
// Owns its control, drawer, mouse handler and the dialog of the last click; borrows the string as
// the viewer does. GUI thread of its window only, never audio.
class CGUIStringEditableViewer : public GUI::CLightWidget {
public:
    // Takes mouse input before the widget's own mouse target, which still sees every event
    // except the right press.
    class CMouseEvents : public GUI::CMouseTarget {
    public:
        CMouseEvents(GUI::IMouseTarget* next, CGUIStringEditableViewer& owner);
        ~CMouseEvents() override;
        CMouseEvents(const CMouseEvents&) = delete;
        CMouseEvents& operator=(const CMouseEvents&) = delete;

        void OnLeftClick(const GUI::IMouseEvent& event) override;
        void OnRightButtonDown(const GUI::IMouseEvent& event) override;

        // Replaces the dialog by a new one shown at the event's position.
        void OpenEditDialog(const GUI::IMouseEvent& event);
        CGUISysStringFineEditDialog* GetEditDialog() const { return m_dialog.get(); }

    private:
        CGUIStringEditableViewer& m_owner;
        std::unique_ptr<CGUISysStringFineEditDialog> m_dialog;
    };

    explicit CGUIStringEditableViewer(ICaptureString* string = nullptr,
                                      bool transparentBackground = true, bool autoSize = false);
    ~CGUIStringEditableViewer() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_drawer; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_drawer; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_mouseEvents; }

    Controls::CStringControl& GetControl() { return m_control; }
    Graphics::CTextDrawer& GetDrawer() { return m_drawer; }
    CMouseEvents& GetMouseEvents() { return m_mouseEvents; }

private:
    Controls::CStringControl m_control;
    Graphics::CTextDrawer m_drawer;
    CMouseEvents m_mouseEvents;
};

} // namespace Tovik::DataModel::GUIWidgets
