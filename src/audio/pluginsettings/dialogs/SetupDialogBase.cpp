/*
 * Builds and takes down the window through which one MIDI assignment record is edited. The
 * constructor makes what outlives a window: model, learner, adapter and commands. OnCreate makes
 * what belongs to one window: the relay of the record's changed event and a table with a row of
 * headers above a row of controls, each bound to a model object found by name. Edits pass from a
 * control through its model object to the record, while its capture events pass through
 * ConnectControl to the gesture target. Teardown cuts these connections; the native controls stay
 * until the window's last message.
 */
#include "audio/pluginsettings/dialogs/SetupDialogBase.h"

#include "appengine/skin/model/SkinModel.h"
#include "datamodel/capture/EventProviderMTProxy.h"
#include "datamodel/guiwidgets/GUIParamTextControl.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/wrappers/ModelPropertyWrappers.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/drawing/Font.h"
#include "graphics/widgets/GraphicsLightWidget.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/layout/LightWidgetLayoutCell.h"
#include "gui/layout/WidgetLayoutCell.h"
#include "gui/windows/Cursor.h"
#include "layout/GroupLayoutCell.h"
#include "layout/TableLayoutCell.h"
#include "win/Messages.h"

namespace Tovik::Audio::Plugin {

namespace {

// The system colour kind of a window's background (GetSystemDrawColor).
constexpr int kSetupDialogBackgroundColor = 3;
// The north-south sizing arrow over the range texts.
constexpr int kSetupDialogRangeCursor = 7;
constexpr int kSetupDialogMargin = 10;
constexpr int kSetupDialogColumnSpacing = 10;
constexpr int kSetupDialogRowSpacing = 5;
constexpr int kSetupDialogRangePixels = 100;
constexpr int kSetupDialogBoldWeight = 700;

// Makes an auto-sized vertical group, which serves both as the holder of two header labels and,
// left empty, as a placeholder that keeps a table column occupied.
Layout::CGroupLayoutCell* NewSetupDialogColumn() {
    auto* group = new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVerticalLayout);
    group->SetAutoSize(true);
    return group;
}

} // namespace

// What one creation of the window builds with, released at its end.
template <class TSetting>
struct TGUISetupDialogBase<TSetting>::SBuild {
    std::unique_ptr<Graphics::IFont> bold;
    std::unique_ptr<GUI::CCursor> rangeCursor;
    // Not owned here: the table hangs in the cell tree of OnCreate, and both row builders append
    // to it.
    Layout::CTableLayoutCell* table = nullptr;
};

// The qualified GetEventsHandler call passes on the handler of CWindow itself; the override in
// this class returns the dialog, which would become its own forwarding target. The commands hold
// addresses of event members, so each event is declared before the command that notifies it.
template <class TSetting>
TGUISetupDialogBase<TSetting>::TGUISetupDialogBase(TSetting& setting, IConstMIDICCMessage& source,
                                                   Core::ICapture& gestureTarget)
    : GUI::CWidgetEventsTarget(GUI::CWindow::GetEventsHandler())
    , m_setting(setting)
    , m_gestureTarget(gestureTarget)
    , m_model(std::make_unique<AppEngine::CSkinModel>(&GetTimerProvider(), &GetThreadInvoker(),
                                                      nullptr, nullptr))
    , m_learner(source, setting, false)
    , m_recordChangedCommand(&m_recordChanged, &Core::CEventProvider::Notify)
    , m_adapter(new GUI::LightWidgets::CGraphicsLightWidget(
                    new Graphics::CColorDrawer(
                        GUI::LightWidgets::GetSystemDrawColor(kSetupDialogBackgroundColor), false),
                    true),
                true)
    , m_beginGestureCommand(&gestureTarget, &Core::ICapture::BeginCapture)
    , m_endGestureCommand(&gestureTarget, &Core::ICapture::EndCapture)
    , m_editStartedCommand(&m_editStarted, &Core::CEventProvider::Notify) {}

template <class TSetting>
TGUISetupDialogBase<TSetting>::~TGUISetupDialogBase() {
    // The window goes first: its teardown disconnects and deletes the controls while the model
    // objects they are bound to still exist. Only then do the objects go.
    DestroySystemObject();
    // Repeats the work of OnDestroy for the case that no window was there to send it. After a
    // normal destruction the list of connected controls is already empty and the relay null, so a
    // second run finds nothing to disconnect.
    Teardown();
    m_nativeControls.clear();
    // The explicit Clear is needed because members die in reverse order of declaration: the
    // learner and m_recordChanged go before m_model, yet the model's objects refer to them.
    m_model->Clear();
}

