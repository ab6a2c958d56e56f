/*
 * Implements the tree, invalidation, geometry and drag and drop registry that light widgets share.
 * Only a root stores its host and host widget; descendants find them by asking upwards through
 * m_parent. Parent and child links are changed from either end: InsertChild, RemoveChild and
 * SetParent call each other, and m_busy ends the mutual calls. Setters change the field,
 * invalidate the area, notify listeners and, where it matters, let the host re-evaluate the
 * automatic focus. Invalidated rectangles climb from parent to parent until the root hands them to
 * the host widget.
 */
#include "gui/lightwidgets/LightWidget.h"

#include "graphics/drawing/Bitmap.h"
#include "gui/dnd/DragDropInterfaces.h"
#include "gui/lightwidgets/InputManager.h"
#include "gui/windows/Cursor.h"
#include "gui/windows/WindowPlacement.h"

#include <algorithm>
#include <iterator>

namespace Tovik::GUI {

namespace {

// Walks a light widget's children list; the widget must not change it during the walk.
class CChildrenIterator : public Containers::IIterator<ILightWidget> {
public:
    using Children = std::list<Core::TOwnership<ILightWidget>*>;

    // Starts at the end, so GetCurrent returns null until First is called.
    explicit CChildrenIterator(const Children& children)
        : m_children(children)
        , m_current(children.end()) {}

