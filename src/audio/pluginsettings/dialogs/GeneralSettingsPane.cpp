/*
 * Shows a scrollable settings page whose controls write straight into values borrowed from its
 * creator. The constructor makes the controls, labels and parameter wrappers; OnCreate then gives
 * the host its window, and BuildLayout creates the controls' windows inside it and places them
 * with layout cells that last only for that call. OnDestroy undoes the part that belongs to one
 * window, so the same controls can serve the next one. The enable link ties the use-global-skin
 * value to the enabled state of the skin controls through parameters made anew for each window,
 * and these must leave the link before they are freed.
 */
#include "audio/pluginsettings/dialogs/GeneralSettingsPane.h"

#include "core/files/Files.h"
#include "datamodel/capture/CaptureText.h"
#include "datamodel/capture/links/MultipleCaptureParamLink.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"
#include "datamodel/wrappers/ModelPropertyWrappers.h"
#include "graphics/drawing/Align.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/widgets/GraphicsLightWidget.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/controls/Button.h"
#include "gui/controls/TextEditBox.h"
#include "gui/dialogs/FileDialog.h"
#include "gui/layout/LightWidgetLayoutCell.h"
#include "gui/layout/WidgetLayoutCell.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "layout/GroupLayoutCell.h"
#include "layout/LayoutOptions.h"