template <class TSetting>
void TGUISetupDialogBase<TSetting>::AddModelObject(const char* name,
                                                   DataModel::ICaptureParam* object) {
    m_model->AddParam(name, object, nullptr, true);
}

template <class TSetting>
void TGUISetupDialogBase<TSetting>::AddLearnObject() {
    // Reads and writes go straight to the learner's switch, and its enabled event tells the
    // wrapper of changes made elsewhere, such as Teardown switching learning off.
    auto* learn = new DataModel::CEnabledPropertyWrapper(&m_learner, &Core::IEnable::IsEnabled,
                                                         &Core::IEnable::SetEnabled,
                                                         &m_learner.GetEnabledChangedEvent());
    learn->GetEditableInfo().Set(DataModel::Objects::CParamInfo(0, 0, 1, 0));
    AddModelObject("learn", learn);
}

template <class TSetting>
bool TGUISetupDialogBase<TSetting>::CreateSystemWindow(Platform::Win::HWND owner) {
    return CreateGenericWindow(owner, kFlagClose | kFlagSystemMenu | kFlagTitleBar);
}

template <class TSetting>
bool TGUISetupDialogBase<TSetting>::OnCreate(const GUI::IWindowCreateEvent& event) {
    SetCloseOnEscape(true);
    GUI::CWidgetEventsTarget::OnCreate(event);
    SetTitle(GetTitleText().c_str());
    GUI::IWidget* content = GetContentWidget();
    // Nothing is connected yet at this point, so the early return has nothing to undo.
    if (content == nullptr)
        return false;

    // The record may change on any thread; its controls hear of it on this one only.
    m_recordRelay = std::make_unique<DataModel::CEventProviderMTProxy>(
        m_setting.GetChangedEvent(), &GetThreadInvoker(), &GetThreadInvoker());
    // Completes the path of a record change: record, relay, this command, m_recordChanged, then
    // the model objects that follow it.
    m_recordRelay->AppendListener(&m_recordChangedCommand);

    // The cells exist only for this creation: the layout is computed once, here.
    auto frame =
        std::make_unique<GUI::CWidgetLayoutCell>(*content, 0, 0, 0, Layout::kVerticalLayout);
    frame->SetAutoSize(true);
    m_adapter.SetVisible(true);
    // The adapter's window has to exist before BuildControlRow runs, because MakeNativeControl
    // creates the native controls inside it.
    m_adapter.CreateSystemObject(*content);
    auto* inner = new GUI::CWidgetLayoutCell(m_adapter, kSetupDialogMargin, kSetupDialogMargin, 0,
                                             Layout::kVerticalLayout);
    inner->SetAutoSize(true);
    frame->AddCell(inner, {}, true);
    SBuild build;
    build.table =
        new Layout::CTableLayoutCell(0, 0, 0, 0, kSetupDialogColumnSpacing, kSetupDialogRowSpacing);
    build.table->SetAutoSize(true);
    inner->AddCell(build.table, {}, true);

    // A clone, so that the bold weight set on it leaves the shared default font as it is.
    build.bold.reset(Graphics::GetDefaultFont().Clone());
    build.bold->GetDescription().SetWeight(kSetupDialogBoldWeight);
    build.rangeCursor.reset(GUI::CCursor::CreateStandard(kSetupDialogRangeCursor));

    BuildHeaderRow(build);
    BuildControlRow(build);

    // Layout is switched on after both rows are filled, so the one computation covers the finished
    // tree.
    frame->SetLayoutEnabled(true, false);
    frame->SetPosition({0.0, 0.0});
    return true;
}

