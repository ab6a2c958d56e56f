#pragma once

#include "core/Enable.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/controls/ParamTextViewer.h"
#include "datamodel/controls/ParamViewerConfig.h"
#include "datamodel/info/Action.h"

namespace Tovik::GUI {
class ILightWidget;
}

namespace Tovik::DataModel::GUIWidgets {

// The action of a param menu button: executing it pops up, at the centre of its widget, a menu
// with one entry per position of the parameter (labelled with the text of the value there, or
// with the text of another parameter's description when a display configuration is connected),
// the current position checked; a choice moves the parameter to that position in one gesture, a
// dismissal writes nothing. A continuous parameter, or one with more positions than a menu can
// sensibly list (kMaxMenuEntries), shows no menu. The menu is modal: Execute returns once it is
// closed. Executions nest; the executing-changed event fires when the outermost starts and ends.
//
// Ownership: borrows the widget and the parameter (which must outlive the connection); owns its
// controls, the private value that formats the labels and each menu while it is open.
// GUI thread of the widget's window only, never audio.
class CDropDownListButtonAction : public Core::CEnable, public virtual Objects::IConstAction {
public:
    static constexpr int kMaxMenuEntries = 1000;

    explicit CDropDownListButtonAction(GUI::ILightWidget* widget = nullptr,
                                       ICaptureParam* param = nullptr);
    ~CDropDownListButtonAction() override;
    CDropDownListButtonAction(const CDropDownListButtonAction&) = delete;
    CDropDownListButtonAction& operator=(const CDropDownListButtonAction&) = delete;

    void Execute() override;
    bool IsExecuting() const override { return m_executing != 0; }
    Core::IEventProvider& GetExecutingChangedEvent() const override { return m_executingChanged; }
    const Objects::IConstActionInfo& GetInfo() const override { return m_info; }

    // The widget whose host window owns the menu and at whose centre it opens (null: no menu).
    void SetWidget(GUI::ILightWidget* widget) { m_widget = widget; }
    Controls::CParamControl& GetParamControl() { return m_control; }
    // Formats the labels; its converter takes the skin's text settings.
    Controls::CParamTextViewer& GetTextViewer() { return m_textViewer; }
    // Connected to another description, it labels the entries with that description's texts.
    Controls::CParamViewerConfig& GetDisplayConfig() { return m_displayConfig; }

private:
    void ShowMenu();
    // The mapping of positions to label values, after taking over the settings it needs.
    const Controls::IParamViewerConfig& PrepareLabels();

    Objects::CActionInfo m_info;
    Objects::CCaptureParam m_menuValue;
    int m_executing = 0;
    mutable Core::CEventProvider m_executingChanged;
    GUI::ILightWidget* m_widget;
    Controls::CParamControl m_control;
    Controls::CParamTextViewer m_textViewer;
    Controls::CParamViewerConfig m_displayConfig;
};

} // namespace Tovik::DataModel::GUIWidgets