namespace Tovik::Audio::Plugin {

namespace {

using CGeneralPaneUseGlobalSkinParam =
    DataModel::TParamValueWrapper<CGeneralSettingsPane::CUseGlobalSkinValue, bool>;
using CGeneralPaneRefreshRateParam =
    DataModel::TParamValueWrapper<CGeneralSettingsPane::CRefreshRateValue, double>;

// The system colour kind of the window background.
constexpr int kGeneralPaneWindowColorKind = 3;

constexpr int kGeneralPaneMarginX = 15;
constexpr int kGeneralPaneMarginY = 5;
constexpr int kGeneralPaneSpacing = 5;
constexpr int kGeneralPanePathRowSpacing = 10;
constexpr Core::C2DSize kGeneralPanePathBoxSize{500, 20};
// Only a width: BuildLayout keeps the height the box already has.
constexpr int kGeneralPaneRefreshBoxWidth = 35;

// A switch described as 0 or 1, off by default: the use-global-skin value and the enabled
// states of the controls it greys.
const DataModel::Objects::CParamInfo& GeneralPaneSwitchInfo() {
    // Built on the first call and shared by the switches of this page; each wrapper is given its
    // description from it through GeneralPaneDescribed.
    static const DataModel::Objects::CParamInfo info(0, 0.0, 1.0, 0.0);
    return info;
}

// Takes the concrete wrapper type because the description is set through it before the pointer
// narrows to the ICaptureParam the pane stores. Ownership passes through to the caller.
template <class TWrapper>
std::unique_ptr<DataModel::ICaptureParam>
GeneralPaneDescribed(std::unique_ptr<TWrapper> wrapper,
                     const DataModel::Objects::CParamInfo& info) {
    wrapper->GetEditableInfo().Set(info);
    return wrapper;
}

// The caller owns the label, which is why GeneralPaneAddLabel inserts it without handing it over.
std::unique_ptr<GUI::LightWidgets::CTextLightWidget> GeneralPaneLabel(const char* text) {
    auto label = std::make_unique<GUI::LightWidgets::CTextLightWidget>(false, true);
    label->GetText().SetValue(text);
    return label;
}

// Every cell of the page sits at the left of its room, centred across it.
Layout::CLayoutOptions GeneralPaneCellOptions() {
    Layout::CLayoutOptions options;
    options.SetHAlign(Core::Align::kLeft);
    options.SetVAlign(Core::Align::kVCenter);
    return options;
}

// The column takes over the new row, so the returned pointer is only for filling it and must not
// be deleted by the caller.
Layout::CGroupLayoutCell* GeneralPaneRow(Layout::CGroupLayoutCell& column, int spacing) {
    auto* row = new Layout::CGroupLayoutCell(0, 0, 0, 0, spacing, Layout::kHorizontalLayout);
    column.AddCell(row, GeneralPaneCellOptions(), true);
    return row;
}

// Only the cell is handed to the group; the widget is taken by reference and stays the pane's.
void GeneralPaneAddWidget(Layout::CGroupLayoutCell& group, GUI::IWidget& widget) {
    group.AddCell(new GUI::CWidgetLayoutCell(widget, 0, 0, 0, Layout::kVerticalLayout),
                  GeneralPaneCellOptions(), true);
}

void GeneralPaneAddLabel(Layout::CGroupLayoutCell& group, GUI::ILightWidget& root,
                         GUI::LightWidgets::CTextLightWidget& label) {
    // A label needs both steps: the root's tree draws it and the cell places it. The false keeps
    // the label in the pane's ownership, since it has to outlive this window and be inserted again
    // for the next one.
    root.InsertChild(&label, false, nullptr);
    group.AddCell(new GUI::CLightWidgetLayoutCell(label, 0, 0, 0, Layout::kVerticalLayout),
                  GeneralPaneCellOptions(), true);
}

} // namespace

// The two optional values decide the form of the page. A null one leaves its parameter and control
// null, and the later code tests those pointers instead of a separate mode flag.
CGeneralSettingsPane::CGeneralSettingsPane(DataModel::CCaptureText& skinFile,
                                           CUseGlobalSkinValue* useGlobalSkin,
                                           CRefreshRateValue* outputRefreshRate)
    : GUI::CWidgetEventsTarget(GUI::Widgets::CScrollablePane::GetEventsHandler())
    , m_host(std::make_unique<GUI::CLightWidgetAdapter>(
          new GUI::LightWidgets::CGraphicsLightWidget(
              new Graphics::CColorDrawer(
                  GUI::LightWidgets::GetSystemDrawColor(kGeneralPaneWindowColorKind), false),
              true),
          true))
    , m_skinPathBox(std::make_unique<GUI::Widgets::CTextEditBoxBase>(skinFile))
    , m_skinPathLabel(GeneralPaneLabel("Skin file path:"))
    , m_browseButton(std::make_unique<GUI::Widgets::CButton>())
    , m_globalSkinLabel(GeneralPaneLabel("Use global skin"))
    , m_refreshRateLabel(GeneralPaneLabel("Output data refresh rate:"))
    , m_unitLabel(GeneralPaneLabel("Hz"))
    , m_skinFile(skinFile) {
    // The command is a member because the button's event receives only a raw pointer, and the
    // destructor has to remove that same object.
    m_browseCommand = std::make_unique<Core::TCommand<CGeneralSettingsPane>>(
        this, &CGeneralSettingsPane::OnBrowse);
    m_browseButton->GetClickedEvent().AppendListener(m_browseCommand.get());

    if (useGlobalSkin != nullptr) {
        m_enableLink = std::make_unique<DataModel::Objects::CMultipleCaptureParamLink>();
        m_enableLink->SetEnabled(true);
        // Reversed, a ticked box (1) reaches the skin controls as 0 and disables them, and an
        // unticked one (0) reaches them as 1.
        m_enableLink->SetReverse(true);
        m_useGlobalSkinParam = GeneralPaneDescribed(
            std::make_unique<CGeneralPaneUseGlobalSkinParam>(
                useGlobalSkin, &CUseGlobalSkinValue::GetValue, &CUseGlobalSkinValue::SetValue),
            GeneralPaneSwitchInfo());
        m_enableLink->AddSource(m_useGlobalSkinParam.get());
        m_globalSkinCheckBox = std::make_unique<DataModel::GUIWidgets::CGUISysParamCheckBox>(
            m_useGlobalSkinParam.get());
    }
    if (outputRefreshRate != nullptr) {
        m_refreshRateParam = GeneralPaneDescribed(
            std::make_unique<CGeneralPaneRefreshRateParam>(
                outputRefreshRate, &CRefreshRateValue::GetValue, &CRefreshRateValue::SetValue),
            DataModel::Objects::CParamInfo(2, 1.0, 500.0, 20.0));
        m_refreshRateBox = std::make_unique<DataModel::GUIWidgets::CGUISysParamTextEditBox>(
            m_refreshRateParam.get());
        // The rate shows as a whole number of hertz.
        DataModel::Objects::CParamDataToText& converter =
            m_refreshRateBox->GetParamTextControl().GetConverter();
        // The format touches the text only: a stored rate of 59.6 reads as 60.
        converter.m_valueConverter.SetFormat("%.0f");
        converter.SetContent("{value}");
    }
    // The page is larger than a small dialog's tab.
    ShowHorizontalScrollBar(true);
    ShowVerticalScrollBar(true);
}

CGeneralSettingsPane::~CGeneralSettingsPane() {
    // The scrolling base outlives this body, so it must let go of the host before the host is
    // destroyed below.
    SetContent(nullptr, false);
    // The listener leaves the event before the command is freed; otherwise the button would hold a
    // dangling pointer until its own reset.
    m_browseButton->GetClickedEvent().RemoveListener(m_browseCommand.get());
    m_browseCommand.reset();
    // Has to run while the host, the link and the controls all still exist: it uses the host
    // without a null test, and the enable parameters it frees point at the controls.
    ReleaseWindowContent();
    // Whatever is bound to a parameter goes before it.
    m_enableLink.reset();
    m_globalSkinCheckBox.reset();
    m_useGlobalSkinParam.reset();
    m_refreshRateBox.reset();
    m_refreshRateParam.reset();
    m_skinPathLabel.reset();
    m_globalSkinLabel.reset();
    m_refreshRateLabel.reset();
    m_unitLabel.reset();
    m_browseButton.reset();
    m_skinPathBox.reset();
    // The host goes after the controls, whose windows were created inside its window.
    m_host.reset();
}

// Windows are made from the outside in: the host's inside the pane's, then the controls' inside
// the host's. BuildLayout passes the host as the parent of each control and so cannot run before
// the host's window is created.
bool CGeneralSettingsPane::OnCreate(const GUI::IWindowCreateEvent& event) {
    GUI::CWidgetEventsTarget::OnCreate(event);
    m_host->CreateSystemObject(*this);
    SetContent(m_host.get(), false);
    BuildLayout();
    return true;
}

// Stacks the global skin row, the skin file part and the refresh rate row in that order. A part
// whose control is null or whose flag is off adds no cell, so the parts below it move up.
void CGeneralSettingsPane::BuildLayout() {
    GUI::ILightWidget& root = *m_host->GetRootLightWidget();
    // The parameters announce only what the pane writes through them: the opener may have
    // changed a value since the page was last shown.
    if (m_globalSkinCheckBox != nullptr)
        m_globalSkinCheckBox->GetParamControl().Update();
    if (m_refreshRateBox != nullptr)
        m_refreshRateBox->GetParamTextControl().Update();
    // This local column owns the rows and cells added below. They go when the function returns,
    // while the widgets keep the positions they were given.
    Layout::CGroupLayoutCell column(0, 0, kGeneralPaneMarginX, kGeneralPaneMarginY,
                                    kGeneralPaneSpacing, Layout::kVerticalLayout);

    if (m_globalSkinCheckBox != nullptr) {
        Layout::CGroupLayoutCell* row = GeneralPaneRow(column, kGeneralPaneSpacing);
        m_globalSkinCheckBox->CreateSystemObject(*m_host);
        GeneralPaneAddWidget(*row, *m_globalSkinCheckBox);
        GeneralPaneAddLabel(*row, root, *m_globalSkinLabel);
    }
    if (m_skinChoice) {
        column.AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVerticalLayout),
                       GeneralPaneCellOptions(), true);
        GeneralPaneAddLabel(column, root, *m_skinPathLabel);
        Layout::CGroupLayoutCell* row = GeneralPaneRow(column, kGeneralPanePathRowSpacing);
        m_skinPathBox->SetSize(kGeneralPanePathBoxSize);
        m_skinPathBox->CreateSystemObject(*m_host);
        GeneralPaneAddWidget(*row, *m_skinPathBox);
        m_browseButton->CreateSystemObject(*m_host);
        m_browseButton->SetText("Browse...");
        GeneralPaneAddWidget(*row, *m_browseButton);
        // The targets are added for each window anew. ReleaseWindowContent dropped the previous
        // ones, so a second creation does not add the same control twice.
        AddEnableTarget(*m_skinPathBox);
        AddEnableTarget(*m_browseButton);
    }
    if (m_refreshRateBox != nullptr) {
        Layout::CGroupLayoutCell* row = GeneralPaneRow(column, kGeneralPaneSpacing);
        GeneralPaneAddLabel(*row, root, *m_refreshRateLabel);
        m_refreshRateBox->SetSize(
            {kGeneralPaneRefreshBoxWidth, m_refreshRateBox->GetSize().height});
        m_refreshRateBox->CreateSystemObject(*m_host);
        GeneralPaneAddWidget(*row, *m_refreshRateBox);
        GeneralPaneAddLabel(*row, root, *m_unitLabel);
    }

    // The cells are needed only to place the widgets once: the page's content never changes size
    // while its window lives.
    column.SetAutoWidth(true);
    column.SetAutoHeight(true);
    column.SetLayoutEnabled(true, false);
    column.SetPosition({0.0, 0.0});
    // Read last, because the column takes its size from its contents. The host is what the pane
    // scrolls, so this size sets how far the page can be scrolled.
    m_host->SetSize(column.GetSize());
}

