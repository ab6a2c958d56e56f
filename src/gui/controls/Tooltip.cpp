/*
 * Drives one native tooltip control whose single registered tool gets a new text as the mouse
 * moves between attached widgets. Each area passes its widget's input to Relay, which turns it
 * into show, hide and move messages, while mouse-over and text changes reach the control through
 * SetTipText. Creating the window connects the areas and registers the tool; OnDestroy disconnects
 * the areas but keeps them, so that the next window can connect them again. Registration, text
 * updates and relayed moves share m_toolWindow, which has to be set before them.
 */
#include "gui/controls/Tooltip.h"

#include "core/EventProvider.h"
#include "core/text/WideCharConverter.h"
#include "gui/controls/NativeControl.h"
#include "gui/input/Events.h"
#include "win/Controls.h"
#include "win/Messages.h"
#include "win/Styles.h"

namespace Tovik::GUI::Widgets {

namespace Win = Platform::Win;

namespace {

// Placeholder the tool is registered with; the default text, if there is one, replaces it at once.
constexpr const char* kNoText = "No text";
constexpr int kMaxTipWidth = 4096;

} // namespace

CTooltipBase::TTArea::TTArea(CTooltipBase& owner, IWidgetBase* attached, IWidgetBase* source,
                             Core::TIConstValue<const char*>* areaText, bool ownsText)
    : text(areaText, ownsText)
    , widget(attached)
    , mouseOverSource(source)
    , tooltip(&owner) {}

CTooltipBase::TTArea::~TTArea() {
    delete inputListener;
    delete mouseOverListener;
}

// Each listener is created only while its pointer is null, and Disconnect nulls both, so an area
// can go through several windows. An area without a mouse-over source gets no mouse-over listener:
// its mouseOver stays false and it just relays input.
void CTooltipBase::TTArea::Connect() {
    if (widget != nullptr && inputListener == nullptr) {
        inputListener =
            new Core::TArgCommand<CTooltipBase, const IEvent&>(tooltip, &CTooltipBase::Relay);
        widget->GetInputEvent().AddListener(inputListener);
    }
    if (mouseOverSource != nullptr && mouseOverListener == nullptr) {
        mouseOverListener = new Core::TCommand<TTArea>(this, &TTArea::OnMouseOverChanged);
        widget->GetMouseOverChangedEvent().AddListener(mouseOverListener);
    }
    if (text.Get() != nullptr)
        text->GetValueChangedEvent().AddListener(&command);
}

// With releaseText false the text stays in place for a later Connect; with true the area gives it
// up and falls back to the default text. Both listener pointers end as null, which leaves the
// destructor nothing to delete.
void CTooltipBase::TTArea::Disconnect(bool releaseText) {
    if (widget != nullptr) {
        if (inputListener != nullptr)
            widget->GetInputEvent().DetachListener(inputListener, true);
        if (mouseOverListener != nullptr)
            widget->GetMouseOverChangedEvent().DetachListener(mouseOverListener, true);
    } else if (releaseText) {
        delete inputListener;
        delete mouseOverListener;
    }
    inputListener = nullptr;
    mouseOverListener = nullptr;
    if (text.Get() != nullptr)
        text->GetValueChangedEvent().RemoveListener(&command);
    if (releaseText)
        text.Set(nullptr, false);
}

// The area's own text wins even when its value is null; the default is used only when no text
// object is attached. Callers skip a null answer, which leaves the control's previous text
// standing.
const char* CTooltipBase::TTArea::CurrentText() const {
    if (text.Get() != nullptr)
        return text->GetValue();
    if (tooltip->m_defaultText.Get() != nullptr)
        return tooltip->m_defaultText->GetValue();
    return nullptr;
}

void CTooltipBase::TTArea::OnMouseOverChanged() {
    const bool over = mouseOverSource == nullptr || widget->IsMouseOver();
    // Switching the control off and on again hides a tip still showing for the widget just left,
    // yet leaves the control ready for the next one.
    if (mouseOverSource != nullptr && !over) {
        tooltip->Activate(false);
        tooltip->Activate(true);
    }
    mouseOver = over;
    if (mouseOver) {
        if (const char* current = CurrentText())
            tooltip->SetTipText(current);
    }
}

// A change is passed on only while the mouse is over this area, since the one tool may be showing
// another area's text. A change missed here is picked up by OnMouseOverChanged on the next entry.
void CTooltipBase::TTArea::OnTextChanged() {
    if (!mouseOver)
        return;
    if (const char* current = CurrentText())
        tooltip->SetTipText(current);
}

CTooltipBase::CTooltipBase(Core::TIConstValue<const char*>* defaultText, int style,
                           bool ownsDefaultText)
    : m_style(style)
    , m_defaultText(defaultText, ownsDefaultText)
    , m_eventsTarget(*this, CWidget::GetEventsHandler()) {}

// The areas go first, detaching from widgets and texts, so that OnDestroy finds an empty list when
// the window is destroyed afterwards.
CTooltipBase::~CTooltipBase() {
    RemoveAllAreas(true);
    DestroySystemObject();
}

bool CTooltipBase::HasAreaFor(const IWidgetBase* widget) const {
    for (const TTArea* area : m_areas) {
        if (area->widget == widget)
            return true;
    }
    return false;
}

bool CTooltipBase::AddTool(IWidgetBase& widget, Core::TIConstValue<const char*>* text,
                           bool ownsText) {
    widget.SetMouseSensitive(true);
    auto* area = new TTArea(*this, &widget, &widget, text, ownsText);
    m_areas.push_back(area);
    // Without a window the area just waits in the list; CreateTooltipWindow connects it later.
    if (GetHandle() != nullptr)
        area->Connect();
    return true;
}

void CTooltipBase::RemoveAllAreas(bool deleteAreas) {
    for (TTArea* area : m_areas)
        area->Disconnect(deleteAreas);
    if (deleteAreas) {
        for (TTArea* area : m_areas)
            delete area;
        m_areas.clear();
    }
}

bool CTooltipBase::CreateSystemObject(IWidget& parent) {
    parent.SetMouseSensitive(true);
    // The check keeps a repeated creation for the same parent from adding a second area.
    if (!HasAreaFor(&parent))
        m_areas.push_back(new TTArea(*this, &parent, nullptr, m_defaultText.Get(), false));
    return CreateTooltipWindow(parent);
}

bool CTooltipBase::CreateInWidget(IWidget& parent) {
    // Destroying the old window first means AddTool sees no handle and does not connect the new
    // area; CreateTooltipWindow then connects it together with the others.
    DestroySystemObject();
    IWidget* host = parent.GetHostWidget();
    if (host == nullptr)
        return false;
    const bool added = !HasAreaFor(&parent);
    if (added)
        AddTool(parent, m_defaultText.Get(), false);
    const bool created = CreateTooltipWindow(*host);
    return added && created;
}

bool CTooltipBase::CreateTooltipWindow(IWidget& parent) {
    DestroySystemObject();
    SetVisible(false);
    Win::InitCommonControls();
    // TTS_NOPREFIX shows ampersands as written, and TTS_ALWAYSTIP shows tips even while the owning
    // window is inactive.
    const unsigned style = m_style == kBalloon
                               ? Win::TTS_BALLOON | Win::TTS_NOPREFIX | Win::TTS_ALWAYSTIP
                               : Win::TTS_NOPREFIX | Win::TTS_ALWAYSTIP;
    if (!CreateNativeControl(0, Win::TOOLTIPS_CLASSA, "", style, &parent))
        return false;
    for (TTArea* area : m_areas)
        area->Connect();
    if (m_fontSet)
        m_font.ApplyToWindow(GetHandle());

    m_toolWindow = parent.GetHandle();
    System::CWideCharConverter converter;
    Win::TTTOOLINFOW tool{};
    tool.cbSize = Win::TTTOOLINFOW_V3_SIZE;
    tool.uFlags = Win::TTF_IDISHWND | Win::TTF_TRANSPARENT;
    tool.hwnd = m_toolWindow;
    // With TTF_IDISHWND the identifier is a window handle. The control finds a tool by hwnd and
    // uId together, so SetTipText must send this same pair.
    tool.uId = reinterpret_cast<Win::UINT_PTR>(m_toolWindow);
    tool.lpszText = const_cast<char16_t*>(converter.ToWide(kNoText));
    SendToControl(GetHandle(), Win::TTM_ADDTOOLW, 0, reinterpret_cast<Win::LPARAM>(&tool));
    if (m_defaultText.Get() != nullptr)
        SetTipText(m_defaultText->GetValue());
    // Setting a maximum width also makes the control honour line breaks in the text.
    SendToControl(GetHandle(), Win::TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    return true;
}

void CTooltipBase::SetFont(const Graphics::IFont& font) {
    m_fontSet = true;
    m_font.SetFont(font, GetHandle());
}

Graphics::IFont* CTooltipBase::GetFont() {
    return m_font.GetFont(GetHandle());
}

void CTooltipBase::SetTipText(const char* text) {
    System::CWideCharConverter converter;
    Win::TTTOOLINFOW tool{};
    tool.cbSize = Win::TTTOOLINFOW_V3_SIZE;
    tool.hwnd = m_toolWindow;
    tool.uId = reinterpret_cast<Win::UINT_PTR>(m_toolWindow);
    tool.lpszText = const_cast<char16_t*>(converter.ToWide(text != nullptr ? text : ""));
    SendToControl(GetHandle(), Win::TTM_UPDATETIPTEXTW, 0, reinterpret_cast<Win::LPARAM>(&tool));
}

void CTooltipBase::Activate(bool active) {
    SendToControl(GetHandle(), Win::TTM_ACTIVATE, active ? 1 : 0, 0);
}

void CTooltipBase::RelayMouseMove() {
    // The control tracks the tool window, whichever area the mouse is over.
    Win::MSG message{};
    message.hwnd = m_toolWindow;
    message.message = Win::WM_MOUSEMOVE;
    SendToControl(GetHandle(), Win::TTM_RELAYEVENT, 0, reinterpret_cast<Win::LPARAM>(&message));
}

void CTooltipBase::Relay(const IEvent& event) {
    const INativeEvent* native = event.GetNativeEvent();
    if (native == nullptr)
        return;
    switch (native->GetMessage()) {
    case Win::WM_MOUSEMOVE:
        RelayMouseMove();
        break;
    case Win::WM_LBUTTONDOWN:
    case Win::WM_RBUTTONDOWN:
    case Win::WM_MBUTTONDOWN:
        // By default a press switches the control off until the button is released; with
        // show-on-click it is switched on and given a move so that the tip can appear.
        if (m_showOnClick) {
            Activate(true);
            RelayMouseMove();
        } else {
            Activate(false);
        }
        break;
    case Win::WM_LBUTTONUP:
    case Win::WM_RBUTTONUP:
    case Win::WM_MBUTTONUP:
        Activate(true);
        break;
    case Win::WM_MOUSELEAVE:
        // Hides the tip and re-arms the control. This also ends the pause begun by a button press
        // when the mouse leaves before the release.
        Activate(false);
        Activate(true);
        break;
    default:
        break;
    }
}

void CTooltipBase::CEventsTarget::OnDestroy(const IEvent& event) {
    for (TTArea* area : m_tooltip->m_areas)
        area->Disconnect(false);
    CWidgetEventsTarget::OnDestroy(event);
}

CTooltip::CTooltip(int style)
    : CTooltipBase(&GetHeld(), style, false) {}

} // namespace Tovik::GUI::Widgets