template <class TSetting>
void TGUISetupDialogBase<TSetting>::BuildHeaderRow(SBuild& build) {
    // Header and control cells are matched by position alone: the first header cell stands over
    // the first control cell, so the derived dialog has to list both rows in the same column
    // order.
    build.table->AddRow({});
    GUI::ILightWidget& root = *m_adapter.GetRootLightWidget();
    for (const SHeaderCell& cell : GetHeaderCells()) {
        Layout::CGroupLayoutCell* column = NewSetupDialogColumn();
        build.table->AddCell(column, {}, true);
        // The empty group is already in the table by now, which keeps the following headers in
        // their columns.
        if (cell.first == nullptr)
            continue;
        const Graphics::IFont* fonts[] = {
            build.bold.get(), cell.secondBold ? build.bold.get() : &Graphics::GetDefaultFont()};
        const char* texts[] = {cell.first, cell.second};
        for (int line = 0; line < 2; ++line) {
            auto* label = new GUI::LightWidgets::CTextLightWidget(true, true);
            label->GetDrawer().SetFont(*fonts[line]);
            label->GetText().SetValue(texts[line]);
            // Each label enters two trees: the root widget shows it, and the layout cell added to
            // the column places it.
            root.InsertChild(label, true, nullptr);
            column->AddCell(
                new GUI::CLightWidgetLayoutCell(*label, 0, 0, 0, Layout::kVerticalLayout), {},
                true);
        }
    }
}

template <class TSetting>
void TGUISetupDialogBase<TSetting>::BuildControlRow(SBuild& build) {
    build.table->AddRow({});
    for (const SControlCell& cell : GetControlCells()) {
        // Handled before the lookup, since a placeholder needs no model object and its object name
        // is not read.
        if (cell.control == EControl::kEmpty) {
            build.table->AddCell(NewSetupDialogColumn(), {}, true);
            continue;
        }
        auto* param = m_model->GetObjects().template GetTypedObject<DataModel::ICaptureParam>(
            cell.object, false);
        // A missing object leaves its control out; the next control takes the cell.
        if (param == nullptr)
            continue;
        if (cell.control == EControl::kRangeText) {
            auto* text = new DataModel::GUIWidgets::CGUIParamTextControl(param, &GetTimerProvider(),
                                                                         true, false);
            // With no unit, null or empty, the shorter pattern avoids a trailing space after the
            // value.
            const char* unit = param->GetInfo().GetUnit();
            text->GetViewer().GetConverter().SetContent(
                unit != nullptr && *unit != '\0' ? "{text_value} {unit}" : "{text_value}");
            text->SetPixelRange(kSetupDialogRangePixels);
            text->SetCursor(build.rangeCursor.get());
            Graphics::CTextDrawer& drawer = text->GetTextGraphics().GetDrawer();
            drawer.SetFont(Graphics::GetDefaultFont());
            text->SetSize({cell.width, cell.height});
            // A fixed width; the height follows the text.
            drawer.SetAutoSize(false, true);
            m_adapter.GetRootLightWidget()->InsertChild(text, true, nullptr);
            // Range texts live in the adapter rather than in m_nativeControls, but their edits
            // need the same gesture bracket, so they are connected here.
            ConnectControl(text->GetParamControl());
            build.table->AddCell(
                new GUI::CLightWidgetLayoutCell(*text, 0, 0, 0, Layout::kVerticalLayout), {}, true);
            continue;
        }
        // A control that could not be made gets no cell, so the next one moves into its column, as
        // with a missing object.
        if (GUI::CWidget* control = MakeNativeControl(cell, *param))
            build.table->AddCell(
                new GUI::CWidgetLayoutCell(*control, 0, 0, 0, Layout::kVerticalLayout), {}, true);
    }
}

