/*
 * Routes the window's drag and drop calls to the sources and targets of single light widgets,
 * found by searching the tree at the mouse position. The source side searches when a drag begins
 * and keeps that hit until EndDrag. The target side keeps two pairs of target and widget: the
 * current pair, which has been entered, and the cached pair, which the latest search found.
 * OnDragEnter starts a drag, moves compare the two pairs and switch when they differ, and a leave
 * or drop clears both.
 */
#include "gui/lightwidgets/LightWidgetAdapterDragDrop.h"

#include "gui/dnd/TypeNamesIterator.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "gui/lightwidgets/LightWidgetSearch.h"

namespace Tovik::GUI {

// --- drag source ---

void CLightWidgetAdapterDragSource::ForgetWidget(const ILightWidget* widget) {
    // The test also matches when the leaving widget is an ancestor of the dragged one, since a
    // whole branch goes at once.
    if (IsWidgetOrDescendant(m_widget, widget)) {
        m_source = nullptr;
        m_widget = nullptr;
    }
}

bool CLightWidgetAdapterDragSource::CanDragAt(const Core::C2DPoint& point) {
    // Searches afresh and leaves the current source alone, so asking does not disturb a running
    // drag.
    return FindDragSourceAt(*m_root, point).source != nullptr;
}

Graphics::I2DGraphics* CLightWidgetAdapterDragSource::GetDragImage() {
    return m_source != nullptr ? m_source->GetDragImage() : nullptr;
}

void CLightWidgetAdapterDragSource::GetDragImagePosition(Core::C2DPoint& position) {
    position = {};
    if (m_source == nullptr || m_widget == nullptr)
        return;
    m_source->GetDragImagePosition(position);
    // The source answers in its widget's coordinates: an image at (5, 3) in a widget placed at
    // (40, 20) of the host ends up at (45, 23).
    const Core::C2DPoint origin = m_widget->GetPositionInHost();
    position.x += origin.x;
    position.y += origin.y;
}

bool CLightWidgetAdapterDragSource::ProvidesType(const char* type) {
    return m_source != nullptr && m_source->ProvidesType(type);
}

int CLightWidgetAdapterDragSource::BeginDrag(const Core::C2DPoint& mouseDownPosition,
                                             const IMouseEvent& event) {
    const SLightDragSourceHit hit = FindDragSourceAt(*m_root, mouseDownPosition);
    m_source = hit.source;
    // Source and widget are set or cleared together, so a current source found here always has the
    // widget needed for translating positions.
    m_widget = hit.source != nullptr ? hit.widget : nullptr;
    if (m_source == nullptr)
        return 0;
    // The source sees the press where its widget does: in the widget's own coordinates.
    return m_source->BeginDrag(ToWidgetPosition(*m_widget, mouseDownPosition),
                               TranslateForWidget(*m_widget, event));
}

bool CLightWidgetAdapterDragSource::SetDragOperation(DragDropOperation operation) {
    return m_source != nullptr && m_source->SetDragOperation(operation);
}

void CLightWidgetAdapterDragSource::EndDrag(DragDropOperation operation) {
    // The fields are cleared before the call, so a source that calls back from EndDrag no longer
    // finds itself current.
    IDragDropSource* source = m_source;
    m_source = nullptr;
    m_widget = nullptr;
    if (source != nullptr)
        source->EndDrag(operation);
}

Containers::IConstValueIterator<const char*>*
CLightWidgetAdapterDragSource::BuildProvidedTypesIterator() const {
    return m_source != nullptr ? m_source->BuildProvidedTypesIterator() : nullptr;
}

bool CLightWidgetAdapterDragSource::ProvideData(System::IClipboard& destination, const char* type) {
    return m_source != nullptr && m_source->ProvideData(destination, type);
}

// --- drop target ---

void CLightWidgetAdapterDropTarget::AddSupportedType(const char* type) {
    // A new key starts at zero, so the first target to name a type brings its count to 1.
    ++m_supportedTypes[Core::CCharString(type)];
}

void CLightWidgetAdapterDropTarget::RemoveSupportedType(const char* type) {
    auto found = m_supportedTypes.find(Core::CCharString(type));
    // With two targets taking one type the count is 2: the first removal leaves 1 and the type
    // stays listed, the second reaches 0 and erases it. An unknown type is ignored.
    if (found != m_supportedTypes.end() && --found->second <= 0)
        m_supportedTypes.erase(found);
}

void CLightWidgetAdapterDropTarget::ForgetWidget(const ILightWidget* widget) {
    if (IsWidgetOrDescendant(m_widget, widget)) {
        m_target = nullptr;
        m_widget = nullptr;
    }
    // The cached pair is checked on its own because it can differ from the current one, for
    // instance after CanDropAt has searched at a new point.
    if (IsWidgetOrDescendant(m_cachedWidget, widget)) {
        m_cachedTarget = nullptr;
        m_cachedWidget = nullptr;
    }
}

Containers::IConstValueIterator<const char*>*
CLightWidgetAdapterDropTarget::BuildSupportedTypesIterator() const {
    return new CTypeNamesIterator(m_supportedTypes);
}

void CLightWidgetAdapterDropTarget::Refresh(const Core::C2DPoint& point) {
    // Only a hit is reused; a miss is searched again even at the same point. Until OnDragEnter
    // marks the cache valid, every call searches.
    if (m_cacheValid && m_cachedTarget != nullptr && m_cachedWidget != nullptr &&
        m_cachedPoint == point)
        return;
    SearchAt(point);
}

void CLightWidgetAdapterDropTarget::SearchAt(const Core::C2DPoint& point) {
    // Only the cached pair changes here, so callers can still compare it with the target that was
    // entered.
    const SLightDropTargetHit hit = FindDropTargetAt(*m_root, point);
    m_cachedPoint = point;
    m_cachedTarget = hit.target;
    m_cachedWidget = hit.target != nullptr ? hit.widget : nullptr;
}

bool CLightWidgetAdapterDropTarget::CanDropAt(const Core::C2DPoint& point) {
    Refresh(point);
    return m_cachedTarget != nullptr;
}

DragDropOperation CLightWidgetAdapterDropTarget::SwitchToCached(System::IClipboard& data,
                                                                const IMouseEvent& event,
                                                                int allowed) {
    // None here means that nothing was switched, not that the target refused. OnDragOver therefore
    // compares the pairs itself before calling.
    if (m_cachedTarget == m_target && m_cachedWidget == m_widget)
        return kDragDropNone;
    // The old target gets its leave before the new one is entered, so two targets never hold the
    // drag at once.
    if (m_target != nullptr)
        m_target->OnDragLeave();
    return EnterCached(data, event, allowed);
}

DragDropOperation CLightWidgetAdapterDropTarget::EnterCached(System::IClipboard& data,
                                                             const IMouseEvent& event,
                                                             int allowed) {
    // The pair is taken over even when it is empty, so moving onto a spot without a target leaves
    // no current one.
    m_target = m_cachedTarget;
    m_widget = m_cachedWidget;
    if (m_target == nullptr)
        return kDragDropNone;
    return m_target->OnDragEnter(data, TranslateForWidget(*m_widget, event), allowed);
}

DragDropOperation CLightWidgetAdapterDropTarget::OnDragEnter(System::IClipboard& data,
                                                             const IMouseEvent& event,
                                                             int allowed) {
    m_cacheValid = true;
    // Searches without asking the cache, because a hit from before this drag may be out of date.
    SearchAt(event.GetPosition());
    return EnterCached(data, event, allowed);
}

DragDropOperation CLightWidgetAdapterDropTarget::OnDragOver(System::IClipboard& data,
                                                            const IMouseEvent& event, int allowed) {
    Refresh(event.GetPosition());
    // When the mouse moves from widget A to widget B, A gets OnDragLeave, B gets OnDragEnter, and
    // B's answer is returned. B's first OnDragOver comes with the next call.
    if (m_cachedTarget != m_target || m_cachedWidget != m_widget)
        return SwitchToCached(data, event, allowed);
    if (m_target == nullptr)
        return kDragDropNone;
    return m_target->OnDragOver(data, TranslateForWidget(*m_widget, event), allowed);
}

void CLightWidgetAdapterDropTarget::OnDragLeave() {
    IDragDropTarget* target = m_target;
    Clear();
    if (target != nullptr)
        target->OnDragLeave();
}

DragDropOperation CLightWidgetAdapterDropTarget::QueryDropOperation(System::IClipboard& data,
                                                                    const IMouseEvent& event,
                                                                    int allowed) {
    Refresh(event.GetPosition());
    // A newly found target is entered before it is queried, and its answer to the enter gives way
    // to its answer to the query.
    const DragDropOperation switched = SwitchToCached(data, event, allowed);
    if (m_target == nullptr || m_widget == nullptr)
        return switched;
    return m_target->QueryDropOperation(data, TranslateForWidget(*m_widget, event), allowed);
}

DragDropOperation CLightWidgetAdapterDropTarget::OnDrop(System::IClipboard& data,
                                                        const IMouseEvent& event, int allowed) {
    Refresh(event.GetPosition());
    IDragDropTarget* target = m_target;
    ILightWidget* widget = m_widget;
    // The drag is over for this object before the target runs, so the call uses the local copies
    // and the target may call back without meeting old state.
    Clear();
    if (target == nullptr || widget == nullptr)
        return kDragDropNone;
    return target->OnDrop(data, TranslateForWidget(*widget, event), allowed);
}

void CLightWidgetAdapterDropTarget::Clear() {
    // Turning the cache off as well makes the next CanDropAt search again, since the tree may
    // change between drags.
    m_cacheValid = false;
    m_cachedTarget = nullptr;
    m_cachedWidget = nullptr;
    m_target = nullptr;
    m_widget = nullptr;
}

} // namespace Tovik::GUI