// Presents the control's enabled flag as a 0 or 1 parameter, so that the link can drive it like
// any other value. Without a link nothing is wrapped and the control keeps its state.
void CGeneralSettingsPane::AddEnableTarget(Core::IEnable& control) {
    if (m_enableLink == nullptr)
        return;
    // The link holds the raw pointer while the vector owns the parameter. Growth of the vector
    // moves only the owning pointers, so those already given to the link stay valid.
    m_enableParams.push_back(
        GeneralPaneDescribed(std::make_unique<DataModel::CEnabledPropertyWrapper>(
                                 &control, &Core::IEnable::IsEnabled, &Core::IEnable::SetEnabled),
                             GeneralPaneSwitchInfo()));
    m_enableLink->AddTarget(m_enableParams.back().get());
}

void CGeneralSettingsPane::OnDestroy(const GUI::IEvent& event) {
    ReleaseWindowContent();
    GUI::CWidgetEventsTarget::OnDestroy(event);
}

// The targets are removed first, since the link would otherwise keep pointers to freed parameters.
// On a second call the list is already empty and the loop does nothing.
void CGeneralSettingsPane::ReleaseWindowContent() {
    if (m_enableLink != nullptr)
        for (const std::unique_ptr<DataModel::ICaptureParam>& param : m_enableParams)
            m_enableLink->RemoveTarget(param.get());
    m_enableParams.clear();
    m_host->ClearContent();
}

void CGeneralSettingsPane::OnBrowse() {
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.AddFileType("Skin Files (*.xml)", "*.xml");
    const char* current = m_skinFile.GetValue();
    // A path that does not exist is not offered, so the dialog then opens without a preset file
    // name.
    if (System::FileExists(current))
        dialog.SetFileName(current);
    char* chosen = nullptr;
    const bool picked = dialog.Show(static_cast<const GUI::IWidget*>(this), chosen);
    // Takes over the returned array before the result is looked at, so it is freed on a cancelled
    // dialog too; deleting a null pointer does nothing.
    const std::unique_ptr<char[]> path(chosen);
    // Only the value is written. The path box was constructed on this same text object, so the
    // handler does not address the box itself.
    if (picked)
        m_skinFile.SetValue(path.get());
}

} // namespace Tovik::Audio::Plugin
