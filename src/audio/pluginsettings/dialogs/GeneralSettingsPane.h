#pragma once

#include "core/Command.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/capture/Value.h"
#include "gui/controls/ScrollablePane.h"
#include "gui/input/ForwardingTargets.h"

#include <memory>
#include <vector>

namespace Tovik::DataModel {
class CCaptureText;
} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {
class CMultipleCaptureParamLink;
} // namespace Tovik::DataModel::Objects

namespace Tovik::DataModel::GUIWidgets {
class CGUISysParamCheckBox;
class CGUISysParamTextEditBox;
} // namespace Tovik::DataModel::GUIWidgets

namespace Tovik::GUI {
class CLightWidgetAdapter;
} // namespace Tovik::GUI

namespace Tovik::GUI::LightWidgets {
class CTextLightWidget;
} // namespace Tovik::GUI::LightWidgets

namespace Tovik::GUI::Widgets {
class CButton;
class CTextEditBoxBase;
} // namespace Tovik::GUI::Widgets

namespace Tovik::Audio::Plugin {

// The "General" page of the plug-in settings dialog: "Use global skin" (the current preset's
// form), the skin file path with "Browse...", and the output data refresh rate in Hz (the global
// form). Every edit is written at once into the values the dialog's opener copied for it;
// whether they reach the plug-in is the dialog's "Ok". The skin file part shows only while the
// skin-choice flag is set, which the dialog decides before the page's window exists.
//
// The controls, labels and parameters live from construction to destruction; their native
// windows and the enable parameters that grey the skin file controls while "Use global skin" is
// ticked exist from the page's window creation to its destruction, and are built again when the
// window is made again.
//
// Ownership: the values are borrowed and must outlive the pane; everything else is the pane's.
// The window's thread only; nothing is locked.
class CGeneralSettingsPane : public GUI::Widgets::CScrollablePane, public GUI::CWidgetEventsTarget {
public:
    using CUseGlobalSkinValue =
        Core::TValue<bool, Core::CEventProvider, Core::DefaultEqualFunctor<bool>>;
    using CRefreshRateValue =
        Core::TValue<double, Core::CEventProvider, Core::DefaultEqualFunctor<double>>;

    // Without a use-global-skin value there is no check box (the skin file controls stay
    // enabled); without a refresh-rate value there is no refresh rate row.
    CGeneralSettingsPane(DataModel::CCaptureText& skinFile, CUseGlobalSkinValue* useGlobalSkin,
                         CRefreshRateValue* outputRefreshRate);
    ~CGeneralSettingsPane() override;
    CGeneralSettingsPane(const CGeneralSettingsPane&) = delete;
    CGeneralSettingsPane& operator=(const CGeneralSettingsPane&) = delete;

    // Whether the skin file part is shown; read when the window is created.
    void EnableSkinChoice(bool enable) { m_skinChoice = enable; }
    bool IsSkinChoiceEnabled() const { return m_skinChoice; }
    bool HasRefreshRateParam() const { return m_refreshRateParam != nullptr; }

    // The Browse button's handler: an open-file dialog for skin files, started on the current
    // skin file when that exists; a chosen path becomes the skin file value.
    void OnBrowse();

    // The controls; null where the form has none.
    GUI::Widgets::CTextEditBoxBase& GetSkinPathBox() { return *m_skinPathBox; }
    GUI::Widgets::CButton& GetBrowseButton() { return *m_browseButton; }
    DataModel::GUIWidgets::CGUISysParamCheckBox* GetGlobalSkinCheckBox() {
        return m_globalSkinCheckBox.get();
    }
    DataModel::GUIWidgets::CGUISysParamTextEditBox* GetRefreshRateBox() {
        return m_refreshRateBox.get();
    }

    // CWidget: the pane receives its own window's creation and destruction.
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    // Builds the controls and the layout; always true.
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;

private:
    // What the window's destruction releases: the enable parameters leave the link without
    // anything being written, and the labels leave the host. Harmless when run again.
    void ReleaseWindowContent();
    // Greys the control while "Use global skin" is ticked; nothing without a use-global-skin
    // value.
    void AddEnableTarget(Core::IEnable& control);
    void BuildLayout();

    std::unique_ptr<Core::TCommand<CGeneralSettingsPane>> m_browseCommand;
    std::unique_ptr<GUI::CLightWidgetAdapter> m_host;
    std::unique_ptr<GUI::Widgets::CTextEditBoxBase> m_skinPathBox;
    std::unique_ptr<GUI::LightWidgets::CTextLightWidget> m_skinPathLabel;
    std::unique_ptr<GUI::Widgets::CButton> m_browseButton;
    std::unique_ptr<DataModel::GUIWidgets::CGUISysParamCheckBox> m_globalSkinCheckBox;
    std::unique_ptr<GUI::LightWidgets::CTextLightWidget> m_globalSkinLabel;
    std::unique_ptr<DataModel::GUIWidgets::CGUISysParamTextEditBox> m_refreshRateBox;
    std::unique_ptr<GUI::LightWidgets::CTextLightWidget> m_refreshRateLabel;
    std::unique_ptr<GUI::LightWidgets::CTextLightWidget> m_unitLabel;
    std::unique_ptr<DataModel::Objects::CMultipleCaptureParamLink> m_enableLink;
    std::unique_ptr<DataModel::ICaptureParam> m_useGlobalSkinParam;
    std::unique_ptr<DataModel::ICaptureParam> m_refreshRateParam;
    std::vector<std::unique_ptr<DataModel::ICaptureParam>> m_enableParams;
    bool m_skinChoice = true;

    DataModel::CCaptureText& m_skinFile;
};

} // namespace Tovik::Audio::Plugin