// Makes the control by kind, sizes it, creates its window, and only then connects and stores it. A
// failure therefore returns before the dialog holds a pointer to the control, and the local owner
// deletes it.
template <class TSetting>
GUI::CWidget* TGUISetupDialogBase<TSetting>::MakeNativeControl(const SControlCell& cell,
                                                               DataModel::ICaptureParam& param) {
    using namespace DataModel::GUIWidgets;
    std::unique_ptr<GUI::CWidget> made;
    // Points into the control object. Moving the unique_ptr moves ownership, not the object, so
    // the address stays valid.
    const Core::IConstCapture* capture = nullptr;
    const Graphics::IFont& font = Graphics::GetDefaultFont();
    switch (cell.control) {
    case EControl::kCheckBox:
    case EControl::kLearnButton: {
        auto box = std::make_unique<CGUISysParamCheckBox>(&param);
        box->SetFont(font);
        if (cell.control == EControl::kLearnButton) {
            box->SetPushLike(true);
            box->SetText("Learn");
        }
        capture = &box->GetParamControl();
        made = std::move(box);
        break;
    }
    case EControl::kEditBox: {
        auto box = std::make_unique<CGUISysParamTextEditBox>(&param);
        DataModel::Objects::CParamDataToText& converter = box->GetParamTextControl().GetConverter();
        // Together with the format below, a stored 64.0 is shown as "64", without decimals or a
        // unit.
        converter.SetContent("{value}");
        // Whole numbers, as a viewer made over an integer shows them.
        converter.m_valueConverter.SetFormat("%.0f");
        box->SetFont(font);
        capture = &box->GetParamTextControl();
        made = std::move(box);
        break;
    }
    case EControl::kResponseList: {
        auto list = std::make_unique<CGUISysParamDropDownList>(&param, false);
        list->SetFont(font);
        capture = &list->GetParamControl();
        made = std::move(list);
        break;
    }
    // Reached by kEmpty and kRangeText, which BuildControlRow handles itself and does not pass on.
    default:
        return nullptr;
    }
    made->SetSize({cell.width, cell.height});
    made->SetVisible(true);
    if (!made->CreateSystemObject(m_adapter))
        return nullptr;
    if (cell.control == EControl::kResponseList) {
        auto& list = static_cast<CGUISysParamDropDownList&>(*made);
        // Items are asked for by index from 0 until the first null, so the base GetResponseItem,
        // which returns null at once, leaves the list empty.
        for (int item = 0; const char* label = GetResponseItem(item); ++item)
            list.AddItem(label);
        // The selection of the current curve.
        list.InvalidateAll();
    }
    // Not null here: each case that does not return has set it.
    ConnectControl(*capture);
    // The list holds pointers, so the address returned below survives later growth of the vector.
    m_nativeControls.push_back(std::move(made));
    return m_nativeControls.back().get();
}

template <class TSetting>
void TGUISetupDialogBase<TSetting>::ConnectControl(const Core::IConstCapture& control) {
    // The order of the two listeners matters: the gesture target has to begin its capture before
    // the edit-started event goes out.
    control.GetBeginCaptureEvent().AppendListener(&m_beginGestureCommand);
    control.GetBeginCaptureEvent().AppendListener(&m_editStartedCommand);
    control.GetEndCaptureEvent().AppendListener(&m_endGestureCommand);
    // A borrowed pointer, kept so that Teardown can disconnect; it has to leave the list before
    // its control is deleted.
    m_connectedControls.push_back(&control);
}

template <class TSetting>
void TGUISetupDialogBase<TSetting>::OnDestroy(const GUI::IEvent& event) {
    GUI::CWidgetEventsTarget::OnDestroy(event);
    Teardown();
}

template <class TSetting>
void TGUISetupDialogBase<TSetting>::Teardown() {
    m_learner.SetEnabled(false);
    // Comes before ClearContent, which deletes the range texts whose capture objects are in this
    // list.
    for (const Core::IConstCapture* control : m_connectedControls) {
        control->GetBeginCaptureEvent().RemoveListener(&m_beginGestureCommand);
        control->GetBeginCaptureEvent().RemoveListener(&m_editStartedCommand);
        control->GetEndCaptureEvent().RemoveListener(&m_endGestureCommand);
    }
    m_connectedControls.clear();
    m_adapter.ClearContent();
    // From here on record changes no longer reach m_recordChanged; the next OnCreate makes a new
    // relay.
    m_recordRelay.reset();
}

template <class TSetting>
void TGUISetupDialogBase<TSetting>::ProcessNativeEvent(GUI::INativeEvent& event) {
    // Windows sends WM_NCDESTROY after the child windows have been destroyed, so the control
    // objects can go then. At WM_DESTROY the children still exist.
    const bool last = event.GetMessage() == Platform::Win::WM_NCDESTROY;
    GUI::CWindow::ProcessNativeEvent(event);
    if (last)
        m_nativeControls.clear();
}

// The template's bodies are in this source and the header declares these instances extern, so a
// further setting type needs a line in both places to link.
template class TGUISetupDialogBase<IMIDICCSetting>;
template class TGUISetupDialogBase<IMIDIActionTriggerSetting>;

} // namespace Tovik::Audio::Plugin
