/*
 * Ties a native child window to the root of a light-widget tree, so that a change on one side
 * reaches the other. Window events for size, enabled state and destruction act on the root or the
 * input manager first, then go on to the base widget's events handler through the forwarder.
 * Changes that begin at the root come back through two commands, which listen from the constructor
 * until the destructor. Mouse sensitivity is written to both sides, while the cursor is kept at
 * the root alone.
 */
#include "gui/lightwidgets/LightWidgetAdapter.h"

#include "graphics/drawing/Graphics2D.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "gui/lightwidgets/LightWidgetSearch.h"

namespace Tovik::GUI {

// The root must not be null, because the initialisers already dereference it.
CLightWidgetAdapter::CLightWidgetAdapter(ILightWidget* root, bool owned)
    : m_forwarder(CWidget::GetEventsHandler())
    , m_root(root, owned)
    , m_inputManager(*this, *root)
    , m_mouseTarget(*root, m_inputManager)
    , m_keyboardTarget(m_inputManager)
    , m_rootSizeCommand(this, &CLightWidgetAdapter::OnRootSizeChanged)
    , m_rootEnabledCommand(this, &CLightWidgetAdapter::OnRootEnabledChanged) {
    SetDoubleBuffered(2);
    root->SetHost(this, &m_inputManager);
    root->GetEnabledChangedEvent().AppendListener(&m_rootEnabledCommand);
    root->GetGraphics().GetSizeChangedEvent().AddListener(&m_rootSizeCommand);
    SetSize(root->GetGraphics().GetSize());
    SetEnabled(root->IsEnabled());
}

CLightWidgetAdapter::~CLightWidgetAdapter() {
    // The commands are members, so they must leave the root's events before they are destroyed; a
    // root that is not owned lives on.
    ILightWidget* root = m_root.Get();
    root->GetEnabledChangedEvent().RemoveListener(&m_rootEnabledCommand);
    root->GetGraphics().GetSizeChangedEvent().RemoveListener(&m_rootSizeCommand);
    root->SetParent(nullptr, true, nullptr);
}

void CLightWidgetAdapter::ClearContent() {
    // Focus, hover and capture are dropped while the widgets still exist, so the input manager
    // keeps no pointer to a deleted child.
    m_inputManager.SetFocusedWidget(nullptr);
    m_inputManager.ForgetHoverWidget();
    // The capture too: a press may still be down on a widget that is about to go.
    m_inputManager.SetMouseCapture(nullptr);
    m_root->DeleteAllChildren();
}

bool CLightWidgetAdapter::CreateSystemObject(IWidget& parent) {
    return CreateChildWindow(parent, true, true, 0);
}

Graphics::I2DGraphics* CLightWidgetAdapter::GetContentGraphics() {
    return &m_root->GetRecursiveGraphics();
}

bool CLightWidgetAdapter::IsMouseHitAt(const Core::C2DPoint& point) {
    return IsMouseSensitive() && FindMouseWidgetAt(*m_root.Get(), point) != nullptr;
}

void CLightWidgetAdapter::SetMouseSensitive(bool sensitive) {
    m_root->SetMouseSensitive(sensitive);
    CWidget::SetMouseSensitive(sensitive);
}

bool CLightWidgetAdapter::IsMouseSensitive() const {
    return CWidget::IsMouseSensitive() || ContainsMouseSensitiveWidget(*m_root.Get());
}

void CLightWidgetAdapter::SetCursor(const ICursor* cursor) {
    m_root->SetCursor(cursor);
}

const ICursor* CLightWidgetAdapter::GetCursor() const {
    return m_root->GetCursor();
}

void CLightWidgetAdapter::OnDestroy(const IEvent& event) {
    m_inputManager.SetFocusedWidget(nullptr);
    m_inputManager.ForgetHoverWidget();
    m_forwarder.OnDestroy(event);
}

void CLightWidgetAdapter::OnSize(const ISizeEvent& event) {
    // A window resized to 300 x 200 gives the root that size; the root's event then calls SetSize
    // with the same 300 x 200, which ends the round.
    m_root->GetGraphics().SetSize(event.GetSize());
    m_forwarder.OnSize(event);
}

void CLightWidgetAdapter::OnEnable(const IEnableEvent& event) {
    m_root->SetEnabled(event.IsEnabled());
    m_forwarder.OnEnable(event);
}

void CLightWidgetAdapter::OnRootSizeChanged() {
    SetSize(m_root->GetGraphics().GetSize());
}

void CLightWidgetAdapter::OnRootEnabledChanged() {
    SetEnabled(m_root->IsEnabled());
}

} // namespace Tovik::GUI