    bool IsEnd() const override { return m_current == m_children.end(); }
    void GoToEnd() override { m_current = m_children.end(); }
    void First() override { m_current = m_children.begin(); }
    void Next() override {
        if (m_current != m_children.end())
            ++m_current;
    }
    ILightWidget* GetCurrent() override { return IsEnd() ? nullptr : (*m_current)->Get(); }

private:
    const Children& m_children;
    Children::const_iterator m_current;
};

// The caller owns the result. Without a system handle it is null, and the widget then starts
// without a cursor.
ICursor* MakeStandardCursor() {
    Platform::Win::HCURSOR handle = GetStandardCursorHandle(0);
    return handle != nullptr ? new CCursor(handle) : nullptr;
}

} // namespace

CLightWidget::CLightWidget()
    : m_cursor(MakeStandardCursor())
    , m_lightMouseTarget(*this)
    , m_lightKeyboardTarget(*this)
    , m_recursiveGraphics(*this)
    , m_invalidateCommand(this, &CLightWidget::Invalidate)
    , m_sizeCommand(this, &CLightWidget::OnContentSizeChanged) {
    m_state.SetValue(kStateNormal);
}

// The derived class, and GetGraphics with it, is already gone here. The invalidations sent by
// DeleteAllChildren manage without it: they use this widget's position and the parent's size.
CLightWidget::~CLightWidget() {
    DeleteAllChildren();
    m_cursor.reset();
    m_dragSources.clear();
    m_dropTargets.clear();
}

void CLightWidget::ConnectGraphics() {
    Graphics::I2DGraphics& graphics = GetGraphics();
    graphics.GetInvalidateEvent().AppendListener(&m_invalidateCommand);
    graphics.GetSizeChangedEvent().AddListener(&m_sizeCommand);
    // Remembered so that the first size change can still invalidate the area covered before it.
    m_lastSize = graphics.GetSize();
}

void CLightWidget::DisconnectGraphics() {
    Graphics::I2DGraphics& graphics = GetGraphics();
    graphics.GetInvalidateEvent().RemoveListener(&m_invalidateCommand);
    graphics.GetSizeChangedEvent().RemoveListener(&m_sizeCommand);
}

Core::IEventProvider& CLightWidget::GetInvalidatedEvent() {
    return m_invalidated;
}

Core::TIArgEventProvider<const Core::C2DRectangle&>& CLightWidget::GetInvalidateEvent() {
    return m_invalidate;
}

CKeyboardTarget& CLightWidget::GetKeyboardTargetChain() {
    return m_keyboardTargetChain;
}

CMouseTarget& CLightWidget::GetMouseTargetChain() {
    return m_mouseTargetChain;
}

// --- size, content ---

Core::C2DSize CLightWidget::GetSize() const {
    return GetGraphics().GetSize();
}

void CLightWidget::SetSize(const Core::C2DSize& size) {
    GetGraphics().SetSize(size);
}

const Graphics::I2DGraphics& CLightWidget::GetGraphics() const {
    return const_cast<CLightWidget*>(this)->GetGraphics();
}

void CLightWidget::OnContentSizeChanged() {
    // The old area goes first: when the content shrinks from 100 to 80 wide, the strip from 80 to
    // 100 must be repainted too.
    Invalidate(Core::C2DRectangle(0, 0, m_lastSize.width, m_lastSize.height));
    InvalidateAll();
    m_lastSize = GetGraphics().GetSize();
    m_sizeChanged.Notify();
}

// --- tree ---

IInputManager* CLightWidget::GetLightWidgetHost() const {
    return m_parent != nullptr ? m_parent->GetLightWidgetHost() : m_host;
}

IWidget* CLightWidget::GetHostWidget() const {
    return m_parent != nullptr ? m_parent->GetHostWidget() : m_hostWidget;
}

Core::C2DRectangle CLightWidget::GetChildRectangle(const ILightWidget& child) const {
    return Core::C2DRectangle(child.GetPosition(), child.GetSize());
}

// Works from either end. Called first, it makes the child call back through SetParent, and m_busy
// stops that inner call. Called from SetParent, the child already names this widget as its parent,
// so its SetParent returns at once.
void CLightWidget::InsertChild(ILightWidget* child, bool owned, ILightWidget* above) {
    if (m_busy || child == nullptr)
        return;
    m_busy = true;
    child->SetParent(this, owned, above);
    // For a widget that is already a child only the ownership changes; its place stays and the
    // sibling passed in above is ignored.
    if (const auto found = m_childPlaces.find(child); found != m_childPlaces.end()) {
        (*found->second)->Set(child, owned);
    } else {
        // The end of the list is the top. With children A, B, C and above set to A, the order
        // becomes A, child, B, C; a null or unknown sibling puts the child on top.
        auto position = m_children.end();
        if (above != nullptr && above != child) {
            if (const auto aboveRecord = m_childPlaces.find(above);
                aboveRecord != m_childPlaces.end())
                position = std::next(aboveRecord->second);
        }
        m_childPlaces.emplace(child, m_children.insert(position, new ChildRecord(child, owned)));
        child->InvalidateAll();
    }
    m_busy = false;
}

// Returns whether the child was owned, and with it the duty to delete the child: the widget itself
// survives the removal.
bool CLightWidget::RemoveChild(ILightWidget* child) {
    if (m_busy)
        return false;
    m_busy = true;
    bool owned = false;
    if (const auto found = m_childPlaces.find(child); found != m_childPlaces.end()) {
        ChildRecord* record = *found->second;
        owned = record->IsOwned();
        // Ownership is taken off the record first, so that deleting the record below leaves the
        // child alive.
        record->Set(child, false);
        m_children.erase(found->second);
        m_childPlaces.erase(found);
        const Core::C2DRectangle area = GetChildRectangle(*child);
        // The child calls RemoveChild in turn, which ends at the busy flag.
        child->SetParent(nullptr, true, nullptr);
        Invalidate(area);
        delete record;
    }
    m_busy = false;
    return owned;
}

void CLightWidget::DeleteAllChildren() {
    // Each child leaves the tree before it goes: the host forgets it (no focus, capture or hover
    // pointer into a deleted subtree survives), a borrowed child no longer names this widget as
    // its parent, and an owned one cannot reach back into a parent that is being destroyed.
    std::list<ChildRecord*> children;
    // With the list and the map emptied first, the RemoveChild call that each child makes from
    // SetParent finds nothing, so the list walked here stays unchanged.
    children.swap(m_children);
    m_childPlaces.clear();
    for (ChildRecord* record : children) {
        ILightWidget* child = record->Get();
        Invalidate(GetChildRectangle(*child));
        child->SetParent(nullptr, false, nullptr);
        delete record;
    }
}

Containers::IIterator<ILightWidget>* CLightWidget::CreateChildrenIterator() {
    return new CChildrenIterator(m_children);
}

void CLightWidget::BringToFront() {
    if (m_parent == nullptr)
        return;
    // The parent is kept in a local because RemoveChild clears m_parent. Handing the returned
    // ownership back keeps an owned child owned.
    ILightWidget* parent = m_parent;
    const bool owned = parent->RemoveChild(this);
    parent->InsertChild(this, owned, nullptr);
}

// When the widget changes parents, the RemoveChild call below runs a nested SetParent with null,
// which already takes the widget off the old host's counts.
void CLightWidget::SetParent(ILightWidget* parent, bool owned, ILightWidget* above) {
    // The same parent means nothing to do, except for a root with a host widget: a null parent
    // detaches it from that host.
    if (parent == m_parent && !(parent == nullptr && m_hostWidget != nullptr))
        return;
    IWidget* oldHostWidget = GetHostWidget();
    // Must come before the links are cut, since the host is found through the old parent.
    if (IInputManager* oldHost = GetLightWidgetHost())
        oldHost->ForgetWidget(this);
    if (m_parent != nullptr)
        m_parent->RemoveChild(this);
    // Read after the removal, which may already have taken the widget out of its tree.
    IInputManager* hostBefore = GetLightWidgetHost();
    m_parent = parent;
    if (parent != nullptr)
        parent->InsertChild(this, owned, above);
    m_hostWidget = nullptr;
    m_host = nullptr;
    IInputManager* newHost = GetLightWidgetHost();
    // The hosts count drag sources and drop types: a widget that changes trees is taken off the
    // old host's counts as it is added to the new one's, so neither drifts.
    if (newHost != hostBefore) {
        if (hostBefore != nullptr)
            RegisterDragDropWith(hostBefore, false);
        if (newHost != nullptr)
            RegisterDragDropWith(newHost, true);
    }
    if (newHost != nullptr)
        newHost->UpdateAutoFocus();
    TakeScaleOfHostWidget(oldHostWidget);
}

void CLightWidget::SetHost(IWidget* hostWidget, IInputManager* host) {
    IWidget* oldHostWidget = GetHostWidget();
    IInputManager* oldHost = GetLightWidgetHost();
    if (oldHost != nullptr)
        oldHost->ForgetWidget(this);
    if (m_parent != nullptr) {
        ILightWidget* parent = m_parent;
        // Cleared before RemoveChild, so that the nested SetParent returns at once and the old
        // host's counts are reduced just once, below.
        m_parent = nullptr;
        parent->RemoveChild(this);
    }
    m_hostWidget = hostWidget;
    m_host = host;
    if (host != oldHost) {
        if (oldHost != nullptr)
            RegisterDragDropWith(oldHost, false);
        if (host != nullptr)
            RegisterDragDropWith(host, true);
    }
    TakeScaleOfHostWidget(oldHostWidget);
}

void CLightWidget::RegisterDragDropWith(IInputManager* host, bool add) {
    // A widget counts once however many drag sources it has, while the drop types are registered
    // for each target.
    if (!m_dragSources.empty())
        host->EnableDragSource(add);
    for (IDragDropTarget* target : m_dropTargets)
        RegisterDropTypes(*target, host, add);
}

void CLightWidget::RegisterDropTypes(IDragDropTarget& target, IInputManager* host, bool add) {
    std::unique_ptr<Containers::IConstValueIterator<const char*>> types(
        target.BuildSupportedTypesIterator());
    if (!types)
        return;
    for (types->First(); !types->IsEnd(); types->Next())
        host->RegisterDropType(types->GetValue(), add);
}

void CLightWidget::TakeScaleOfHostWidget(IWidget* oldHostWidget) {
    IWidget* hostWidget = GetHostWidget();
    // The scale is passed on only when the host widget is a different one and already has a window
    // handle.
    if (hostWidget != nullptr && hostWidget != oldHostWidget && hostWidget->GetHandle() != nullptr)
        m_recursiveGraphics.SetScale(hostWidget->GetScaleFactor());
}

// --- host-derived answers ---

Platform::Win::HWND CLightWidget::GetParentHandle() const {
    IWidget* hostWidget = GetHostWidget();
    return hostWidget != nullptr ? hostWidget->GetParentHandle() : nullptr;
}

// The widget and all its ancestors must be visible and the host widget shown; a root without a
// host widget is not shown.
bool CLightWidget::IsShown() const {
    if (!m_visible)
        return false;
    if (m_parent != nullptr)
        return m_parent->IsShown();
    return m_hostWidget != nullptr && m_hostWidget->IsShown();
}

// Adds up the positions to the root, the root's own included: a child at 10 in a root at 20 is at
// 30.
Core::C2DPoint CLightWidget::GetPositionInHost() const {
    Core::C2DPoint position = m_position;
    if (m_parent != nullptr) {
        const Core::C2DPoint parent = m_parent->GetPositionInHost();
        position.x += parent.x;
        position.y += parent.y;
    }
    return position;
}

Core::C2DPoint CLightWidget::GetScreenPosition() const {
    IWidget* hostWidget = GetHostWidget();
    if (hostWidget == nullptr)
        return {0, 0};
    Core::C2DPoint position = GetPositionInHost();
    WidgetClientToScreen(*hostWidget, position);
    return position;
}

bool CLightWidget::IsTransparent() const {
    return const_cast<CLightWidget*>(this)->GetGraphics().IsTransparent() || m_opacity < 1.0 ||
           m_blendMode != 2;
}

bool CLightWidget::HitTest(const Core::C2DPoint& point) const {
    const Core::C2DSize size = GetSize();
    // The right and bottom edges are outside: a width of 100 accepts x from 0 to 99. The content
    // is asked only about points inside the size.
    return point.x >= 0 && point.x < size.width && point.y >= 0 && point.y < size.height &&
           const_cast<CLightWidget*>(this)->GetGraphics().HitTest(point);
}

void CLightWidget::SetCursor(const ICursor* cursor) {
    m_cursor.reset();
    if (cursor != nullptr)
        m_cursor.reset(cursor->Clone());
}

// --- invalidation ---

void CLightWidget::Invalidate(const Core::C2DRectangle& rect) {
    InvalidateRect(rect, true);
}

void CLightWidget::InvalidateAll() {
    const Core::C2DSize size = GetSize();
    Invalidate(Core::C2DRectangle(0, 0, size.width, size.height));
}

void CLightWidget::InvalidateWhole() {
    const Core::C2DSize size = GetSize();
    // Only this widget's own events stay silent; the parent is reached through Invalidate, so the
    // ancestors' events still fire.
    InvalidateRect(Core::C2DRectangle(0, 0, size.width, size.height), false);
}

void CLightWidget::InvalidateRect(const Core::C2DRectangle& rect, bool notify) {
    if (rect.width == 0 || rect.height == 0)
        return;
    if (m_visible) {
        if (m_parent != nullptr) {
            // Moved into the parent's coordinates and clipped there: a 20 wide area of a child at
            // x 90 in a parent 100 wide becomes 10 wide.
            Core::C2DRectangle inParent(rect.x + m_position.x, rect.y + m_position.y, rect.width,
                                        rect.height);
            const Core::C2DSize parentSize = m_parent->GetSize();
            inParent = Core::C2DRectangle::Intersection(
                inParent, Core::C2DRectangle(0, 0, parentSize.width, parentSize.height));
            m_parent->Invalidate(inParent);
        } else if (m_hostWidget != nullptr) {
            m_hostWidget->Invalidate(rect);
        }
    }
    // Also done for a hidden widget, which sends nothing upwards but whose listeners still learn
    // that the content changed.
    if (notify) {
        m_invalidate.Notify(rect);
        m_invalidated.Notify();
    }
}

// --- geometry, visibility, drawing attributes ---

void CLightWidget::SetPosition(const Core::C2DPoint& position) {
    if (position == m_position)
        return;
    const bool visible = m_visible;
    // Invalidated before and after the change, so that both the place left and the place taken are
    // repainted.
    if (visible)
        InvalidateWhole();
    m_position = position;
    if (visible)
        InvalidateWhole();
    m_positionChanged.Notify();
    NotifyPositionInHostChanged();
    if (visible) {
        if (IInputManager* host = GetLightWidgetHost())
            host->UpdateAutoFocus();
    }
}

void CLightWidget::Move(const Core::C2DPoint& offset) {
    if (offset.x == 0 && offset.y == 0)
        return;
    SetPosition(Core::C2DPoint{m_position.x + offset.x, m_position.y + offset.y});
}

// Descendants are told too, since their place in the host moves with this one. Listeners must not
// add or remove children here, because the list is being walked.
void CLightWidget::NotifyPositionInHostChanged() {
    m_positionInHostChanged.Notify();
    std::unique_ptr<Containers::IIterator<ILightWidget>> children(CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        children->GetCurrent()->NotifyPositionInHostChanged();
}

// Reaches every descendant, including one that is hidden itself and whose answer from IsShown
// therefore stays the same.
void CLightWidget::NotifyShownChanged() {
    m_shownChanged.Notify();
    std::unique_ptr<Containers::IIterator<ILightWidget>> children(CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        children->GetCurrent()->NotifyShownChanged();
}

void CLightWidget::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    // A hidden widget sends no area upwards, so hiding invalidates before the flag changes and
    // showing invalidates after it.
    if (m_visible)
        InvalidateWhole();
    m_visible = visible;
    if (m_visible)
        InvalidateWhole();
    m_visibleChanged.Notify();
    NotifyShownChanged();
    if (IInputManager* host = GetLightWidgetHost())
        host->UpdateAutoFocus();
}

void CLightWidget::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    // Set before UpdateState, which computes the state from this flag.
    m_enabled = enabled;
    UpdateState();
    m_enabledChanged.Notify();
    if (IInputManager* host = GetLightWidgetHost())
        host->UpdateAutoFocus();
}

void CLightWidget::SetOpacity(float opacity) {
    // Clamped before the comparison: passing 1.5 to a fully opaque widget counts as no change.
    const double value = std::clamp(static_cast<double>(opacity), 0.0, 1.0);
    if (value == m_opacity)
        return;
    m_opacity = value;
    InvalidateWhole();
    m_opacityChanged.Notify();
}

void CLightWidget::SetBlendMode(int mode) {
    if (mode == m_blendMode)
        return;
    m_blendMode = mode;
    InvalidateAll();
}

// --- drag and drop registry ---

bool CLightWidget::AddDragSource(IDragDropSource* source) {
    if (source == nullptr ||
        std::find(m_dragSources.begin(), m_dragSources.end(), source) != m_dragSources.end())
        return false;
    // The host counts widgets, not sources, so only the first source is reported: adding two
    // sources raises its count by one.
    const bool wasEmpty = m_dragSources.empty();
    m_dragSources.push_back(source);
    IInputManager* host = GetLightWidgetHost();
    if (host != nullptr && wasEmpty)
        host->EnableDragSource(true);
    return true;
}

bool CLightWidget::RemoveDragSource(IDragDropSource* source) {
    auto found = std::find(m_dragSources.begin(), m_dragSources.end(), source);
    if (found == m_dragSources.end())
        return false;
    // Erased before the test below, which reports to the host only when the last source is gone.
    m_dragSources.erase(found);
    IInputManager* host = GetLightWidgetHost();
    if (host != nullptr && m_dragSources.empty())
        host->EnableDragSource(false);
    return true;
}

bool CLightWidget::AddDropTarget(IDragDropTarget* target) {
    if (target == nullptr ||
        std::find(m_dropTargets.begin(), m_dropTargets.end(), target) != m_dropTargets.end())
        return false;
    m_dropTargets.push_back(target);
    // Each target registers its own types. Without a host nothing is lost: RegisterDragDropWith
    // does it when the widget joins one.
    if (IInputManager* host = GetLightWidgetHost())
        RegisterDropTypes(*target, host, true);
    return true;
}

bool CLightWidget::RemoveDropTarget(IDragDropTarget* target) {
    auto found = std::find(m_dropTargets.begin(), m_dropTargets.end(), target);
    if (found == m_dropTargets.end())
        return false;
    m_dropTargets.erase(found);
    // The target must list the same types as when it was added, or the host's counts no longer
    // balance.
    if (IInputManager* host = GetLightWidgetHost())
        RegisterDropTypes(*target, host, false);
    return true;
}

IDragDropSource* CLightWidget::GetDragSourceAt(const Core::C2DPoint& point) {
    if (!HitTest(point))
        return nullptr;
    // Searched from the back, so that of several willing sources the one added last wins.
    for (auto it = m_dragSources.rbegin(); it != m_dragSources.rend(); ++it) {
        if ((*it)->CanDragAt(point))
            return *it;
    }
    return nullptr;
}

// Asks this widget's own targets only, not its children's, and again prefers the one added last.
IDragDropTarget* CLightWidget::GetDropTargetAt(const Core::C2DPoint& point) {
    if (!HitTest(point))
        return nullptr;
    for (auto it = m_dropTargets.rbegin(); it != m_dropTargets.rend(); ++it) {
        if ((*it)->CanDropAt(point))
            return *it;
    }
    return nullptr;
}

} // namespace Tovik::GUI
